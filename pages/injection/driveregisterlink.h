#pragma once
// The shared Modbus TCP link to the servo drives: the link of the first drive parameter
// page, which the profile graph page's cam read uses too. It connects to the host and port
// of the remote PLC variable RActSpdInj with unit identifier 2 and reads holding registers;
// it writes nothing. Used from the GUI thread only; calls block while they connect and read
// (libmodbus's default time-outs). Every shared read names the drive it reads: the unit
// another reader selected last never carries over.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

typedef struct _modbus modbus_t;

namespace Mivo {
class DataStore;
}

class DriveRegisterLink {
public:
    // The injection drive's unit identifier.
    static constexpr int kInjectionDriveUnit = 2;

    // The one link of the process.
    static DriveRegisterLink& shared();

    DriveRegisterLink();
    ~DriveRegisterLink();
    DriveRegisterLink(const DriveRegisterLink&) = delete;
    DriveRegisterLink& operator=(const DriveRegisterLink&) = delete;

    // Reads count holding registers of the injection drive (unit 2) from address into dest,
    // connecting first when the link is down. count when all arrived, -1 on an error or a
    // short answer, -2 without a destination, -3 when the link cannot be connected.
    int readDriveRegisters(int address, int count, uint16_t* dest);
    // The same after selecting unit on the link (the unit stays selected).
    int readDriveRegistersFromSlave(int address, int unit, int count, uint16_t* dest);
    // The connect button: ends a connection, or connects to RActSpdInj's host and port with
    // unit identifier 2. True when the link is connected afterwards.
    bool btnConnectReleased();
    // Connects when the link is down (a new context, unit identifier 2); a connected link
    // stays as it is. True when the link is connected afterwards.
    bool connectLink();
    // The drives' Modbus server: RActSpdInj's host and port; false when it has none.
    bool address(std::string& host, int& port) const;
    // Reads on the connected link only, without connecting: the library's result (the
    // number read, or -1), -1 when the link is down or count is outside 1 .. the
    // library's maximum per read (125 registers, 2000 coils). Coils land one per byte (0/1).
    int readRegisters(int address, int count, uint16_t* dest);
    int readCoils(int address, int count, uint8_t* dest);
    // Called with the new state whenever the link connects or is released (one observer;
    // an empty function removes it).
    void setConnectionObserver(std::function<void(bool connected)> observer)
    {
        m_observer = std::move(observer);
    }
    bool isConnected() const { return m_ctx != nullptr && m_connected; }
    // Selects the drive that later reads address.
    void setUnit(int unit);
    // Ends the connection (no-op when down).
    void disconnect();
    // The store whose RActSpdInj gives host and port; the widgets' default store when unset.
    void setDataStore(std::shared_ptr<Mivo::DataStore> store) { m_store = std::move(store); }

private:
    modbus_t* m_ctx = nullptr;
    bool m_connected = false;
    std::shared_ptr<Mivo::DataStore> m_store;
    std::function<void(bool)> m_observer;
};
