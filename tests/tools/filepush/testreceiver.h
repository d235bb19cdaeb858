#ifndef TESTRECEIVER_H
#define TESTRECEIVER_H

#include <QByteArray>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// A file receiver on TCP port 3000 of one loopback address: it accepts one
// connection on a thread of its own and records every byte until the
// connection ends, and how it ended.
class TestReceiver
{
public:
    enum class Mode {
        ReadAll,           // read until the connection ends
        CloseAtOnce,       // close right after accepting, reading nothing
        HoldUntilReleased, // read nothing until release(), then read all
        ReplyThenReadAll,  // write a short reply, then read until the connection ends
        ReadAllThenReset,  // read until the end of the file, then reset instead of closing
        ReadAllThenHold,   // read until the end of the file, then keep the connection open
                           // until release()
        ReadSlowly,        // read at the pace of setPace() until the end of the file, wait the
                           // close delay, then close
    };
    enum class End { NoConnection, EndOfFile, Reset, OtherError };

    struct Result {
        bool accepted = false;
        QByteArray bytes;
        End end = End::NoConnection;
        int error = 0;
    };

    TestReceiver() = default;
    ~TestReceiver();
    TestReceiver(const TestReceiver &) = delete;
    TestReceiver &operator=(const TestReceiver &) = delete;

    // Binds and listens on address:3000.  On failure returns false and puts
    // a clear reason into *why.  A receiveBuffer > 0 narrows the window the
    // receiver offers, so that a sender cannot have everything in flight.
    bool listen(const QByteArray &address, int backlog, QString *why, int receiveBuffer = 0);
    // ReadSlowly: `chunkBytes` per read, `intervalMs` between reads, `closeDelayMs` from the
    // end of the file to the close.
    void setPace(int chunkBytes, int intervalMs, int closeDelayMs);
    void start(Mode mode);
    bool waitAccepted(int timeoutMs);
    void release();
    // Call once the sender has ended: joins the thread and gives what came.
    Result finish();
    // True when a connection is waiting in the accept queue (no thread
    // must be running).
    bool hasPendingConnection() const;
    int listenSocket() const { return listenFd; }

    static const unsigned short port = 3000;
    static const QByteArray reply;

private:
    void serve(Mode mode);

    int listenFd = -1;
    std::thread worker;
    std::atomic<bool> acceptedFlag{false};
    std::mutex lock;
    std::condition_variable released;
    bool releasedFlag = false;
    int paceChunk = 1024;
    int paceIntervalMs = 0;
    int paceCloseDelayMs = 0;
    Result result;
};

const char *toString(TestReceiver::End end);

#endif // TESTRECEIVER_H
