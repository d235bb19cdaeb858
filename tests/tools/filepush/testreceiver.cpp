/*
 * Plays the receiving end of a file push and can misbehave in chosen ways: reset, stall, read
 * slowly or close early. The order of calls is listen(), setPace() if wanted, start(), then
 * finish() once the sender has ended. One worker thread runs serve(), which takes a single
 * connection and fills the result without a lock; finish() reads it only after joining that
 * thread. The accepted flag and the release condition are what the two threads share while the
 * worker runs.
 */
#include "testreceiver.h"

#include <QElapsedTimer>
#include <QThread>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// Both limits keep a test from hanging: the worker ends by itself when no connection or no further
// data comes.
const int kAcceptTimeoutMs = 20000;
const int kReadTimeoutMs = 20000;

// Lingering switched on with a time of zero makes close() drop the connection with a reset instead
// of the normal end of file.
void resetSocket(int fd)
{
    struct linger hard;
    hard.l_onoff = 1;
    hard.l_linger = 0;
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
}
}

const QByteArray TestReceiver::reply = QByteArrayLiteral("stored\n");

const char *toString(TestReceiver::End end)
{
    switch (end) {
    case TestReceiver::End::NoConnection: return "no connection";
    case TestReceiver::End::EndOfFile: return "end of file";
    case TestReceiver::End::Reset: return "reset";
    case TestReceiver::End::OtherError: return "other error";
    }
    return "?";
}

TestReceiver::~TestReceiver()
{
    // Frees a worker held in a mode that waits for release(); the join below would otherwise never
    // return.
    release();
    if (worker.joinable()) {
        // Wakes a thread still waiting for a connection.
        if (!acceptedFlag.load() && listenFd >= 0)
            ::shutdown(listenFd, SHUT_RDWR);
        worker.join();
    }
    if (listenFd >= 0)
        ::close(listenFd);
}

