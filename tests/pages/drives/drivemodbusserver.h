/*
 * Answers Modbus requests from register and coil maps that a test fills and changes while the
 * server runs. start() opens the listening socket and a wake-up pipe and launches one thread,
 * which waits in select() on the pipe, the listener and the connected clients. The test's thread
 * and the serving thread share the maps, the refused addresses and the request log under one
 * mutex, while flags and the connection count are atomic. stop() ends the thread before it closes
 * the sockets and frees the Modbus context, and the destructor frees the maps last.
 */
#pragma once
// A Modbus TCP server on loopback standing in for the drives' Modbus server: holding
// registers and coils per unit identifier (each unit its own map), a log of the read
// requests it answered or refused, and addresses whose reads it refuses with an exception.
// Serves any number of clients from one thread; the port is chosen at start().
#include "modbuslisten.h"

#include <modbus.h>

#include <fcntl.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

class DriveModbusServer {
public:
    struct Request {
        int unit;
        int function; // 1 read coils, 3 read holding registers
        int address;
        int count;
    };
    static constexpr int kRegisters = 10000;
    static constexpr int kCoils = 2000;

    DriveModbusServer() = default;
    ~DriveModbusServer()
    {
        stop();
        for (auto& m : maps)
            modbus_mapping_free(m.second);
    }

    bool start()
    {
        listenFd = PressconTest::listenOnLoopback(ctx, 16, m_port);
        if (listenFd < 0)
            return false;
        if (::pipe2(wake, O_CLOEXEC | O_NONBLOCK) != 0)
            return false;
        thread = std::thread([this] { serve(); });
        return true;
    }

    // Can be called again or after a failed start(): descriptors and context are reset once
    // released. The flag is set before the pipe is written, so the woken thread finds it, and the
    // join comes before anything the thread uses is closed.
    void stop()
    {
        if (thread.joinable()) {
            stopFlag = true;
            const char c = 1;
            (void)!::write(wake[1], &c, 1);
            thread.join();
            ::close(wake[0]);
            ::close(wake[1]);
        }
        for (int c : clients)
            ::close(c);
        clients.clear();
        if (listenFd >= 0)
            ::close(listenFd);
        listenFd = -1;
        if (ctx)
            modbus_free(ctx);
        ctx = nullptr;
    }

    int port() const { return m_port; }

    void setRegister(int unit, int address, uint16_t value)
    {
        std::lock_guard<std::mutex> lk(m);
        // Indexes the array directly, so the address must lie between 0 and kRegisters - 1.
        map(unit)->tab_registers[address] = value;
    }
    void setCoil(int unit, int address, bool on)
    {
        std::lock_guard<std::mutex> lk(m);
        map(unit)->tab_bits[address] = on ? 1 : 0;
    }
    // Reads starting at one of these addresses are refused (illegal data address).
    void refuseReadsAt(int address)
    {
        std::lock_guard<std::mutex> lk(m);
        refused.insert(address);
    }
    void refuseAllReads(bool on) { refuseAll = on; }

    std::vector<Request> requests() const
    {
        std::lock_guard<std::mutex> lk(m);
        return log;
    }
    void clearRequests()
    {
        std::lock_guard<std::mutex> lk(m);
        log.clear();
    }
    long connections() const { return accepted.load(); }

private:
    // Creates a unit's map, filled with zeros, the first time it is asked for. Call it with the
    // mutex held, since both threads may add to maps.
    modbus_mapping_t* map(int unit)
    {
        auto it = maps.find(unit);
        if (it == maps.end())
            it = maps.emplace(unit, modbus_mapping_new(kCoils, 0, kRegisters, 0)).first;
        return it->second;
    }

    void serve()
    {
        std::vector<uint8_t> query(MODBUS_TCP_MAX_ADU_LENGTH);
        while (!stopFlag) {
            fd_set rd;
            FD_ZERO(&rd);
            FD_SET(wake[0], &rd);
            FD_SET(listenFd, &rd);
            int maxFd = std::max(wake[0], listenFd);
            for (int c : clients) {
                FD_SET(c, &rd);
                maxFd = std::max(maxFd, c);
            }
            if (::select(maxFd + 1, &rd, nullptr, nullptr, nullptr) < 0)
                continue;
            // The byte stays in the pipe; going back to the loop condition is enough, because
            // stop() has already set the flag.
            if (FD_ISSET(wake[0], &rd))
                continue;
            if (FD_ISSET(listenFd, &rd)) {
                const int c = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) {
                    clients.push_back(c);
                    ++accepted;
                }
            }
            // Runs backwards so that erasing a closed client does not shift those still to be
            // visited. A client accepted just above is not in rd yet and has its turn in the next
            // round.
            for (size_t i = clients.size(); i-- > 0;) {
                const int c = clients[i];
                if (!FD_ISSET(c, &rd))
                    continue;
                // One context serves all clients, so it is pointed at this socket before
                // receiving, and the reply goes out on the same one.
                modbus_set_socket(ctx, c);
                const int rc = modbus_receive(ctx, query.data());
                if (rc <= 0) {
                    ::close(c);
                    clients.erase(clients.begin() + long(i));
                    continue;
                }
                // In Modbus TCP the unit follows six header bytes, then come the function and two
                // big-endian words. Bytes 8 and 9 of 0x01 0x2C mean address 300.
                const int unit = query[6];
                const int function = query[7];
                const int address = (query[8] << 8) | query[9];
                const int count = (query[10] << 8) | query[11];
                // Held until the reply is sent, so a register set meanwhile cannot change a block
                // halfway through.
                std::lock_guard<std::mutex> lk(m);
                log.push_back({unit, function, address, count});
                // Compares the start address alone: with 100 refused, a read of two registers from
                // 99 is still answered.
                if (refuseAll || refused.count(address))
                    modbus_reply_exception(ctx, query.data(), MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
                else
                    modbus_reply(ctx, query.data(), rc, map(unit));
            }
        }
    }

    mutable std::mutex m;
    std::map<int, modbus_mapping_t*> maps;
    std::set<int> refused;
    std::atomic<bool> refuseAll{false};
    std::vector<Request> log;
    std::atomic<long> accepted{0};
    modbus_t* ctx = nullptr;
    int listenFd = -1;
    int wake[2] = {-1, -1};
    std::vector<int> clients;
    // start() does not clear it, so use a new object for another run.
    std::atomic<bool> stopFlag{false};
    std::thread thread;
    int m_port = 0;
};
