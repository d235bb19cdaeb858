#include "modbusconnector.h"
#include "linkschedule.h"
#include "pollrates.h"

#include <arpa/inet.h>
#include <modbus.h>
#include <pthread.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <random>
#include <shared_mutex>
#include <thread>
#include <unordered_map>
#include <utility>

// Link design
// -----------
// One worker thread per endpoint (host:port) owns the libmodbus context of that endpoint.
// The worker loop:
//   - connects (re-tries with a back-off that doubles from the minimum to the maximum
//     delay and drops back to the minimum after the next successful exchange);
//   - asks the endpoint's schedule (linkschedule.h) for what to send next, before every
//     request: take-backs, then writes in the order made, then fetches, then read-backs of
//     take-backs, and only when none of them is due the next read of the poll pass; so a
//     command waits at most for the request under way, however long the pass;
//   - makes a poll pass when the poll interval has run out;
//   - the points (those not skipped), in register order, form blocks: runs of adjacent or
//     close points (a gap of a few registers is read along) of at most 125 registers, one
//     request each; a point is never split over two requests unless it is longer than one
//     request may be, so a 32-bit value is always read whole;
//   - a poll pass reads every block that holds a fast point, then a slice of the blocks of
//     slow points (see pollrates.h): as much as is due by the time since the slow cycle began,
//     and no more than kSlowSliceMs of requests once the controller is slow, so that the
//     points on show are asked in every pass however many slow points there are; a slice ends
//     at the end of a block;
//   - the read handler gets every point whose registers differ from the last read, as soon
//     as the request that read it is answered; after a (re)connect and after a write of a
//     point the point counts as unknown, so its next read is reported whatever it holds. A
//     point with a write waiting is not reported (the store already holds that value).
// Error count (nErrors): the errors since the link was last healthy. Every failed connect
// or request and every write dropped while the link is down counts one, on the endpoint and
// in nErrors; a poll pass of an endpoint that ends without a new error takes that endpoint's
// errors back out, so the count returns to 0 once the link works again. A write the
// controller refuses while the link stays up is no link error: its fate tells it.
// Errors: a Modbus exception reply (e.g. illegal data address, or busy) keeps the link. Any
// other failure (time-out, reset, protocol error) counts an error, closes the context and
// reconnects.
// Busy: exception 06 ("server device busy") refuses that request only: its points wait a
// pause of their own (the poll interval or 100 ms, doubling up to a few seconds while it is
// refused so again) and the rest of the pass goes on; they turn stale (Unread) when their
// period runs out meanwhile. Such refusals are logged and counted once per episode (it ends
// after 10 s without one). A controller that refuses everything (the first three requests of
// a pass refused busy, or a pass whose every request is refused, two or more of them, as
// busy or of registers served since the connect) cannot serve now: its plans stay as they
// are (merged) and the link waits before the next try: the poll interval, doubling up to a
// few seconds while the episode lasts; each try sends one request until one is answered
// (each try another one of the pass), and counts an error. That episode is logged once,
// when it ends, with its length and the refusals it drew; the slow cycle then starts over.
// Refusals: each block has its own reading plan, and a block that a refusal leaves unread is
// split in the same pass until every point of it is read or refused alone:
//   - a request across gaps is read again as its runs without gaps, a refused run point by
//     point; when every point was answered so, the gaps themselves are refused and the points
//     of that request are read without gaps for a hold time (5 s, doubling while the merged
//     request is refused again, up to 5 min);
//   - a request without gaps is read again point by point;
//   - a point refused alone counts an error once, is read alone after a pause that grows
//     (1 s doubling up to a minute) while refused, and merged again once answered; its value
//     is stale (Refused).
// Known refusals (points read alone while refused) never make a pass busy. A (re)connect
// forgets every plan.
// Staleness: a point not read for more than twice its period and a second turns stale
// (Unread), fresh again once read; its age is the time since the answer that brought it. The
// period of a fast point is the poll interval, or the time the pass takes to ask the fast
// points when that is longer; of a slow point the slow interval, or the last slow cycle
// when that was longer (a slow controller); a skipped point has no period (its mark goes;
// its period starts when it is read again).
// Writes and take-backs: see linkschedule.h for their order. A write is kept while the link
// is starting or online; while it is known to be down a write is dropped and counts an
// error: the controller keeps its value, and the read after the reconnect brings the store
// back in line with it. Writes waiting when the link goes down are lost the same way. A write
// refused for a moment goes again after a pause of its own until its time runs out; one
// refused for good is dropped. Each write's fate (taken, refused, busy, lost, replaced, changed)
// is told once through the write handler; a point's image is read anew after any of them.
// Take-backs (owe()) are kept per endpoint until a read shows them, whatever the link does;
// one the controller refuses goes again after a short pause; a drop keeps it, and it goes
// first when its endpoint is back; one whose write or read-back cost the connection goes, once
// the endpoint is back, only after its first full pass and a pause. Once taken, its point is
// read back at once (after the writes waiting) and at every pass, whatever its rate.
// Busy pauses (the calm's waits, a request's own pause, a write's) carry a random part, so
// that they do not stay in step with a controller that is busy at regular times.
// fetchNow(): served by the worker between two requests, after the writes made before it.
// The value goes back to the caller, who stores it; only when the caller has given up
// waiting does the read handler get it.
// stop(): no handler runs once it has begun; a worker sends once what waits to be written
// (when the link is online) and leaves; one stuck in a request to a controller that does not
// answer has its socket shut down after a short grace time.

namespace Mivo {

namespace {

constexpr int kMaxRead = MODBUS_MAX_READ_REGISTERS;   // 125
constexpr int kMaxWrite = MODBUS_MAX_WRITE_REGISTERS; // 123
constexpr int kMaxGap = 8; // registers read along rather than starting a new request
constexpr int kStopGraceMs = 100; // stop(): time a worker gets before its request is cut
constexpr int kGapHoldFirstMs = 5000;  // points whose gaps are refused: read without gaps so long
constexpr int kGapHoldMaxMs = 300000;  // ... doubling up to this
constexpr int kBusyFirstWaitMs = 10;   // a busy controller: the first wait at least this
constexpr int kBusyMaxWaitMs = 3000;   // ... doubling up to this (or the poll interval)
constexpr int kUnreadGraceMs = 1000;   // a point unread for twice its period and this is stale
constexpr int kBusyHoldFirstMs = 100;  // a request refused as busy: tried again after this
constexpr size_t kBusyAtPassStart = 3; // so many requests refused as busy first: the controller is busy
constexpr int kBusyQuietMs = 10000;    // no busy answer for so long ends the episode of such refusals
constexpr int kRefusedFirstMs = 1000;  // a point refused alone: asked again after this
constexpr int kRefusedMaxMs = 60000;   // ... doubling up to this
constexpr int kSlowSliceMs = 200;      // the slow points' requests in a pass, at most (one at least)

enum LinkState { Starting, Up, Down };

using Clock = std::chrono::steady_clock;

bool isExceptionReply(int err)
{
    return err >= EMBXILFUN && err <= EMBXGTAR;
}

// A failure of the request itself (no answer in time, a reply that cannot be taken), not a
// connection closed or reset by the peer.
bool unanswered(int err)
{
    return err == ETIMEDOUT || err == EMBBADDATA || err == EMBBADEXC || err == EMBBADSLAVE || err == EMBBADCRC
        || err == EMBMDATA;
}

// The Modbus exception code (01 illegal function ...) of an exception reply's errno.
int exceptionCode(int err)
{
    return err - EMBXILFUN + 1;
}

int grownPause(int pauseMs, int firstMs, int maxMs)
{
    return pauseMs > 0 ? std::min(2 * pauseMs, maxMs) : firstMs;
}

// A busy pause with a random part (from half of it to all of it), so that the tries of a
// link do not fall into step with a controller that is busy at regular times.
std::chrono::milliseconds jittered(int pauseMs)
{
    thread_local std::minstd_rand random{std::random_device{}()};
    if (pauseMs <= 0)
        return std::chrono::milliseconds(0);
    const unsigned spread = unsigned(pauseMs / 2);
    return std::chrono::milliseconds(pauseMs - int(spread) + (spread > 0 ? int(random() % (spread + 1)) : 0));
}

struct FetchRequest {
    explicit FetchRequest(int p) : pos(p) {}
    const int pos;
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    bool ok = false;
    bool abandoned = false; // guarded by m
    std::vector<uint16_t> regs;

