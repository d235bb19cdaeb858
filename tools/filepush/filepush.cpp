// filepush: sends one file to the controller's file receiver.
//
//   filepush <dotted IPv4 address> <file name>
//
// Wire format on TCP port 3000: the file name as given, one zero byte, then
// the file's bytes; the end of the connection ends the file.  After the last
// byte the tool shuts its sending side down and reads (and drops) whatever the
// receiver writes until the receiver closes; only then does it close.  Exit
// status 0 only after the receiver closed in order and took every byte; every
// failure (a reset included) ends with a non-zero status, and once connected,
// every end other than a complete send resets the connection so the receiver
// never takes a truncated file for a complete one.
//
// Progress is what the receiver takes: bytes it acknowledges, and room it frees
// by reading (its window's right edge moving on).  A receiver frees its buffer
// in the pieces it was given, so the tool hands the connection small pieces,
// one at a time: a slow reader then shows progress with every few pieces it
// reads, whatever its buffer size.  While the connection is idle, a probe
// every second asks the receiver for its window.  Any progress restarts the
// stall limit (30 s); when none comes within it, the connection is reset and
// the tool ends with 1.  After the last byte the receiver must read it all
// and close, each step within the limit.  The environment variable
// FILEPUSH_STALL_SECONDS (a whole number of seconds, 1 to 86400) sets another
// limit; any other value keeps the 30 s.

#include <cerrno>
#include <climits>
#include <cstddef>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const unsigned short kReceiverPort = 3000;
const int kConnectTimeoutMs = 5000;
const int kDefaultStallSeconds = 30;
const int kMaxStallSeconds = 86400;
const size_t kBlockSize = 512;
// Smallest piece handed to the connection at once.
const long long kPiece = 1024;

const char kUsage[] = "Sintax : filepush <dot ip address> <file_name>";
const char kWrongAddress[] = "Wrong remote address";
const char kSocketFailed[] = "Unable to open TCP/IP socket : ";
const char kConnectFailed[] = "Unable to connect to remote : ";
const char kOpenFailed[] = "unable to open file";
const char kReadFailed[] = "Error reading file ! ";
const char kWriteFailed[] = "Error writing socket or connection closed";
const char kStalled[] = "Transfer stopped: no progress for %d s\n";

// The connection's socket; the signal handler resets it.
volatile sig_atomic_t sock = -1;
// Copy of the address argument, cut into parts in place by the parser.
char ip_addr[128];
// Parsed address, host byte order, first part in the most significant byte.
uint32_t remote_addr;
// Transfer buffer; each read fills at most its first kBlockSize bytes.
char buffer[1024];
// Longest time without progress before the transfer is given up.
int stallSeconds = kDefaultStallSeconds;
// Slice of a wait after which the receiver's state is looked at again.
const int kProgressCheckMs = 50;
// Bytes handed to the connection.
long long sentBytes = 0;
// The most the receiver has acknowledged, and the farthest its window has
// reached (acknowledged bytes plus the window it offers).
long long acknowledgedBytes = 0;
long long windowEdge = 0;
// The receiver's window unit: its window is offered in whole units.
long long windowUnit = 1;
// When the transfer last made progress.
timespec lastProgress;

// Closes the socket with a reset: pending data is dropped and the receiver
// sees an error instead of an orderly end of file.  Async-signal-safe.
void resetConnection(int fd)
{
    struct linger hard;
    hard.l_onoff = 1;
    hard.l_linger = 0;
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    close(fd);
}

// Keeps SIGINT, SIGTERM and SIGQUIT away from the final steps of a run so
// that its status and the way the connection ends agree.
void blockStopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGQUIT);
    sigprocmask(SIG_BLOCK, &set, nullptr);
}

// Handler of SIGINT, SIGTERM and SIGQUIT: resets the connection, if one is
// open, and ends with 128 + the signal number.  Async-signal-safe.
extern "C" void endme(int signo)
{
    const int fd = sock;
    if (fd >= 0)
        resetConnection(fd);
    _exit(128 + signo);
}

// One part of a dotted address: one to three decimal digits (leading zeros
// stay decimal).  Returns its value, or -1 when missing or malformed.
long ipdtol(const char *part)
{
    if (part == nullptr)
        return -1;
    const size_t length = strlen(part);
    if (length == 0 || length > 3)
        return -1;
    long value = 0;
    for (size_t i = 0; i < length; ++i) {
        if (part[i] < '0' || part[i] > '9')
            return -1;
        value = value * 10 + (part[i] - '0');
    }
    return value;
}

