#pragma once
// The shared Modbus TCP link to the servo drives: the link of the first drive parameter
// page, which the profile graph page's cam read and the trace page's register test use too.
// It reaches the host and port of the remote PLC variable RActSpdInj and reads holding
// registers and coils; it writes nothing. The Modbus exchange runs in a worker thread
// (DriveModbusWorker): every call returns at once, and the answer comes in the GUI thread.
// Every read names the drive it reads by unit identifier: the unit another reader asked for
// never carries over.
#include "drivemodbusworker.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Mivo {
class DataStore;
}

class DriveRegisterLink {
public:
    using Read = DriveModbusWorker::Read;
    using Result = DriveModbusWorker::Result;
    using Progress = DriveModbusWorker::Progress;
    using Finished = DriveModbusWorker::Finished;

    // The injection drive's unit identifier.
    static constexpr int kInjectionDriveUnit = 2;
    // Time a connection attempt of the connect button may take.
    static constexpr int kConnectMs = 3000;

    // The one link of the process.
    static DriveRegisterLink& shared();

    DriveRegisterLink();
    ~DriveRegisterLink();
    DriveRegisterLink(const DriveRegisterLink&) = delete;
    DriveRegisterLink& operator=(const DriveRegisterLink&) = delete;

    // Reads of the drives' server in order, connecting first when the link is down; the
    // whole request ends by deadlineMs (DriveModbusWorker). False, with nothing queued, when
    // RActSpdInj names no server.
    bool request(std::vector<Read> reads, int deadlineMs, QObject* context, Progress progress, Finished finished);
    // The connect button: connects (nothing else is read); `done` gets the outcome.
    bool connectLink(QObject* context, std::function<void(bool connected)> done);
    // Ends the connection (a read under way is cut short).
    void disconnect();
    bool isConnected() const;
    // A request is queued or under way.
    bool busy() const;
    // The drives' Modbus server: RActSpdInj's host and port; false when it has none.
    bool address(std::string& host, int& port) const;
    // Called in the GUI thread whenever the link connects or is released (one observer;
    // an empty function removes it).
    void setConnectionObserver(std::function<void(bool connected)> observer) { m_observer = std::move(observer); }
    // The store whose RActSpdInj gives host and port; the widgets' default store when unset.
    void setDataStore(std::shared_ptr<Mivo::DataStore> store) { m_store = std::move(store); }

private:
    std::unique_ptr<DriveModbusWorker> m_worker;
    std::shared_ptr<Mivo::DataStore> m_store;
    std::function<void(bool)> m_observer;
};