    // False when the caller has stopped waiting: the result reaches nobody.
    bool finish(bool success, std::vector<uint16_t> r = {})
    {
        bool delivered;
        {
            std::lock_guard<std::mutex> lk(m);
            delivered = !abandoned;
            ok = success;
            regs = std::move(r);
            done = true;
        }
        cv.notify_all();
        return delivered;
    }
};

// The rate settings of a link (pollrates.h), reached through the link's address.
struct LinkRates {
    std::mutex m;
    PollRateFilter filter;
    std::atomic<int> slowMs{1000};
};

std::mutex g_linksMutex;
std::unordered_map<const ModbusConnector*, std::shared_ptr<LinkRates>> g_links;

std::shared_ptr<LinkRates> ratesOf(const ModbusConnector& link)
{
    std::lock_guard<std::mutex> lk(g_linksMutex);
    const auto it = g_links.find(&link);
    return it == g_links.end() ? nullptr : it->second;
}

} // namespace

ModbusConnector::Connection::Connection(const std::string& host, int port)
    : m_host(host), m_port(port)
{
}

ModbusConnector::Connection::~Connection() = default;

struct ModbusConnector::Impl {
    struct PointState {
        Point p;
        std::vector<uint16_t> last;
        bool known = false;
        bool isolate = false; // read in a request of its own while its reads are refused
        Staleness state = Staleness::Fresh;
        bool served = false;  // answered since the connect
        // Read without gaps until gapsFrom (its gaps were refused); the hold grows while they
        // are refused again.
        Clock::time_point gapsFrom{};
        int gapHoldMs = 0;
        // The answer of its last read, or the start of its period (connect, no longer skipped).
        Clock::time_point freshAt{};
        PollRate lastRate = PollRate::Skip;
        // A request of it refused as busy: not asked again until heldUntil; the pause doubles
        // while it is refused so again.
        Clock::time_point heldUntil{};
        int busyHoldMs = 0;
        // Refused alone (isolate): asked again from refusedUntil; the pause grows.
        Clock::time_point refusedUntil{};
        int refusedHoldMs = 0;

        bool heldApart(Clock::time_point now) const { return now < gapsFrom; }
        bool paused(Clock::time_point now) const { return now < heldUntil || (isolate && now < refusedUntil); }
    };

    using Fate = LinkSchedule::Fate;

    struct Endpoint {
        std::string host;
        int port = 0;
        std::shared_ptr<Connection> conn;
        std::vector<PointState> points; // sorted by address
        // Slow points: the next position to read and the start of the current slow cycle.
        size_t slowPos = 0;
        Clock::time_point cycleStart{};
        bool cycleBusy = false; // a busy episode fell into the slow cycle: its length says nothing
        // How long the last whole pass took to ask the fast points, the last slow cycle, and
        // how long one takes at the pace of the last pass whose slice was cut short (their
        // periods when the controller is slow).
        int fastPassMs = 0;
        int slowCycleMs = 0;
        int slowPaceMs = 0;
        bool fullPass = true; // the first pass after a (re)connect reads every point
        int imageBase = 0;
        std::vector<uint16_t> image; // registers of the last pass, from imageBase
        // A busy episode: since when, the refusals it drew, the wait before the next try.
        bool busy = false;
        Clock::time_point busySince{};
        long busyRefusals = 0;
        int busyWaitMs = 0;
        std::atomic<bool> busyNow{false}; // fetches do not wait while it lasts
        // Requests refused as busy while the rest is answered: since when, the last one.
        bool someBusy = false;
        Clock::time_point lastBusyAt{};
        // The last write refused for a moment: an episode of them is logged once (worker only).
        Clock::time_point lastWriteRefusal{};
        // Errors of this endpoint since its last poll pass without one (part of nErrors).
        std::atomic<int> errors{0};
        // A fetch went unanswered: fetches do not wait until the endpoint answers again.
        std::atomic<bool> fetchStalled{false};

        std::thread thread;
        std::atomic<std::thread::id> workerId{};
        std::atomic<bool> stopping{false};
        std::atomic<int> state{Starting};

        // The socket of the open context, for stop() to cut a request that hangs.
        std::mutex sockMutex;
        int sock = -1;

        // Guarded by m.
        std::mutex m;
        std::condition_variable cv;
        bool finished = false; // the worker has left its loop
        LinkSchedule schedule; // what waits to be sent, and in which order
        bool wake = false;     // something came for the schedule since the worker last looked

        bool writeWaiting(int pos)
        {
            if (schedule.nothingWaits())
                return false;
            std::lock_guard<std::mutex> lk(m);
            return schedule.writeWaiting(pos);
        }
    };

    explicit Impl(ModbusConnector* owner) : q(owner) {}

    ModbusConnector* q;

    // Endpoints and the index map change only in setPoints(), never while workers run.
    mutable std::shared_mutex mapMutex;
    std::vector<std::unique_ptr<Endpoint>> endpoints;
    std::unordered_map<int, std::pair<Endpoint*, int>> byIndex;
    std::map<std::pair<std::string, int>, std::shared_ptr<Connection>> handles;
    std::shared_ptr<Connection> fallback;

    // Configuration; handlers are taken by the workers at start().
    std::mutex cfgMutex;
    ReadHandler readHandler;
    OnlineHandler onlineHandler;
    PollFilter pollFilter;
    std::shared_ptr<LinkRates> rates = std::make_shared<LinkRates>();
    PassHandler passHandler;
    StaleHandler staleHandler;
    OwedHandler owedHandler;
    WriteHandler writeHandler;
    std::atomic<int> pollMs{50};
    std::atomic<int> reconnectMinMs{200};
    std::atomic<int> reconnectMaxMs{5000};
    std::atomic<int> responseMs{500};
    std::atomic<int> unitId{1};

    // Snapshot used by the workers while running.
    ReadHandler runRead;
    OnlineHandler runOnline;
    PollFilter runFilter;
    PollRateFilter runRate;
    PassHandler runPass;
    StaleHandler runStale;
    OwedHandler runOwed;
    WriteHandler runWrite;

    std::mutex lifeMutex; // start / stop / setPoints
    std::atomic<bool> isRunning{false};

    std::mutex onlineMutex;
    bool lastOverall = false;

    // --- worker side ---------------------------------------------------------------

