#pragma once
// A Modbus TCP connection to the servo drives, served by a thread of its own: the GUI thread
// never waits on a drive. A request is a list of reads (holding registers or coils, each
// naming its drive by unit identifier), made in order over the worker's one connection
// (connected first when it is down); it stops at the first read that does not arrive whole.
// The whole request, its connection included, ends at its deadline: each read may take only
// what is left of it (libmodbus's per-byte wait is switched off, so a drive that sends one
// byte at a time cannot stretch a read beyond it). Progress after each read and the result
// are delivered in the worker object's thread, while the request's context object lives.
// Nothing is ever written to a drive.
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class DriveModbusWorker : public QObject {
    Q_OBJECT
public:
    struct Read {
        bool coils = false; // coils (one 0/1 per word of the result) or holding registers
        int unit = 2;
        int address = 0;
        int count = 0;      // 1 .. 125 registers, 1 .. 2000 coils
    };
    struct Result {
        bool connected = false; // the connection was up for the request
        bool timedOut = false;  // the deadline ended the request
        int done = 0;           // reads that arrived whole, the first ones of the request
        std::vector<std::vector<uint16_t>> data; // one per read done
        QString error;          // why the request stopped early ("" when it did not)
        bool complete(size_t reads) const { return connected && size_t(done) == reads; }
    };
    using Progress = std::function<void(int done, int total)>;
    using Finished = std::function<void(const Result& result)>;

    explicit DriveModbusWorker(QObject* parent = nullptr);
    // Cuts a request under way and ends the thread at once.
    ~DriveModbusWorker() override;

    // Queues a request to the drives' server at host:port (a connection to another address
    // is closed first). An empty list of reads only connects.
    void request(const std::string& host, int port, std::vector<Read> reads, int deadlineMs, QObject* context,
                 Progress progress, Finished finished);
    // Closes the connection once the requests queued before are done (a request under way is
    // cut short); nothing else is queued after it.
    void release();

    // A request is queued or under way.
    bool busy() const;
    // The connection as the worker last left it.
    bool isConnected() const;

signals:
    // The connection came up or went down (in the worker object's thread).
    void connectionChanged(bool connected);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