// Parses a dotted address in place.  Runs of dots count as one separator and
// trailing dots are ignored; exactly four parts of 0 to 255 are accepted.
// Returns 0 after storing the address, -1 when the text is refused.
int cvtToIp(char *text, uint32_t *address)
{
    if (text[0] < '0' || text[0] > '9')
        return -1;

    const char *parts[4] = {nullptr, nullptr, nullptr, nullptr};
    int count = 0;
    char *p = text;
    for (;;) {
        while (*p == '.')
            ++p;
        if (*p == '\0')
            break;
        if (count == 4)
            return -1;
        parts[count++] = p;
        while (*p != '\0' && *p != '.')
            ++p;
        if (*p == '.')
            *p++ = '\0';
    }

    uint32_t value = 0;
    for (const char *part : parts) {
        const long byte = ipdtol(part);
        if (byte < 0 || byte > 255)
            return -1;
        value = (value << 8) | static_cast<uint32_t>(byte);
    }
    *address = value;
    return 0;
}

long elapsedMs(const timespec &since)
{
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return (now.tv_sec - since.tv_sec) * 1000L + (now.tv_nsec - since.tv_nsec) / 1000000L;
}

// The stall limit from FILEPUSH_STALL_SECONDS, or the default.
int stallLimitFromEnvironment()
{
    const char *text = getenv("FILEPUSH_STALL_SECONDS");
    if (text == nullptr || *text == '\0' || strlen(text) > 5)
        return kDefaultStallSeconds;
    int value = 0;
    for (const char *p = text; *p != '\0'; ++p) {
        if (*p < '0' || *p > '9')
            return kDefaultStallSeconds;
        value = value * 10 + (*p - '0');
    }
    return value >= 1 && value <= kMaxStallSeconds ? value : kDefaultStallSeconds;
}

void noteProgress()
{
    clock_gettime(CLOCK_MONOTONIC, &lastProgress);
}

// Sent but not yet acknowledged by the receiver, or -1.
int unacknowledged(int fd)
{
    int pending = 0;
    return ioctl(fd, SIOCOUTQ, &pending) == 0 ? pending : -1;
}

// Lets the receiver's reading show: the socket is writable only once nothing
// waits unsent, and while the connection is idle a probe every second asks the
// receiver for its window (keepalive).
void watchReceiver(int fd)
{
    const int nothingUnsent = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NOTSENT_LOWAT, &nothingUnsent, sizeof nothingUnsent);
    const int noDelay = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    const int on = 1;
    const int second = 1;
    const int probes = 127; // a silent receiver is given up by the stall limit
    setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &second, sizeof second);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &second, sizeof second);
    setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

// Looks at what the receiver has taken: acknowledged bytes and the right edge
// of its window are progress when they move on.
void checkReceiver(int fd)
{
    const int pending = unacknowledged(fd);
    if (pending < 0)
        return;
    const long long acknowledged = sentBytes - pending;
    bool moved = false;
    if (acknowledged > acknowledgedBytes) {
        acknowledgedBytes = acknowledged;
        moved = true;
    }
    tcp_info info;
    memset(&info, 0, sizeof info);
    socklen_t length = sizeof info;
    if (getsockopt(fd, IPPROTO_TCP, TCP_INFO, &info, &length) == 0
        && length >= offsetof(tcp_info, tcpi_snd_wnd) + sizeof info.tcpi_snd_wnd) {
        windowUnit = 1LL << info.tcpi_snd_wscale;
        const long long edge = acknowledged + info.tcpi_snd_wnd;
        if (edge > windowEdge) {
            windowEdge = edge;
            moved = true;
        }
    }
    if (moved)
        noteProgress();
}

// The most the tool hands to the connection at once: small pieces, each a
// whole number of the receiver's window units (a smaller piece could leave
// the window it offers unchanged), so that the receiver keeps the data in
// small pieces and frees its buffer as it reads.
size_t pieceSize()
{
    return static_cast<size_t>(windowUnit > kPiece ? windowUnit : kPiece);
}