    void run(Endpoint* ep);
    modbus_t* connect(Endpoint& ep);
    void closeContext(Endpoint& ep, modbus_t*& ctx);
    void linkDown(Endpoint& ep, bool countPending);
    void markUp(Endpoint& ep, int& delayMs);
    // Sends what the schedule says is due, one request after the other, until nothing is
    // (the poll pass's next read may go then). False on a link failure.
    bool serveWaiting(Endpoint& ep, modbus_t* ctx, int& delayMs);
    // One take-back or write the schedule handed out.
    bool sendWrite(Endpoint& ep, modbus_t* ctx, LinkSchedule::Request& r, int& delayMs);
    // One fetch, or the read-back of a take-back the controller took.
    bool sendRead(Endpoint& ep, modbus_t* ctx, const LinkSchedule::Request& r, int& delayMs);
    // Writes registers of a point; 1 taken, 0 refused (the exception in err), -1 link failure.
    static int writePoint(modbus_t* ctx, const PointState& ps, std::vector<uint16_t>& regs, int& err);
    // What an answer settled: fates told, take-backs held said, refusals logged.
    void apply(Endpoint& ep, int pos, const LinkSchedule::Effects& e);
    // A read of a point answered: what it settles in the schedule; then the point is reported.
    void readSettles(Endpoint& ep, int pos, const uint16_t* regs, Clock::time_point askedAt);
    // Tells the fates (no handler once stop() has begun); each point is reported anew by
    // its next read.
    void tellFates(Endpoint& ep, const std::vector<Fate>& fates);
    // The request under way failed: the link is lost.
    void requestFailed(Endpoint& ep, int err)
    {
        failure(ep);
        std::lock_guard<std::mutex> lk(ep.m);
        ep.schedule.failed(unanswered(err), Clock::now());
    }
    // A request refused as busy while others are answered: its points wait a pause of their own.
    void holdBusy(Endpoint& ep, std::vector<PointState*> points, int firstReg, int nRegs);
    bool doPass(Endpoint& ep, modbus_t* ctx, int& delayMs);
    // Reads a whole point into out; returns 1 on success, 0 on an exception reply,
    // -1 on a link failure (the error in err).
    static int readPoint(modbus_t* ctx, const PointState& ps, std::vector<uint16_t>& out, int& err);
    // The point was read whole: fresh since the answer.
    void fresh(Endpoint& ep, size_t pos, Clock::time_point answeredAt);
    void report(Endpoint& ep, int pos, const uint16_t* regs);
    void setState(Endpoint& ep, size_t pos, Staleness state);
    // A try refused as busy: starts the episode or prolongs it.
    void busyRefusal(Endpoint& ep);
    // The controller answers again (or the link is lost): the episode is logged once.
    void endBusy(Endpoint& ep, const char* how);
    // Points not read within their period turn stale.
    void markUnread(Endpoint& ep, const std::vector<PollRate>& rate, Clock::time_point now);
    void failure(Endpoint& ep)
    {
        if (!ep.stopping.load())
            countErrors(ep, 1);
    }
    // nErrors first, so that a clean pass never takes away more than was added.
    void countErrors(Endpoint& ep, int n)
    {
        q->nErrors += n;
        ep.errors += n;
    }
    void notifyOnline(const Endpoint& ep);
    PollRate rateOf(int index) const
    {
        if (runRate)
            return runRate(index);
        if (runFilter)
            return runFilter(index) ? PollRate::Fast : PollRate::Skip;
        return PollRate::Fast;
    }
    bool overall(int& a, int& b) const;
    void assign(const std::vector<Point>& points);
    // Asks the schedule of the point's endpoint (under its lock); `fallback` for no point.
    template <typename F, typename R>
    R askSchedule(int index, R fallback, F f) const
    {
        std::shared_lock<std::shared_mutex> lk(mapMutex);
        const auto it = byIndex.find(index);
        if (it == byIndex.end())
            return fallback;
        std::lock_guard<std::mutex> el(it->second.first->m);
        return f(it->second.first->schedule, it->second.second);
    }
};

bool ModbusConnector::Impl::overall(int& a, int& b) const
{
    std::shared_lock<std::shared_mutex> lk(mapMutex);
    a = 0;
    b = int(endpoints.size());
    for (const auto& ep : endpoints)
        if (ep->conn->online())
            ++a;
    return b > 0 && a == b;
}

void ModbusConnector::Impl::notifyOnline(const Endpoint& ep)
{
    if (ep.stopping.load())
        return; // no handler runs once stop() has begun
    std::lock_guard<std::mutex> lk(onlineMutex);
    int a = 0, b = 0;
    const bool now = overall(a, b);
    if (now == lastOverall)
        return;
    lastOverall = now;
    if (runOnline)
        runOnline(now);
}

modbus_t* ModbusConnector::Impl::connect(Endpoint& ep)
{
    // A dotted IPv4 address needs no resolver (and works on a host with loopback only);
    // anything else is resolved.
    in_addr ip4{};
    modbus_t* ctx = inet_pton(AF_INET, ep.host.c_str(), &ip4) == 1
        ? modbus_new_tcp(ep.host.c_str(), ep.port)
        : modbus_new_tcp_pi(ep.host.c_str(), std::to_string(ep.port).c_str());
    if (!ctx)
        return nullptr;
    const int ms = std::max(1, responseMs.load());
    modbus_set_response_timeout(ctx, uint32_t(ms / 1000), uint32_t((ms % 1000) * 1000));
    modbus_set_byte_timeout(ctx, uint32_t(ms / 1000), uint32_t((ms % 1000) * 1000));
    modbus_set_error_recovery(ctx, MODBUS_ERROR_RECOVERY_NONE);
    modbus_set_slave(ctx, unitId.load());
    if (modbus_connect(ctx) == -1) {
        modbus_free(ctx);
        return nullptr;
    }
    {
        std::lock_guard<std::mutex> lk(ep.sockMutex);
        ep.sock = modbus_get_socket(ctx);
    }
    ep.conn->setConnected(true);
    return ctx;
}

void ModbusConnector::Impl::closeContext(Endpoint& ep, modbus_t*& ctx)
{
    if (ctx) {
        {
            std::lock_guard<std::mutex> lk(ep.sockMutex);
            ep.sock = -1;
        }
        modbus_close(ctx);
        modbus_free(ctx);
        ctx = nullptr;
    }
    ep.conn->setConnected(false);
}

void ModbusConnector::Impl::linkDown(Endpoint& ep, bool countPending)
{
    std::vector<std::shared_ptr<void>> fetches;
    std::vector<Fate> lost;
    {
        std::lock_guard<std::mutex> lk(ep.m);
        ep.state.store(Down);
        lost = ep.schedule.linkDown(fetches);
    }
    if (countPending && !lost.empty())
        countErrors(ep, int(lost.size()));
    ep.conn->setOnline(false);
    for (auto& f : fetches)
        std::static_pointer_cast<FetchRequest>(f)->finish(false);
    tellFates(ep, lost);
    notifyOnline(ep);
}

void ModbusConnector::Impl::markUp(Endpoint& ep, int& delayMs)
{
    delayMs = reconnectMinMs.load();
    ep.fetchStalled.store(false); // the endpoint answers
    if (ep.state.load() == Up)
        return;
    {
        std::lock_guard<std::mutex> lk(ep.m);
        ep.state.store(Up);
    }
    ep.conn->setOnline(true);
    notifyOnline(ep);
}

void ModbusConnector::Impl::setState(Endpoint& ep, size_t pos, Staleness state)
{
    PointState& ps = ep.points[pos];
    if (ps.state == state || ep.stopping.load())
        return;
    ps.state = state;
    if (runStale)
        runStale(ps.p.index, state);
}

void ModbusConnector::Impl::busyRefusal(Endpoint& ep)
{
    const int pollWait = std::max(kBusyFirstWaitMs, pollMs.load());
    if (!ep.busy) {
        ep.busy = true;
        ep.busyNow.store(true);
        ep.busySince = Clock::now();
        ep.busyRefusals = 0;
        ep.busyWaitMs = pollWait;
    } else {
        ep.busyWaitMs = std::min(2 * ep.busyWaitMs, std::max(kBusyMaxWaitMs, pollWait));
    }
    ++ep.busyRefusals;
    ep.cycleBusy = true;
    failure(ep);
}

void ModbusConnector::Impl::endBusy(Endpoint& ep, const char* how)
{
    if (!ep.busy)
        return;
    ep.busy = false;
    ep.busyNow.store(false);
    // Every slow point is due again at once, in slices as always, behind the points on show.
    ep.slowPos = 0;
    ep.cycleStart = Clock::time_point();
    ep.cycleBusy = true;
    const double s = std::chrono::duration<double>(Clock::now() - ep.busySince).count();
    std::fprintf(stderr, "ENGINE: controller %s:%d busy for %.1f s (%ld requests refused); %s\n",
                 ep.host.c_str(), ep.port, s, ep.busyRefusals, how);
}

void ModbusConnector::Impl::holdBusy(Endpoint& ep, std::vector<PointState*> points, int firstReg, int nRegs)
{
    const Clock::time_point now = Clock::now();
    const int maxMs = std::max(kBusyMaxWaitMs, pollMs.load());
    // One pause for the request's points (taken from the first), so that they stay one request.
    const int holdMs = points.empty() ? 0
        : grownPause(points.front()->busyHoldMs, std::max(kBusyHoldFirstMs, pollMs.load()), maxMs);
    const Clock::time_point until = now + jittered(holdMs);
    for (PointState* ps : points) {
        ps->busyHoldMs = holdMs;
        ps->heldUntil = until;
    }
    ep.lastBusyAt = now;
    if (ep.someBusy)
        return;
    // One line and one error for the episode, however many requests it refuses.
    ep.someBusy = true;
    failure(ep);
    std::fprintf(stderr, "ENGINE: controller %s:%d refuses some requests as busy (first registers %d..%d); "
                 "each is asked again after a pause of its own\n",
                 ep.host.c_str(), ep.port, firstReg, firstReg + nRegs - 1);
}

void ModbusConnector::Impl::markUnread(Endpoint& ep, const std::vector<PollRate>& rate, Clock::time_point now)
{
    // A slow controller needs longer to ask the points on show, or to go round the slow ones.
    const int fastMs = std::max(pollMs.load(), ep.fastPassMs);
    const int slowMs = std::max({rates->slowMs.load(), ep.slowCycleMs, ep.slowPaceMs});
    for (size_t i = 0; i < ep.points.size() && i < rate.size(); ++i) {
        const PointState& ps = ep.points[i];
        if (rate[i] == PollRate::Skip && ps.state == Staleness::Unread)
            setState(ep, i, Staleness::Fresh); // not to be read: it has no period
        if (rate[i] == PollRate::Skip || ps.state != Staleness::Fresh)
            continue;
        const int period = rate[i] == PollRate::Fast ? fastMs : slowMs;
        if (now - ps.freshAt > std::chrono::milliseconds(2 * period + kUnreadGraceMs))
            setState(ep, i, Staleness::Unread);
    }
}

void ModbusConnector::Impl::report(Endpoint& ep, int pos, const uint16_t* regs)
{
    PointState& ps = ep.points[size_t(pos)];
    const size_t n = size_t(ps.p.nRegisters);
    if (ps.known && std::equal(regs, regs + n, ps.last.begin()))
        return;
    if (ep.writeWaiting(pos))
        return; // the store already holds the value about to be written
    if (ep.stopping.load())
        return; // no handler runs once stop() has begun
    ps.last.assign(regs, regs + n);
    ps.known = true;
    if (runRead)
        runRead(ps.p.index, ps.last);
}

void ModbusConnector::Impl::fresh(Endpoint& ep, size_t pos, Clock::time_point answeredAt)
{
    PointState& ps = ep.points[pos];
    ps.freshAt = answeredAt;
    ps.served = true;
    setState(ep, pos, Staleness::Fresh);
}

int ModbusConnector::Impl::readPoint(modbus_t* ctx, const PointState& ps, std::vector<uint16_t>& out, int& err)
{
    out.assign(size_t(ps.p.nRegisters), 0);
    for (int off = 0; off < ps.p.nRegisters; off += kMaxRead) {
        const int n = std::min(kMaxRead, ps.p.nRegisters - off);
        if (modbus_read_registers(ctx, ps.p.address + off, n, out.data() + off) != n) {
            err = errno;
            return isExceptionReply(err) ? 0 : -1;
        }
    }
    return 1;
}

int ModbusConnector::Impl::writePoint(modbus_t* ctx, const PointState& ps, std::vector<uint16_t>& regs, int& err)
{
    // The point's registers, or those of points side by side written as one from it.
    const int count = std::max(ps.p.nRegisters, int(regs.size()));
    regs.resize(size_t(count), 0);
    for (int off = 0; off < count; off += kMaxWrite) {
        const int n = std::min(kMaxWrite, count - off);
        if (modbus_write_registers(ctx, ps.p.address + off, n, regs.data() + off) != n) {
            err = errno; // also for a link failure: what failed
            return isExceptionReply(err) ? 0 : -1;
        }
    }
    return 1;
}

void ModbusConnector::Impl::tellFates(Endpoint& ep, const std::vector<Fate>& fates)
{
    for (const Fate& f : fates) {
        ep.points[size_t(f.pos)].known = false; // what the controller holds is reported again
        if (runWrite && !ep.stopping.load())
            runWrite(ep.points[size_t(f.pos)].p.index, f.ticket, f.fate, f.exception);
    }
}

void ModbusConnector::Impl::apply(Endpoint& ep, int pos, const LinkSchedule::Effects& e)
{
    using Note = LinkSchedule::Effects::Note;
    tellFates(ep, e.fates);
    for (const int settled : e.settled)
        if (runOwed && !ep.stopping.load())
            runOwed(ep.points[size_t(settled)].p.index);
    if (ep.stopping.load())
        return;
    const int address = ep.points[size_t(pos)].p.address;
    switch (e.note) {
    case Note::None:
        break;
    case Note::TakeBackRefused:
        std::fprintf(stderr, "ENGINE: controller %s:%d refuses the write of register %d (exception %d); it is sent "
                     "again after a pause\n", ep.host.c_str(), ep.port, address, e.exception);
        break;
    case Note::TakeBackKept:
        std::fprintf(stderr, "ENGINE: controller %s:%d took the write of register %d but keeps its value; it is "
                     "sent again after a pause\n", ep.host.c_str(), ep.port, address);
        break;
    case Note::WriteRefused:
        std::fprintf(stderr, "ENGINE: controller %s:%d refuses the write of register %d (exception %d)\n",
                     ep.host.c_str(), ep.port, address, e.exception);
        break;
    case Note::WriteRefusedAWhile: {
        // One line for an episode of them.
        const Clock::time_point at = Clock::now();
        const bool episode = ep.lastWriteRefusal == Clock::time_point()
            || at - ep.lastWriteRefusal > std::chrono::milliseconds(kBusyQuietMs);
        ep.lastWriteRefusal = at;
        if (episode)
            std::fprintf(stderr, "ENGINE: controller %s:%d refuses writes for a moment (register %d, exception %d); "
                         "each is sent again after a pause until it is taken or its time runs out\n",
                         ep.host.c_str(), ep.port, address, e.exception);
        break;
    }
    }
}

void ModbusConnector::Impl::readSettles(Endpoint& ep, int pos, const uint16_t* regs, Clock::time_point askedAt)
{
    if (ep.schedule.nothingWaits()) {
        report(ep, pos, regs);
        return;
    }
    const PointState& ps = ep.points[size_t(pos)];
    LinkSchedule::Effects e;
    {
        std::lock_guard<std::mutex> lk(ep.m);
        if (ep.schedule.owes(pos) || ep.schedule.writeWaiting(pos))
            e = ep.schedule.readShows(pos, std::vector<uint16_t>(regs, regs + ps.p.nRegisters), askedAt,
                                      Clock::now());
    }
    // A write the controller's own change ended is no longer waiting: the read is reported.
    report(ep, pos, regs);
    apply(ep, pos, e);
}

bool ModbusConnector::Impl::sendWrite(Endpoint& ep, modbus_t* ctx, LinkSchedule::Request& r, int& delayMs)
{
    PointState& ps = ep.points[size_t(r.pos)];
    const std::optional<std::vector<uint16_t>> held = ps.known ? std::optional<std::vector<uint16_t>>(ps.last)
                                                               : std::nullopt;
    int err = 0;
    const int rc = writePoint(ctx, ps, r.regs, err);
    if (rc < 0) {
        requestFailed(ep, err);
        return false;
    }
    markUp(ep, delayMs); // the controller answered
    ps.known = false;    // report what the controller holds after the write
    LinkSchedule::Effects e;
    {
        std::lock_guard<std::mutex> lk(ep.m);
        e = ep.schedule.answered(rc > 0 ? LinkSchedule::Answer::taken()
                                        : LinkSchedule::Answer::refused(exceptionCode(err)),
                                 Clock::now(), held ? &*held : nullptr);
    }
    apply(ep, r.pos, e);
    return true;
}

bool ModbusConnector::Impl::sendRead(Endpoint& ep, modbus_t* ctx, const LinkSchedule::Request& r, int& delayMs)
{
    const auto f = std::static_pointer_cast<FetchRequest>(r.fetch);
    auto done = [&] {
        std::lock_guard<std::mutex> lk(ep.m);
        ep.schedule.readDone();
    };
    PointState& ps = ep.points[size_t(r.pos)];
    if (f) {
        bool abandoned;
        {
            std::lock_guard<std::mutex> lk(f->m);
            abandoned = f->abandoned;
        }
        // A point waiting out a refusal is not asked: the caller keeps the value it holds.
        if (abandoned || ps.paused(Clock::now())) {
            f->finish(false);
            done();
            return true;
        }
    }
    std::vector<uint16_t> regs;
    int err = 0;
    const Clock::time_point askedAt = Clock::now();
    const int rc = readPoint(ctx, ps, regs, err);
    if (rc < 0) {
        requestFailed(ep, err);
        if (f)
            f->finish(false);
        return false;
    }
    markUp(ep, delayMs); // the controller answered
    if (rc == 0) {
        // Refused: the passes read it again.
        if (f) {
            failure(ep);
            f->finish(false);
        }
        done();
        return true;
    }
    done();
    fresh(ep, size_t(r.pos), Clock::now());
    if (!f) {
        readSettles(ep, r.pos, regs.data(), askedAt); // a take-back's read-back
        return true;
    }
    const bool changed = !ps.known || ps.last != regs;
    if (f->finish(true, regs)) {
        // The caller stores the value itself: no second report of it.
        LinkSchedule::Effects e;
        {
            std::lock_guard<std::mutex> lk(ep.m);
            if (ep.schedule.owes(r.pos) || ep.schedule.writeWaiting(r.pos))
                e = ep.schedule.readShows(r.pos, regs, askedAt, Clock::now());
        }
        if (changed && !ep.writeWaiting(r.pos)) {
            ps.last = regs;
            ps.known = true;
        }
        apply(ep, r.pos, e);
    } else {
        readSettles(ep, r.pos, regs.data(), askedAt); // the caller gave up: reported as a poll would
    }
    return true;
}

bool ModbusConnector::Impl::serveWaiting(Endpoint& ep, modbus_t* ctx, int& delayMs)
{
    if (ep.schedule.nothingWaits())
        return true; // what comes now goes before the next request
    for (;;) {
        std::vector<Fate> fates;
        LinkSchedule::Request r;
        {
            std::lock_guard<std::mutex> lk(ep.m);
            ep.wake = false;
            r = ep.schedule.next(Clock::now(), fates);
        }
        tellFates(ep, fates);
        switch (r.kind) {
        case LinkSchedule::Kind::None:
            return true;
        case LinkSchedule::Kind::TakeBack:
        case LinkSchedule::Kind::Write:
            if (!sendWrite(ep, ctx, r, delayMs))
                return false;
            break;
        case LinkSchedule::Kind::Fetch:
        case LinkSchedule::Kind::ReadBack:
            if (!sendRead(ep, ctx, r, delayMs))
                return false;
            break;
        }
    }
}

bool ModbusConnector::Impl::doPass(Endpoint& ep, modbus_t* ctx, int& delayMs)
{
    enum Result { NotRead, Answered, Refused, Busy, Failed };
    struct Req {
        int start;
        int n;
        int firstPoint; // position in active
        int lastPoint;
        bool acrossGaps; // reads registers between its points
        bool known;      // a point read alone while its read is refused
        bool slow;       // slow points only: read in the pass's slice of them
        Result result;
        Clock::time_point askedAt;
    };
    // Blocks: runs of points, in register order, that one request reads (adjacent or close
    // registers, at most 125 of them; skipped points and points read on their own end a
    // run, and a point held apart from its neighbours reads no gap). Whenever a block holds
    // a point that is due, the whole block is read, so the points around a needed one come
    // along without a request of their own.
    const Clock::time_point passStart = Clock::now();
    const size_t nPoints = ep.points.size();
    // Points with a take-back owed are read at every pass (a read settles it).
    std::vector<char> owedHere(nPoints, 0);
    {
        std::lock_guard<std::mutex> lk(ep.m);
        for (const int pos : ep.schedule.owedPoints())
            owedHere[size_t(pos)] = 1;
    }
    std::vector<PollRate> rate(nPoints);
    std::vector<char> pausedNow(nPoints, 0);
    std::vector<int> blockOf(nPoints, -1);
    std::vector<std::pair<size_t, size_t>> blocks; // first and last position
    int blockStart = 0;
    int blockEnd = 0;
    bool canMerge = false;
    for (size_t i = 0; i < nPoints; ++i) {
        PointState& ps = ep.points[i];
        rate[i] = owedHere[i] ? PollRate::Fast : rateOf(ps.p.index);
        if (rate[i] != PollRate::Skip && ps.lastRate == PollRate::Skip)
            ps.freshAt = std::max(ps.freshAt, passStart); // its period starts now
        ps.lastRate = rate[i];
        // A point waiting out a refusal keeps its period but is not asked now.
        pausedNow[i] = rate[i] != PollRate::Skip && ps.paused(passStart);
        if (rate[i] == PollRate::Skip || pausedNow[i]) {
            canMerge = false;
            continue;
        }
        const int a = ps.p.address;
        const int e = a + ps.p.nRegisters;
        const bool mergeable = !ps.isolate && ps.p.nRegisters <= kMaxRead;
        const bool apart = ps.heldApart(passStart)
            || (canMerge && ep.points[blocks.back().second].heldApart(passStart));
        const int gap = apart ? 0 : kMaxGap;
        if (canMerge && mergeable && a - blockEnd <= gap && std::max(e, blockEnd) - blockStart <= kMaxRead) {
            blockEnd = std::max(e, blockEnd);
            blocks.back().second = i;
        } else {
            blocks.push_back({i, i});
            blockStart = a;
            blockEnd = e;
        }
        blockOf[i] = int(blocks.size()) - 1;
        canMerge = mergeable;
    }

    // The slice of slow points due: as much of the endpoint's points, in register order, as
    // the time since the slow cycle began is of the slow interval, up to the end of a block.
    size_t slowFrom = ep.slowPos;
    size_t slowTo = nPoints;
    const bool fullPass = ep.fullPass;
    if (fullPass) {
        slowFrom = 0;
    } else {
        const double elapsed = std::chrono::duration<double, std::milli>(passStart - ep.cycleStart).count();
        const double share = elapsed / double(std::max(1, rates->slowMs.load()));
        if (share < 1.0) {
            slowTo = std::max(slowFrom, std::min(nPoints, size_t(std::ceil(share * double(nPoints)))));
            if (slowTo > slowFrom && blockOf[slowTo - 1] >= 0)
                slowTo = std::max(slowTo, blocks[size_t(blockOf[slowTo - 1])].second + 1);
        }
    }

    // Blocks to read: each holding a fast point (1), then the slow ones of the slice and those
    // refused busy before, asked again after their own pause, not only in their next slow
    // cycle (2).
    std::vector<char> readBlock(blocks.size(), 0);
    std::vector<char> inSlice(blocks.size(), 0);
    std::vector<char> hasFast(blocks.size(), 0);
    std::vector<char> hasSlow(blocks.size(), 0);
    for (size_t i = 0; i < nPoints; ++i) {
        if (blockOf[i] < 0)
            continue;
        hasFast[size_t(blockOf[i])] |= char(rate[i] == PollRate::Fast);
        hasSlow[size_t(blockOf[i])] |= char(rate[i] == PollRate::Slow);
        char& b = readBlock[size_t(blockOf[i])];
        const bool sliced = i >= slowFrom && i < slowTo;
        if (rate[i] == PollRate::Fast)
            b = 1;
        else if (rate[i] == PollRate::Slow && (sliced || ep.points[i].busyHoldMs > 0) && b == 0)
            b = 2;
        if (rate[i] == PollRate::Slow && sliced)
            inSlice[size_t(blockOf[i])] = 1;
    }

    // Requests, the fast blocks first, and for every point read the range of requests holding it.
    std::vector<int> active;
    active.reserve(nPoints);
    std::vector<Req> reqs;
    std::vector<std::pair<int, int>> pointReqs;
    std::vector<char> reqInSlice;
    for (const char kind : {char(1), char(2)}) {
        for (size_t b = 0; b < blocks.size(); ++b) {
            if (readBlock[b] != kind)
                continue;
            const bool slow = kind == 2;
            const size_t first = blocks[b].first;
            const size_t last = blocks[b].second;
            const int k0 = int(active.size());
            if (first == last) {
                // One point, split when it is longer than one request may be.
                const PointState& ps = ep.points[first];
                const int r0 = int(reqs.size());
                for (int off = 0; off < ps.p.nRegisters; off += kMaxRead) {
                    reqs.push_back({ps.p.address + off, std::min(kMaxRead, ps.p.nRegisters - off), k0, k0, false,
                                    ps.isolate, slow, NotRead, {}});
                    reqInSlice.push_back(inSlice[b]);
                }
                active.push_back(int(first));
                pointReqs.push_back({r0, int(reqs.size()) - 1});
                continue;
            }
            int lo = 65536;
            int hi = 0;
            bool acrossGaps = false;
            for (size_t i = first; i <= last; ++i) {
                if (rate[i] == PollRate::Skip || pausedNow[i])
                    continue;
                const PointState& ps = ep.points[i];
                acrossGaps = acrossGaps || (hi > 0 && ps.p.address > hi);
                lo = std::min(lo, ps.p.address);
                hi = std::max(hi, ps.p.address + ps.p.nRegisters);
                active.push_back(int(i));
                pointReqs.push_back({int(reqs.size()), int(reqs.size())});
            }
            reqs.push_back({lo, hi - lo, k0, int(active.size()) - 1, acrossGaps, false, slow, NotRead, {}});
            reqInSlice.push_back(inSlice[b]);
        }
    }
    auto pointAt = [&](int k) -> PointState& { return ep.points[size_t(active[size_t(k)])]; };

    // One request into the image; what the schedule has waiting goes first (a command waits
    // at most for the request under way, however long the pass).
    Clock::time_point askedAt{};
    auto read = [&](int start, int n) {
        if (!serveWaiting(ep, ctx, delayMs))
            return Failed;
        uint16_t* dest = ep.image.data() + (start - ep.imageBase);
        askedAt = Clock::now();
        const bool ok = modbus_read_registers(ctx, start, n, dest) == n;
        const int err = errno;
        if (!ok && !isExceptionReply(err)) {
            requestFailed(ep, err);
            return Failed;
        }
        markUp(ep, delayMs); // the controller answered
        if (!ep.schedule.nothingWaits()) {
            std::lock_guard<std::mutex> lk(ep.m);
            ep.schedule.passReadAnswered();
        }
        return ok ? Answered : err == EMBXSBUSY ? Busy : Refused;
    };
    // Points read whole in this pass, and points whose read is refused on their own.
    std::vector<char> got(active.size(), 0);
    std::vector<char> alone(active.size(), 0);
    // A point read whole is fresh, reported and settles what waits on it, at once.
    auto deliver = [&](int k, Clock::time_point asked) {
        if (got[size_t(k)])
            return;
        got[size_t(k)] = 1;
        PointState& ps = pointAt(k);
        ps.isolate = false; // answered: merged again from the next pass
        ps.refusedHoldMs = 0;
        ps.busyHoldMs = 0;
        fresh(ep, size_t(active[size_t(k)]), Clock::now());
        readSettles(ep, active[size_t(k)], ep.image.data() + (ps.p.address - ep.imageBase), asked);
    };
    auto deliverReq = [&](const Req& r) {
        for (int k = r.firstPoint; k <= r.lastPoint; ++k) {
            bool whole = true;
            for (int q = pointReqs[size_t(k)].first; q <= pointReqs[size_t(k)].second; ++q)
                whole = whole && reqs[size_t(q)].result == Answered;
            if (whole)
                deliver(k, reqs[size_t(pointReqs[size_t(k)].first)].askedAt);
        }
    };
    // Where the next slice begins: the first slow block of this one not read.
    size_t slowResume = slowTo;
    bool sliceCut = false;
    int slowAsked = 0;
    Clock::time_point fastEnd{};
    // The pass ends: points refused alone are held, and points unread for too long turn
    // stale. A pass cut short by a busy controller changes no plan and moves no slow slice.
    auto finish = [&](bool whole) {
        const Clock::time_point now = Clock::now();
        for (size_t k = 0; whole && k < active.size(); ++k) {
            if (!alone[k])
                continue;
            // Counted once; asked again alone after a pause that grows while it lasts.
            PointState& ps = ep.points[size_t(active[k])];
            if (!ps.isolate)
                failure(ep);
            ps.isolate = true;
            ps.refusedHoldMs = grownPause(ps.refusedHoldMs, kRefusedFirstMs, kRefusedMaxMs);
            ps.refusedUntil = now + std::chrono::milliseconds(ps.refusedHoldMs);
            setState(ep, size_t(active[k]), Staleness::Refused);
        }
        markUnread(ep, rate, now);
        if (ep.someBusy && now - ep.lastBusyAt > std::chrono::milliseconds(kBusyQuietMs))
            ep.someBusy = false; // the next busy answer is a new episode
        if (!whole)
            return;
        if (fastEnd != Clock::time_point())
            ep.fastPassMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(fastEnd - passStart).count());
        ep.slowPaceMs = 0;
        if (sliceCut) {
            // At this pace a slow cycle takes so many passes.
            size_t slowBlocks = 0;
            for (size_t b = 0; b < blocks.size(); ++b)
                slowBlocks += hasSlow[b] && !hasFast[b];
            const double passMs = std::chrono::duration<double, std::milli>(now - passStart).count() + pollMs.load();
            ep.slowPaceMs = int(std::ceil(double(slowBlocks) / double(std::max(1, slowAsked))) * passMs);
        }
        if (fullPass) {
            ep.fullPass = false;
            std::lock_guard<std::mutex> lk(ep.m);
            ep.schedule.fullPassDone();
        }
        ep.slowPos = slowResume;
        if (slowResume >= nPoints) {
            if (!ep.cycleBusy && ep.cycleStart != Clock::time_point())
                ep.slowCycleMs = int(std::chrono::duration_cast<std::chrono::milliseconds>(now - ep.cycleStart).count());
            ep.slowPos = 0;
            ep.cycleStart = passStart;
            ep.cycleBusy = false;
        }
    };
    auto busyPass = [&] {
        busyRefusal(ep);
        finish(false);
        return true;
    };

