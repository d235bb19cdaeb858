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
    // a clear reason into *why.
    bool listen(const QByteArray &address, int backlog, QString *why);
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

private:
    void serve(Mode mode);

    int listenFd = -1;
    std::thread worker;
    std::atomic<bool> acceptedFlag{false};
    std::mutex lock;
    std::condition_variable released;
    bool releasedFlag = false;
    Result result;
};

const char *toString(TestReceiver::End end);

#endif // TESTRECEIVER_H