// Waits until fd is ready for `events` while the transfer makes progress.
// Returns 1 when ready, 0 (errno ETIMEDOUT) when nothing moved for the stall
// limit, -1 on an error.
int waitReady(int fd, short events)
{
    const long limitMs = stallSeconds * 1000L;
    for (;;) {
        checkReceiver(fd);
        const long left = limitMs - elapsedMs(lastProgress);
        if (left <= 0) {
            errno = ETIMEDOUT;
            return 0;
        }
        pollfd waitFor = {fd, events, 0};
        const int ready = poll(&waitFor, 1, static_cast<int>(left < kProgressCheckMs ? left : kProgressCheckMs));
        if (ready > 0)
            return 1;
        if (ready < 0 && errno != EINTR)
            return -1;
    }
}

// Writes all bytes, retrying after partial writes.  Returns the count, or -1
// as soon as one write fails (errno ETIMEDOUT when no byte could go out for
// the stall limit).  Never raises SIGPIPE.
ssize_t b_write(int fd, const void *data, size_t count)
{
    const char *p = static_cast<const char *>(data);
    size_t left = count;
    while (left > 0) {
        // Only once the piece before has gone out (the socket is writable
        // when nothing waits unsent), so that no two pieces merge.
        if (waitReady(fd, POLLOUT) != 1)
            return -1;
        const size_t piece = pieceSize();
        const ssize_t written = send(fd, p, left < piece ? left : piece, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK))
            continue;
        if (written <= 0)
            return -1;
        sentBytes += written;
        p += written;
        left -= static_cast<size_t>(written);
    }
    return static_cast<ssize_t>(count);
}

// Bytes gathered into whole pieces before they go out.
char staged[16384];
size_t stagedBytes = 0;

// Sends what is gathered.  Returns 0, or -1 as b_write.
int flushStaged(int fd)
{
    const size_t count = stagedBytes;
    stagedBytes = 0;
    return count == 0 || b_write(fd, staged, count) >= 0 ? 0 : -1;
}

// Gathers bytes and sends them once they fill a piece.  Returns 0, or -1 as
// b_write.
int stage(int fd, const char *data, size_t count)
{
    while (count > 0) {
        const size_t room = sizeof staged - stagedBytes;
        const size_t taken = count < room ? count : room;
        memcpy(staged + stagedBytes, data, taken);
        stagedBytes += taken;
        data += taken;
        count -= taken;
        if ((stagedBytes >= pieceSize() || stagedBytes == sizeof staged) && flushStaged(fd) < 0)
            return -1;
    }
    return 0;
}

int pendingError(int fd)
{
    int error = 0;
    socklen_t length = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
        return errno;
    return error;
}

// The end of a complete send: the sending side is shut down (the receiver
// sees the end of the file), whatever the receiver writes is read and
// dropped until it closes, and every byte must have been acknowledged.  What
// the receiver takes and reads keeps the wait going; once it has read it all
// it must close within the stall limit.  Returns 0, or -1 with errno set
// (ETIMEDOUT when it stalled).
int b_finish(int fd)
{
    if (shutdown(fd, SHUT_WR) != 0)
        return -1;

    for (;;) {
        const ssize_t got = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0)
            continue;
        if (got == 0)
            break;
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK)
            return -1;
        if (waitReady(fd, POLLIN) != 1)
            return -1;
    }

    // The receiver closed; a receiver that closed its side early may still be
    // taking the last bytes.
    for (;;) {
        checkReceiver(fd);
        const int pending = unacknowledged(fd);
        const int error = pendingError(fd);
        if (pending < 0 || error != 0) {
            errno = error != 0 ? error : EIO;
            return -1;
        }
        if (pending == 0)
            break;
        if (elapsedMs(lastProgress) >= stallSeconds * 1000L) {
            errno = ETIMEDOUT;
            return -1;
        }
        poll(nullptr, 0, 10);
    }
    return pendingError(fd) == 0 ? 0 : -1;
}

// Connects to the receiver, giving up after kConnectTimeoutMs; the socket
// stays non-blocking.  On failure returns -1 with errno describing it
// (ETIMEDOUT for the time-out).
int connectToReceiver(int fd, uint32_t address)
{
    sockaddr_in peer;
    memset(&peer, 0, sizeof peer);
    peer.sin_family = AF_INET;
    peer.sin_port = htons(kReceiverPort);
    peer.sin_addr.s_addr = htonl(address);

    const int flags = fcntl(fd, F_GETFL);
    if (flags < 0 || fcntl(fd, F_SETFL, flags | O_NONBLOCK) < 0)
        return -1;

    if (connect(fd, reinterpret_cast<const sockaddr *>(&peer), sizeof peer) != 0) {
        if (errno != EINPROGRESS && errno != EINTR)
            return -1;
        timespec start;
        clock_gettime(CLOCK_MONOTONIC, &start);
        for (;;) {
            const long left = kConnectTimeoutMs - elapsedMs(start);
            if (left <= 0) {
                errno = ETIMEDOUT;
                return -1;
            }
            pollfd waitFor = {fd, POLLOUT, 0};
            const int ready = poll(&waitFor, 1, static_cast<int>(left));
            if (ready > 0)
                break;
            if (ready < 0 && errno != EINTR)
                return -1;
        }
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return -1;
        if (error != 0) {
            errno = error;
            return -1;
        }
    }

    return 0;
}