    // The requests as planned. While the controller is busy each try stops at the first
    // refusal that is not a known one, and starts one request further than the last try.
    // Once the controller is slow, the slow requests take no more than their share of the
    // pass (one at least).
    bool answered = false;
    std::vector<const Req*> busyRefused; // requests refused as busy
    int refused = 0;          // refusals other than known ones
    bool servedRefused = true; // each of them of registers answered since the connect
    const size_t firstReq = ep.busy && !reqs.empty() ? size_t(ep.busyRefusals) % reqs.size() : 0;
    const bool budgeted = !fullPass && !ep.busy;
    Clock::duration slowSpent{};
    for (size_t n = 0; n < reqs.size(); ++n) {
        const size_t at = (firstReq + n) % reqs.size();
        Req& r = reqs[at];
        if (ep.stopping.load())
            return true;
        if (budgeted && r.slow && slowAsked > 0 && slowSpent >= std::chrono::milliseconds(kSlowSliceMs)) {
            // The rest of the slice waits for the next pass.
            sliceCut = true;
            for (size_t m = at; m < reqs.size(); ++m)
                if (reqInSlice[m]) {
                    slowResume = size_t(active[size_t(reqs[m].firstPoint)]);
                    break;
                }
            break;
        }
        const Clock::time_point t0 = Clock::now();
        r.result = read(r.start, r.n);
        r.askedAt = askedAt;
        if (r.slow) {
            slowSpent += Clock::now() - t0;
            ++slowAsked;
        } else {
            fastEnd = Clock::now();
        }
        if (r.result == Failed)
            return false;
        if (r.result == Answered)
            deliverReq(r);
        if (r.result == Busy && ep.busy)
            return busyPass();
        if (r.result == Busy) {
            // This request only: it waits a pause of its own, the rest of the pass goes on;
            // the first requests of a pass all refused so: the controller is busy.
            busyRefused.push_back(&r);
            if (!answered && refused == 0 && busyRefused.size() >= kBusyAtPassStart)
                return busyPass();
            continue;
        }
        if (r.result == Answered) {
            answered = true;
            endBusy(ep, "it answers again");
            continue;
        }
        if (r.known)
            continue;
        if (ep.busy)
            return busyPass();
        ++refused;
        bool served = false;
        for (int k = r.firstPoint; k <= r.lastPoint; ++k)
            served = served || pointAt(k).served;
        servedRefused = servedRefused && served;
    }
    // Every request refused, as busy or of registers it served before: the controller cannot
    // serve now. (Registers refused from the first on are a plan's business.)
    if (!answered && int(busyRefused.size()) + refused >= 2 && (refused == 0 || servedRefused))
        return busyPass();
    for (const Req* r : busyRefused) {
        std::vector<PointState*> points;
        for (int k = r->firstPoint; k <= r->lastPoint; ++k)
            points.push_back(&pointAt(k));
        holdBusy(ep, points, r->start, r->n);
    }

