/*
 * Runs Modbus TCP reads on one background thread, so that queuing a request never waits on the
 * network. Jobs are queued under `m`; the thread takes them one at a time, opens or reuses a
 * single connection, and posts progress and results back as queued calls on the worker object.
 * While the thread runs, the libmodbus context is its own; another thread may only shut the socket
 * down, under `sockMutex`, which makes a blocked read return. Where both mutexes are held, `m` is
 * taken first.
 */
#include "drivemodbusworker.h"

#include <modbus.h>

#include <QMetaObject>
#include <QPointer>

#include <arpa/inet.h>
#include <pthread.h>
#include <sys/socket.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

// libmodbus numbers the exception codes a server can answer with consecutively between these two;
// its own errors, such as bad data, and the system's errno values lie outside.
bool isExceptionReply(int err)
{
    return err >= EMBXILFUN && err <= EMBXGTAR;
}

} // namespace

struct DriveModbusWorker::Impl {
    struct Job {
        bool release = false;
        std::string host;
        int port = 0;
        std::vector<Read> reads;
        Clock::time_point deadline;
        QPointer<QObject> context;
        Progress progress;
        Finished finished;
    };

    explicit Impl(DriveModbusWorker* owner) : q(owner) {}

    DriveModbusWorker* q;
    std::thread thread;
    std::mutex m;
    std::condition_variable cv;
    std::deque<Job> jobs;
    bool stopping = false;
    std::atomic<int> pending{0}; // requests not yet delivered
    std::atomic<bool> connected{false};

    // The open connection, the worker's own; its socket may be cut from another thread.
    modbus_t* ctx = nullptr;
    // Address `ctx` was connected to, compared with each job's to decide on reconnecting; used by
    // the worker thread alone, hence no lock.
    std::string host;
    int port = 0;
    std::mutex sockMutex;
    int sock = -1;
    bool cut = false; // guarded by sockMutex: the request under way is cut short

    void run();
    void serve(Job& job);
    void close();
    // Shuts the socket down instead of closing it: a read blocked in the worker thread returns,
    // while the descriptor stays valid until close() gives it up.
    void cutRequest()
    {
        std::lock_guard<std::mutex> lk(sockMutex);
        cut = true;
        if (sock >= 0)
            ::shutdown(sock, SHUT_RDWR);
    }
    void announce(bool up)
    {
        if (connected.exchange(up) == up)
            return;
        QMetaObject::invokeMethod(q, [this, up] { emit q->connectionChanged(up); }, Qt::QueuedConnection);
    }
    void deliver(const Job& job, const Result& result)
    {
        QPointer<QObject> context = job.context;
        Finished finished = job.finished;
        // The context is checked in the same thread that runs the callback, so a context living
        // there cannot vanish between the two.
        QMetaObject::invokeMethod(q, [this, context, finished, result] {
            --pending;
            if (context && finished)
                finished(result);
        }, Qt::QueuedConnection);
    }
};

DriveModbusWorker::DriveModbusWorker(QObject* parent)
    : QObject(parent)
    , d(new Impl(this))
{
    d->thread = std::thread([this] {
        pthread_setname_np(pthread_self(), "drive-modbus");
        d->run();
    });
}

DriveModbusWorker::~DriveModbusWorker()
{
    {
        std::lock_guard<std::mutex> lk(d->m);
        d->stopping = true;
        d->jobs.clear();
    }
    d->cutRequest();
    d->cv.notify_all();
    // Joining first leaves close() as the only user of `ctx`.
    d->thread.join();
    d->close();
}

void DriveModbusWorker::request(const std::string& host, int port, std::vector<Read> reads, int deadlineMs,
                                QObject* context, Progress progress, Finished finished)
{
    Impl::Job job;
    job.host = host;
    job.port = port;
    job.reads = std::move(reads);
    // Time spent in the queue counts: with 3000 ms, a request that waits 2000 ms behind another
    // has 1000 ms left to connect and read.
    job.deadline = Clock::now() + std::chrono::milliseconds(std::max(1, deadlineMs));
    job.context = context;
    job.progress = std::move(progress);
    job.finished = std::move(finished);
    ++d->pending;
    {
        std::lock_guard<std::mutex> lk(d->m);
        d->jobs.push_back(std::move(job));
    }
    d->cv.notify_all();
}

void DriveModbusWorker::release()
{
    // Waiting requests are taken out under the lock and the close job takes their place, so the
    // connection is closed before any later request is served.
    std::deque<Impl::Job> dropped;
    {
        std::lock_guard<std::mutex> lk(d->m);
        dropped.swap(d->jobs);
        Impl::Job job;
        job.release = true;
        d->jobs.push_back(job);
    }
    d->cutRequest();
    d->cv.notify_all();
    Result gone;
    gone.error = QStringLiteral("released");
    for (const Impl::Job& job : dropped)
        d->deliver(job, gone);
}

bool DriveModbusWorker::busy() const
{
    return d->pending.load() > 0;
}

bool DriveModbusWorker::isConnected() const
{
    return d->connected.load();
}

void DriveModbusWorker::Impl::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lk(m);
            cv.wait(lk, [this] { return stopping || !jobs.empty(); });
            if (stopping)
                return;
            job = std::move(jobs.front());
            jobs.pop_front();
            // Cleared while `m` is still held: release() and the destructor change the queue state
            // under `m` before they cut, so a cut aimed at the job just taken comes after this and
            // is not erased.
            std::lock_guard<std::mutex> sl(sockMutex);
            cut = false;
        }
        if (job.release)
            close();
        else
            serve(job);
    }
}

