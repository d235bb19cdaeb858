#pragma once
// A small Modbus TCP server (libmodbus) on 127.0.0.1 and a free port, serving holding
// registers from a map the test reads and changes. Runs in its own thread.
#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

struct _modbus;
struct _modbus_mapping_t;

class ModbusTestServer {
public:
    ModbusTestServer();
    ~ModbusTestServer();

    bool listening() const { return m_listenFd >= 0; }
    int port() const { return m_port; }

    void setRegisters(int address, const std::vector<uint16_t>& values);
    std::vector<uint16_t> registers(int address, int count) const;

private:
    void run();

    _modbus* m_ctx = nullptr;
    _modbus_mapping_t* m_map = nullptr;
    mutable std::mutex m_mutex;
    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};