    // The points first..last (positions in active, side by side) in one request.
    auto readPoints = [&](int first, int last) {
        const PointState& a = pointAt(first);
        const PointState& z = pointAt(last);
        const Result rc = read(a.p.address, z.p.address + z.p.nRegisters - a.p.address);
        for (int k = first; k <= last; ++k) {
            if (rc == Answered)
                deliver(k, askedAt);
            else if (rc == Refused && first == last)
                alone[size_t(k)] = 1;
        }
        return rc;
    };

    // A refused request of several points is read again in parts until each of its points is
    // read or refused alone: across gaps, its runs without gaps first.
    std::vector<int> holdApart; // positions in active of points whose gaps are refused
    for (const Req& r : reqs) {
        if (ep.stopping.load())
            return true;
        if (r.result != Refused)
            continue;
        if (r.firstPoint == r.lastPoint) {
            alone[size_t(r.firstPoint)] = 1;
            continue;
        }
        std::vector<std::pair<int, int>> parts; // first and last position in active
        for (int k = r.firstPoint; k <= r.lastPoint; ++k) {
            const PointState& ps = pointAt(k);
            const bool joins = r.acrossGaps && k > r.firstPoint
                && ps.p.address == pointAt(k - 1).p.address + pointAt(k - 1).p.nRegisters;
            if (joins)
                parts.back().second = k;
            else
                parts.push_back({k, k});
        }
        bool pointRefused = false;
        // A part refused as busy waits its own pause; what the split taught is then incomplete.
        bool cut = false;
        auto holdPart = [&](int first, int last) {
            std::vector<PointState*> points;
            for (int k = first; k <= last; ++k)
                points.push_back(&pointAt(k));
            holdBusy(ep, points, pointAt(first).p.address,
                     pointAt(last).p.address + pointAt(last).p.nRegisters - pointAt(first).p.address);
            cut = true;
        };
        for (const auto& part : parts) {
            const Result rc = readPoints(part.first, part.second);
            if (rc == Failed)
                return false;
            if (rc == Busy)
                holdPart(part.first, part.second);
            if (rc == Answered || rc == Busy)
                continue;
            // A refused run of several points: each of them alone (a single point is refused).
            for (int k = part.first; part.first < part.second && k <= part.second; ++k) {
                const Result one = readPoints(k, k);
                if (one == Failed)
                    return false;
                if (one == Busy)
                    holdPart(k, k);
            }
            for (int k = part.first; k <= part.second; ++k)
                pointRefused = pointRefused || alone[size_t(k)];
        }
        if (r.acrossGaps && !pointRefused && !cut)
            for (int k = r.firstPoint; k <= r.lastPoint; ++k)
                holdApart.push_back(k);
    }