void DriveModbusWorker::Impl::close()
{
    if (ctx) {
        {
            // Forgotten before the descriptor is closed, since the system may give the same number
            // to another socket, which cutRequest() would then shut down.
            std::lock_guard<std::mutex> lk(sockMutex);
            sock = -1;
        }
        modbus_close(ctx);
        modbus_free(ctx);
        ctx = nullptr;
    }
    announce(false);
}

void DriveModbusWorker::Impl::serve(Job& job)
{
    Result result;
    auto remainingMs = [&job] {
        return int(std::chrono::duration_cast<std::chrono::milliseconds>(job.deadline - Clock::now()).count());
    };
    // Only what is left of the request's time; no wait per byte that would start again at
    // every byte a slow drive sends.
    auto bound = [](modbus_t* c, int ms) {
        // libmodbus refuses a zero response timeout, hence at least 1 ms; 1500 ms becomes 1 s and
        // 500000 microseconds.
        ms = std::max(1, ms);
        modbus_set_response_timeout(c, uint32_t(ms / 1000), uint32_t((ms % 1000) * 1000));
        modbus_set_byte_timeout(c, 0, 0);
    };
    auto wasCut = [this] {
        std::lock_guard<std::mutex> lk(sockMutex);
        return cut;
    };

    if (ctx && (job.host != host || job.port != port))
        close();
    if (!ctx) {
        if (remainingMs() <= 0) {
            result.timedOut = true;
            result.error = QStringLiteral("deadline");
            deliver(job, result);
            return;
        }
        in_addr ip4{};
        // modbus_new_tcp() takes a dotted IPv4 address only; host names and IPv6 addresses go to
        // the variant that resolves them.
        ctx = inet_pton(AF_INET, job.host.c_str(), &ip4) == 1
            ? modbus_new_tcp(job.host.c_str(), job.port)
            : modbus_new_tcp_pi(job.host.c_str(), std::to_string(job.port).c_str());
        if (!ctx) {
            result.error = QString::fromLocal8Bit(modbus_strerror(errno));
            deliver(job, result);
            return;
        }
        modbus_set_error_recovery(ctx, MODBUS_ERROR_RECOVERY_NONE);
        bound(ctx, remainingMs());
        // The response timeout just set bounds the connection attempt too. On failure libmodbus
        // has closed its socket itself, so freeing the context is enough.
        if (modbus_connect(ctx) == -1) {
            result.error = QString::fromLocal8Bit(modbus_strerror(errno));
            result.timedOut = remainingMs() <= 0;
            modbus_free(ctx);
            ctx = nullptr;
            announce(false);
            deliver(job, result);
            return;
        }
        host = job.host;
        port = job.port;
        {
            std::lock_guard<std::mutex> lk(sockMutex);
            sock = modbus_get_socket(ctx);
            // A cut during the connection attempt found no socket, only the flag; applying it here
            // makes the first read fail instead of waiting on the drive.
            if (cut)
                ::shutdown(sock, SHUT_RDWR);
        }
        announce(true);
    }
    result.connected = true;

    const int total = int(job.reads.size());
    for (const Read& r : job.reads) {
        const int left = remainingMs();
        if (left <= 0) {
            result.timedOut = true;
            result.error = QStringLiteral("deadline");
            break;
        }
        bound(ctx, left);
        modbus_set_slave(ctx, r.unit);
        std::vector<uint16_t> words(size_t(std::max(0, r.count)), 0);
        int n = -1;
        errno = 0;
        if (r.coils && r.count >= 1 && r.count <= MODBUS_MAX_READ_BITS) {
            std::vector<uint8_t> bits(size_t(r.count), 0);
            n = modbus_read_bits(ctx, r.address, r.count, bits.data());
            // libmodbus fills one byte per coil; they are widened so that coils and registers
            // share one result type, and only after a whole read.
            for (int i = 0; i < r.count && n == r.count; ++i)
                words[size_t(i)] = bits[size_t(i)] ? 1 : 0;
        } else if (!r.coils && r.count >= 1 && r.count <= MODBUS_MAX_READ_REGISTERS) {
            n = modbus_read_registers(ctx, r.address, r.count, words.data());
        } else {
            // More than one request may carry: never sent, the connection stays as it is.
            result.error = QStringLiteral("%1 %2 cannot be read at once").arg(r.count).arg(r.coils ? "coils" : "registers");
            break;
        }
        if (n != r.count) {
            const int err = errno;
            result.timedOut = remainingMs() <= 0;
            result.error = result.timedOut ? QStringLiteral("deadline")
                                           : QString::fromLocal8Bit(modbus_strerror(err));
            // A refused read leaves the connection sound; anything else may leave half an
            // answer in it.
            if (!isExceptionReply(err) || result.timedOut || wasCut())
                close();
            break;
        }
        result.data.push_back(std::move(words));
        ++result.done;
        if (job.progress) {
            QPointer<QObject> context = job.context;
            Progress progress = job.progress;
            const int done = result.done;
            // Posted before the result, so three good reads give 1/3, 2/3, 3/3 and then the
            // finished callback.
            QMetaObject::invokeMethod(q, [context, progress, done, total] {
                if (context)
                    progress(done, total);
            }, Qt::QueuedConnection);
        }
    }
    deliver(job, result);
}