// The message for a send that failed: a stall, or a broken connection.
const char *sendFailure()
{
    return errno == ETIMEDOUT ? nullptr : kWriteFailed;
}

// Ends a run that failed after connecting: the message (null: the stall
// message), then the reset.
int failTransfer(int fd, const char *message)
{
    if (message != nullptr)
        puts(message);
    else
        printf(kStalled, stallSeconds);
    blockStopSignals();
    sock = -1;
    resetConnection(fd);
    return 1;
}

} // namespace

int main(int argc, char **argv)
{
    static long long total = 0;

    if (argc != 3) {
        puts(kUsage);
        return 1;
    }

    struct sigaction stop;
    memset(&stop, 0, sizeof stop);
    stop.sa_handler = endme;
    sigemptyset(&stop.sa_mask);
    sigaddset(&stop.sa_mask, SIGINT);
    sigaddset(&stop.sa_mask, SIGTERM);
    sigaddset(&stop.sa_mask, SIGQUIT);
    sigaction(SIGINT, &stop, nullptr);
    sigaction(SIGTERM, &stop, nullptr);
    sigaction(SIGQUIT, &stop, nullptr);
    signal(SIGPIPE, SIG_IGN);
    stallSeconds = stallLimitFromEnvironment();

    const char *const address = argv[1];
    const char *const fileName = argv[2];

    const size_t addressLength = strlen(address);
    bool addressOk = addressLength < sizeof ip_addr;
    if (addressOk) {
        memcpy(ip_addr, address, addressLength + 1);
        addressOk = cvtToIp(ip_addr, &remote_addr) == 0;
    }
    if (!addressOk) {
        puts(kWrongAddress);
        return 1;
    }

    // Opened before connecting: a missing file must not reach the receiver
    // as an empty one.
    FILE *file = fopen(fileName, "rb");
    if (file == nullptr) {
        puts(kOpenFailed);
        return 1;
    }

    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        perror(kSocketFailed);
        return 1;
    }
    sock = fd;

    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);

    if (connectToReceiver(fd, remote_addr) != 0) {
        perror(kConnectFailed);
        blockStopSignals();
        sock = -1;
        close(fd);
        return 1;
    }

    noteProgress();
    watchReceiver(fd);
    checkReceiver(fd);

    // From here on, any close other than the final one resets the
    // connection, even when the process dies of a signal without handler.
    struct linger hard;
    hard.l_onoff = 1;
    hard.l_linger = 0;
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);

    if (stage(fd, fileName, strlen(fileName) + 1) < 0)
        return failTransfer(fd, sendFailure());

    for (;;) {
        const size_t got = fread(buffer, 1, kBlockSize, file);
        if (ferror(file))
            return failTransfer(fd, kReadFailed);
        if (stage(fd, buffer, got) < 0 || (got == 0 && flushStaged(fd) < 0))
            return failTransfer(fd, sendFailure());
        total += static_cast<long long>(got);
        printf("sending [%s] %lld \r", fileName, total);
        if (got == 0)
            break;
    }

    fclose(file);

    // Orderly end: the receiver sees the end of the file and closes.
    if (b_finish(fd) != 0)
        return failTransfer(fd, sendFailure());
    putchar('\n');
    fflush(stdout);

    blockStopSignals();
    sock = -1;
    struct linger orderly;
    orderly.l_onoff = 0;
    orderly.l_linger = 0;
    if (setsockopt(fd, SOL_SOCKET, SO_LINGER, &orderly, sizeof orderly) != 0) {
        puts(kWriteFailed);
        resetConnection(fd);
        return 1;
    }
    if (close(fd) != 0) {
        puts(kWriteFailed);
        return 1;
    }
    return 0;
}