    // What this pass taught: gaps answered are read again, gaps refused held apart.
    const Clock::time_point now = Clock::now();
    for (const Req& r : reqs)
        if (r.acrossGaps && r.result == Answered)
            for (int k = r.firstPoint; k <= r.lastPoint; ++k)
                pointAt(k).gapHoldMs = 0;
    for (int k : holdApart) {
        PointState& ps = pointAt(k);
        ps.gapHoldMs = ps.gapHoldMs > 0 ? std::min(2 * ps.gapHoldMs, kGapHoldMaxMs) : kGapHoldFirstMs;
        ps.gapsFrom = now + std::chrono::milliseconds(ps.gapHoldMs);
    }
    finish(true);
    return true;
}

void ModbusConnector::Impl::run(Endpoint* epp)
{
    Endpoint& ep = *epp;
    ep.workerId.store(std::this_thread::get_id());
    pthread_setname_np(pthread_self(), "mivo-link");

    modbus_t* ctx = nullptr;
    int delayMs = reconnectMinMs.load();
    bool wait = false;
    Clock::time_point nextPass = Clock::now();

    while (!ep.stopping.load()) {
        if (!ctx) {
            if (wait) {
                std::unique_lock<std::mutex> lk(ep.m);
                ep.cv.wait_for(lk, std::chrono::milliseconds(delayMs),
                               [&] { return ep.stopping.load(); });
                if (ep.stopping.load())
                    break;
                delayMs = std::min(std::max(delayMs, 1) * 2,
                                   std::max(reconnectMaxMs.load(), reconnectMinMs.load()));
            }
            wait = true;
            ctx = connect(ep);
            if (!ctx) {
                failure(ep);
                linkDown(ep, !ep.stopping.load());
                continue;
            }
            nextPass = Clock::now();
            for (auto& ps : ep.points) {
                ps.known = false;
                // What refusals taught is forgotten; every period starts anew.
                ps.isolate = false;
                ps.refusedHoldMs = 0;
                ps.busyHoldMs = 0;
                ps.heldUntil = Clock::time_point();
                ps.served = false;
                ps.gapHoldMs = 0;
                ps.gapsFrom = Clock::time_point();
                ps.freshAt = nextPass;
            }
            ep.fullPass = true;
            ep.cycleBusy = true; // the cycle under way when the link was lost says nothing of its length
        }

        {
            // Until the pass, or something the schedule has waiting is due.
            std::unique_lock<std::mutex> lk(ep.m);
            const Clock::time_point until = std::min(nextPass, ep.schedule.wakeAt());
            ep.cv.wait_until(lk, until, [&] { return ep.stopping.load() || ep.wake; });
        }
        if (ep.stopping.load())
            break;

        const bool passDue = Clock::now() >= nextPass;
        bool ok = serveWaiting(ep, ctx, delayMs);
        if (ok && passDue) {
            const int errorsBefore = ep.errors.load();
            ok = doPass(ep, ctx, delayMs);
            // A whole pass without an error: the link is healthy, its errors are forgotten.
            if (ok && ep.errors.load() == errorsBefore)
                q->nErrors -= ep.errors.exchange(0);
            nextPass = Clock::now()
                + (ep.busy ? jittered(ep.busyWaitMs) : std::chrono::milliseconds(std::max(0, pollMs.load())));
            if (ok && !ep.stopping.load() && runPass)
                runPass();
        }
        if (!ok) {
            endBusy(ep, "the link is lost");
            closeContext(ep, ctx);
            linkDown(ep, !ep.stopping.load());
        }
    }
    endBusy(ep, "the link stops");

    // Deliver what was set before the stop while the link is healthy: once each.
    if (ctx && ep.state.load() == Up) {
        {
            std::lock_guard<std::mutex> lk(ep.m);
            ep.schedule.flush();
        }
        int unused = 0;
        serveWaiting(ep, ctx, unused);
    }
    closeContext(ep, ctx);
    linkDown(ep, false);
    {
        std::lock_guard<std::mutex> lk(ep.m);
        ep.finished = true;
    }
    ep.cv.notify_all();
}