bool TestReceiver::listen(const QByteArray &address, int backlog, QString *why, int receiveBuffer)
{
    sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_port = htons(port);
    if (inet_pton(AF_INET, address.constData(), &local.sin_addr) != 1) {
        *why = QStringLiteral("bad receiver address %1").arg(QString::fromLatin1(address));
        return false;
    }
    listenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd < 0) {
        *why = QStringLiteral("socket: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Lets the next test bind the fixed port while old connections on it are still in TIME_WAIT.
    const int on = 1;
    ::setsockopt(listenFd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    // Set before listening, because accepted sockets inherit the size and the window scale is
    // agreed during the handshake.
    if (receiveBuffer > 0)
        ::setsockopt(listenFd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    if (::bind(listenFd, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0
        || ::listen(listenFd, backlog) != 0) {
        // Saved at once, since the calls that build the message may change errno.
        const int error = errno;
        *why = QStringLiteral("cannot listen on %1:%2 (%3)%4")
                   .arg(QString::fromLatin1(address))
                   .arg(port)
                   .arg(QString::fromLocal8Bit(std::strerror(error)))
                   .arg(error == EADDRINUSE
                            ? QStringLiteral(": the address is busy, another test or program holds it")
                            : QString());
        ::close(listenFd);
        listenFd = -1;
        return false;
    }
    return true;
}

// Call before start(): the worker reads these values without a lock. A chunk must be 1 to 65536
// bytes, the size of the read buffer; a read of 0 bytes would look like the end of the file. With
// 1024 bytes and 10 ms, 1 MiB takes at least 10 s.
void TestReceiver::setPace(int chunkBytes, int intervalMs, int closeDelayMs)
{
    paceChunk = chunkBytes;
    paceIntervalMs = intervalMs;
    paceCloseDelayMs = closeDelayMs;
}

void TestReceiver::start(Mode mode)
{
    worker = std::thread([this, mode] { serve(mode); });
}

// Also returns false when the worker has given up, but only after the full time.
bool TestReceiver::waitAccepted(int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!acceptedFlag.load()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QThread::msleep(5);
    }
    return true;
}

void TestReceiver::release()
{
    {
        // Changed under the lock so that a worker about to wait cannot miss it. The flag stays
        // set, so a release() that comes early lets the later wait pass straight through.
        std::lock_guard<std::mutex> guard(lock);
        releasedFlag = true;
    }
    released.notify_all();
}

// In the two holding modes release() must come first, or the join does not return.
TestReceiver::Result TestReceiver::finish()
{
    if (worker.joinable()) {
        // The sender has ended: a connection it made is accepted or queued.
        if (!acceptedFlag.load() && !hasPendingConnection())
            ::shutdown(listenFd, SHUT_RDWR);
        worker.join();
    }
    return result;
}

bool TestReceiver::hasPendingConnection() const
{
    pollfd waitFor = {listenFd, POLLIN, 0};
    // A time-out of zero only looks at the queue and does not wait.
    return ::poll(&waitFor, 1, 0) > 0 && (waitFor.revents & POLLIN);
}

void TestReceiver::serve(Mode mode)
{
    pollfd waitFor = {listenFd, POLLIN, 0};
    if (::poll(&waitFor, 1, kAcceptTimeoutMs) <= 0)
        return;
    const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0)
        return; // woken by finish() or the destructor: no connection came
    // Stays true however the connection ends, so a test can tell a refused push from a broken one.
    result.accepted = true;
    acceptedFlag = true;

    if (mode == Mode::CloseAtOnce) {
        ::close(fd);
        // The error number stays 0 here, which sets this apart from a failed read or send.
        result.end = End::OtherError;
        return;
    }
    if (mode == Mode::HoldUntilReleased) {
        std::unique_lock<std::mutex> guard(lock);
        released.wait(guard, [this] { return releasedFlag; });
    }
    // The reply goes out before anything is read, so the sender may find an answer while it is
    // still sending.
    if (mode == Mode::ReplyThenReadAll
        && ::send(fd, reply.constData(), static_cast<size_t>(reply.size()), MSG_NOSIGNAL) != reply.size()) {
        result.end = End::OtherError;
        result.error = errno;
        ::close(fd);
        return;
    }

    char chunk[65536];
    for (;;) {
        pollfd readable = {fd, POLLIN, 0};
        const int ready = ::poll(&readable, 1, kReadTimeoutMs);
        if (ready == 0) {
            result.end = End::OtherError;
            result.error = ETIMEDOUT;
            break;
        }
        const size_t wanted = mode == Mode::ReadSlowly ? static_cast<size_t>(paceChunk) : sizeof chunk;
        // A failed poll() takes the same path as a failed recv(), with errno still its own, so an
        // interrupted call is simply retried.
        const ssize_t got = ready < 0 ? -1 : ::recv(fd, chunk, wanted, 0);
        if (got > 0) {
            result.bytes.append(chunk, static_cast<int>(got));
            if (mode == Mode::ReadSlowly)
                QThread::msleep(static_cast<unsigned long>(paceIntervalMs));
            continue;
        }
        if (got == 0) {
            result.end = End::EndOfFile;
        } else if (errno == EINTR) {
            continue;
        } else {
            result.error = errno;
            result.end = errno == ECONNRESET ? End::Reset : End::OtherError;
        }
        break;
    }
    // The special endings apply only after a proper end of file; after an error or time-out the
    // socket is just closed.
    if (result.end == End::EndOfFile && mode == Mode::ReadAllThenReset) {
        resetSocket(fd);
        return;
    }
    if (result.end == End::EndOfFile && mode == Mode::ReadSlowly)
        QThread::msleep(static_cast<unsigned long>(paceCloseDelayMs));
    // The sender has finished writing but sees no close from this side until release().
    if (result.end == End::EndOfFile && mode == Mode::ReadAllThenHold) {
        std::unique_lock<std::mutex> guard(lock);
        released.wait(guard, [this] { return releasedFlag; });
    }
    ::close(fd);
}