// --- ModbusConnector --------------------------------------------------------------------

ModbusConnector::ModbusConnector() : d(new Impl(this))
{
    d->fallback = std::make_shared<Connection>(std::string(), 0);
    std::lock_guard<std::mutex> lk(g_linksMutex);
    g_links[this] = d->rates;
}

ModbusConnector::~ModbusConnector()
{
    stop();
    std::lock_guard<std::mutex> lk(g_linksMutex);
    g_links.erase(this);
}

void setPollRateFilter(ModbusConnector& link, PollRateFilter filter)
{
    if (const auto rates = ratesOf(link)) {
        std::lock_guard<std::mutex> lk(rates->m);
        rates->filter = std::move(filter);
    }
}

void setSlowPollInterval(ModbusConnector& link, int ms)
{
    if (const auto rates = ratesOf(link))
        rates->slowMs.store(std::max(1, ms));
}

int slowPollInterval(const ModbusConnector& link)
{
    const auto rates = ratesOf(link);
    return rates ? rates->slowMs.load() : 0;
}

void ModbusConnector::Impl::assign(const std::vector<Point>& points)
{
    std::unique_lock<std::shared_mutex> lk(mapMutex);
    endpoints.clear();
    byIndex.clear();

    std::map<std::pair<std::string, int>, Impl::Endpoint*> byKey;
    for (const Point& p : points) {
        if (p.index < 0 || p.nRegisters <= 0 || p.address < 0 || p.address + p.nRegisters > 65536
            || p.port <= 0 || p.port > 65535 || p.host.empty()) {
            std::fprintf(stderr, "ENGINE: link point %d ignored (host \"%s\", port %d, register %d, count %d)\n",
                         p.index, p.host.c_str(), p.port, p.address, p.nRegisters);
            continue;
        }
        if (byIndex.count(p.index)) {
            std::fprintf(stderr, "ENGINE: link point %d given twice; the first one is used\n", p.index);
            continue;
        }
        const auto key = std::make_pair(p.host, p.port);
        Impl::Endpoint*& ep = byKey[key];
        if (!ep) {
            endpoints.emplace_back(new Impl::Endpoint);
            ep = endpoints.back().get();
            ep->host = p.host;
            ep->port = p.port;
            auto& h = handles[key];
            if (!h)
                h = std::make_shared<Connection>(p.host, p.port);
            ep->conn = h;
        }
        Impl::PointState ps;
        ps.p = p;
        ep->points.push_back(std::move(ps));
        byIndex[p.index] = {ep, -1};
    }
    for (auto& ep : endpoints) {
        std::stable_sort(ep->points.begin(), ep->points.end(),
                         [](const Impl::PointState& a, const Impl::PointState& b) {
                             return a.p.address < b.p.address;
                         });
        int lo = 65536, hi = 0;
        for (size_t i = 0; i < ep->points.size(); ++i) {
            const Point& p = ep->points[i].p;
            byIndex[p.index].second = int(i);
            lo = std::min(lo, p.address);
            hi = std::max(hi, p.address + p.nRegisters);
        }
        ep->imageBase = lo;
        ep->image.assign(size_t(std::max(0, hi - lo)), 0);
    }
}

void ModbusConnector::setPoints(std::vector<Point> points)
{
    bool wasRunning;
    {
        std::lock_guard<std::mutex> life(d->lifeMutex);
        wasRunning = d->isRunning.load();
    }
    if (wasRunning)
        stop(); // restarted below on the new points
    {
        std::lock_guard<std::mutex> life(d->lifeMutex);
        d->assign(points);
    }
    if (wasRunning)
        start();
}

void ModbusConnector::setReadHandler(ReadHandler h)
{
    std::lock_guard<std::mutex> lk(d->cfgMutex);
    d->readHandler = std::move(h);
}

void ModbusConnector::setOnlineHandler(OnlineHandler h)
{
    std::lock_guard<std::mutex> lk(d->cfgMutex);
    d->onlineHandler = std::move(h);
}

void ModbusConnector::setPollFilter(PollFilter f)
{
    std::lock_guard<std::mutex> lk(d->cfgMutex);
    d->pollFilter = std::move(f);
}

void ModbusConnector::setPassHandler(PassHandler h)
{
    std::lock_guard<std::mutex> lk(d->cfgMutex);
    d->passHandler = std::move(h);
}

void ModbusConnector::setStaleHandler(StaleHandler h)
{
    std::lock_guard<std::mutex> lk(d->cfgMutex);
    d->staleHandler = std::move(h);
}

void ModbusConnector::setOwedHandler(OwedHandler h)
{
    std::lock_guard<std::mutex> lk(d->cfgMutex);
    d->owedHandler = std::move(h);
}

void ModbusConnector::setWriteHandler(WriteHandler h)
{
    std::lock_guard<std::mutex> lk(d->cfgMutex);
    d->writeHandler = std::move(h);
}

void ModbusConnector::setPollInterval(int ms)
{
    d->pollMs.store(std::max(0, ms));
}

void ModbusConnector::setReconnectDelay(int minMs, int maxMs)
{
    minMs = std::max(1, minMs);
    d->reconnectMinMs.store(minMs);
    d->reconnectMaxMs.store(std::max(minMs, maxMs));
}

void ModbusConnector::setResponseTimeout(int ms)
{
    d->responseMs.store(std::max(1, ms));
}

int ModbusConnector::responseTimeout() const
{
    return d->responseMs.load();
}

void ModbusConnector::setUnitId(int unitId)
{
    d->unitId.store(unitId);
}

void ModbusConnector::start()
{
    std::lock_guard<std::mutex> life(d->lifeMutex);
    if (d->isRunning.load())
        return;
    {
        std::lock_guard<std::mutex> lk(d->cfgMutex);
        d->runRead = d->readHandler;
        d->runOnline = d->onlineHandler;
        d->runFilter = d->pollFilter;
        std::lock_guard<std::mutex> rl(d->rates->m);
        d->runRate = d->rates->filter;
        d->runPass = d->passHandler;
        d->runStale = d->staleHandler;
        d->runOwed = d->owedHandler;
        d->runWrite = d->writeHandler;
    }
    {
        std::lock_guard<std::mutex> lk(d->onlineMutex);
        d->lastOverall = false;
    }
    std::shared_lock<std::shared_mutex> lk(d->mapMutex);
    for (auto& ep : d->endpoints) {
        ep->stopping.store(false);
        {
            std::lock_guard<std::mutex> el(ep->m);
            ep->state.store(Starting);
            ep->finished = false;
            // A write refused for a moment goes again after about a poll interval at first.
            LinkSchedule::Timing timing;
            timing.refusedFirstMs = std::min(100, std::max(10, d->pollMs.load()));
            ep->schedule.resume(timing);
        }
        ep->fullPass = true;
        ep->slowPos = 0;
        for (auto& ps : ep->points)
            ps.known = false;
        ep->thread = std::thread(&Impl::run, d.get(), ep.get());
    }
    d->isRunning.store(true);
}

void ModbusConnector::stop()
{
    std::lock_guard<std::mutex> life(d->lifeMutex);
    if (!d->isRunning.load())
        return;
    std::shared_lock<std::shared_mutex> lk(d->mapMutex);
    for (auto& ep : d->endpoints) {
        {
            std::lock_guard<std::mutex> el(ep->m);
            ep->stopping.store(true);
        }
        ep->cv.notify_all();
    }
    // A worker normally leaves at once (after delivering pending writes); one stuck in a
    // request to a controller that does not answer gets its socket cut.
    const auto grace = Clock::now() + std::chrono::milliseconds(kStopGraceMs);
    for (auto& ep : d->endpoints) {
        if (!ep->thread.joinable() || ep->thread.get_id() == std::this_thread::get_id())
            continue;
        bool finished;
        {
            std::unique_lock<std::mutex> el(ep->m);
            finished = ep->cv.wait_until(el, grace, [&] { return ep->finished; });
        }
        if (!finished) {
            std::lock_guard<std::mutex> sl(ep->sockMutex);
            if (ep->sock >= 0)
                ::shutdown(ep->sock, SHUT_RDWR);
        }
    }
    for (auto& ep : d->endpoints) {
        if (!ep->thread.joinable())
            continue;
        if (ep->thread.get_id() == std::this_thread::get_id()) {
            std::fprintf(stderr, "ENGINE: link stopped from its own handler\n");
            ep->thread.detach();
        } else {
            ep->thread.join();
        }
    }
    d->isRunning.store(false);
}

bool ModbusConnector::running() const
{
    return d->isRunning.load();
}

void ModbusConnector::write(int index, std::vector<uint16_t> regs, uint64_t ticket, int retryMs)
{
    write({WritePart{index, std::move(regs), ticket}}, retryMs);
}

void ModbusConnector::write(const std::vector<WritePart>& given, int retryMs)
{
    std::shared_lock<std::shared_mutex> lk(d->mapMutex);
    // Writes made as one have no order among them: those of one endpoint in register order,
    // so that points side by side follow each other.
    std::vector<WritePart> parts = given;
    auto placeOf = [&](const WritePart& w) {
        const auto it = d->byIndex.find(w.index);
        return it == d->byIndex.end() ? std::make_pair(static_cast<Impl::Endpoint*>(nullptr), -1) : it->second;
    };
    if (parts.size() > 1)
        std::stable_sort(parts.begin(), parts.end(),
                         [&](const WritePart& a, const WritePart& b) { return placeOf(a) < placeOf(b); });
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(std::max(0, retryMs));
    struct Told {
        int index;
        Impl::Fate fate;
        const Impl::Endpoint* ep;
    };
    std::vector<Told> fates;
    std::vector<Impl::Endpoint*> woken;
    // The writes of one endpoint that follow each other are handed over under one lock, so that
    // they stay side by side in its queue.
    size_t k = 0;
    while (k < parts.size()) {
        const auto it = d->byIndex.find(parts[k].index);
        if (it == d->byIndex.end()) {
            ++k;
            continue;
        }
        Impl::Endpoint* ep = it->second.first;
        std::lock_guard<std::mutex> el(ep->m);
        int prevPos = -1;
        int joinedRegs = 0;
        for (; k < parts.size(); ++k) {
            const auto at = d->byIndex.find(parts[k].index);
            if (at == d->byIndex.end() || at->second.first != ep)
                break;
            const int pos = at->second.second;
            std::vector<Impl::Fate> told;
            if (ep->state.load() == Down) {
                d->countErrors(*ep, 1);
                told.push_back({pos, parts[k].ticket, WriteFate::Lost, 0});
            } else {
                const Point& p = ep->points[size_t(pos)].p;
                std::vector<uint16_t> regs = parts[k].regs;
                regs.resize(size_t(p.nRegisters), 0); // never spill into the next registers
                const bool sideBySide = prevPos >= 0
                    && ep->points[size_t(prevPos)].p.address + ep->points[size_t(prevPos)].p.nRegisters == p.address
                    && joinedRegs + p.nRegisters <= kMaxWrite;
                joinedRegs = (sideBySide ? joinedRegs : 0) + p.nRegisters;
                ep->schedule.write(pos, std::move(regs), parts[k].ticket, deadline, told, sideBySide ? prevPos : -1);
                prevPos = pos;
                ep->wake = true;
            }
            for (const Impl::Fate& f : told)
                fates.push_back({ep->points[size_t(f.pos)].p.index, f, ep});
        }
        woken.push_back(ep);
    }
    for (Impl::Endpoint* ep : woken)
        ep->cv.notify_all();
    for (const Told& f : fates)
        if (d->runWrite && !f.ep->stopping.load())
            d->runWrite(f.index, f.fate.ticket, f.fate.fate, f.fate.exception);
}

void ModbusConnector::owe(int index, std::vector<uint16_t> regs)
{
    std::shared_lock<std::shared_mutex> lk(d->mapMutex);
    const auto it = d->byIndex.find(index);
    if (it == d->byIndex.end())
        return;
    Impl::Endpoint* ep = it->second.first;
    std::vector<Impl::Fate> fates;
    {
        std::lock_guard<std::mutex> el(ep->m);
        ep->schedule.owe(it->second.second, std::move(regs), Clock::now(), fates);
        ep->wake = true;
    }
    ep->cv.notify_all();
    if (d->runWrite && !ep->stopping.load())
        for (const Impl::Fate& f : fates)
            d->runWrite(index, f.ticket, f.fate, f.exception);
}

bool ModbusConnector::owes(int index) const
{
    return d->askSchedule(index, false, [](const LinkSchedule& s, int pos) { return s.owes(pos); });
}

int ModbusConnector::owedCount() const
{
    std::shared_lock<std::shared_mutex> lk(d->mapMutex);
    int n = 0;
    for (const auto& ep : d->endpoints) {
        std::lock_guard<std::mutex> el(ep->m);
        n += ep->schedule.owedCount();
    }
    return n;
}

bool ModbusConnector::owedTaken(int index) const
{
    return d->askSchedule(index, true, [](const LinkSchedule& s, int pos) { return s.owedTaken(pos); });
}

std::string ModbusConnector::owedRefusal(int index) const
{
    return d->askSchedule(index, std::string(),
                          [](const LinkSchedule& s, int pos) { return s.owedRefusal(pos); });
}

bool ModbusConnector::fetchNow(int index, std::vector<uint16_t>& regs, int timeoutMs)
{
    std::shared_ptr<FetchRequest> req;
    std::atomic<bool>* stalledFlag = nullptr;
    {
        std::shared_lock<std::shared_mutex> lk(d->mapMutex);
        const auto it = d->byIndex.find(index);
        if (it == d->byIndex.end() || !d->isRunning.load())
            return false;
        Impl::Endpoint* ep = it->second.first;
        if (ep->workerId.load() == std::this_thread::get_id())
            return false; // asked from a handler: the worker cannot wait for itself
        {
            std::lock_guard<std::mutex> el(ep->m);
            if (ep->state.load() != Up || ep->stopping.load() || ep->fetchStalled.load() || ep->busyNow.load())
                return false;
            req = std::make_shared<FetchRequest>(it->second.second);
            stalledFlag = &ep->fetchStalled;
            ep->schedule.fetch(it->second.second, req);
            ep->wake = true;
        }
        ep->cv.notify_all();
    }
    std::unique_lock<std::mutex> rl(req->m);
    if (!req->cv.wait_for(rl, std::chrono::milliseconds(std::max(0, timeoutMs)),
                          [&] { return req->done; })) {
        req->abandoned = true; // under the lock: the worker then reports the value itself
        if (stalledFlag)
            stalledFlag->store(true);
        return false;
    }
    if (!req->ok)
        return false;
    regs = req->regs;
    return true;
}

std::shared_ptr<ModbusConnector::Connection> ModbusConnector::connection(int index) const
{
    std::shared_lock<std::shared_mutex> lk(d->mapMutex);
    const auto it = d->byIndex.find(index);
    if (it != d->byIndex.end())
        return it->second.first->conn;
    if (!d->endpoints.empty())
        return d->endpoints.front()->conn;
    return d->fallback;
}

bool ModbusConnector::getOnlineStatus(int& a, int& b) const
{
    return d->overall(a, b);
}

} // namespace Mivo
