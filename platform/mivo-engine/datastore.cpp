/*
 * Holds the current values of the configured variables in memory and keeps them in step with a
 * controller over Modbus. A write goes into m_values or m_cbytes under m_mutex, then through
 * forwardToController() to the connector in the notifier's thread; writeFate() later settles its
 * ticket and, if the controller did not take it, shows the last reported value again. Reads arrive
 * through queued handlers in valueFromController(), unless m_writeGen tells of a newer local
 * write. The link does nothing before start(). Transforms, limits, dirty flags, access level and
 * recipe files work on the same stored values.
 */
#include "datastore.h"
#include "fileoutput.h"

#include "dbconfig.h"
#include "dbconfigparser.h"
#include "displayunit.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>
#include <QThread>
#include <QTimer>

#include "pollrates.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <shared_mutex>
#include <unordered_map>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace Mivo {

namespace {

// What makes the store's link read a variable at the fast rate (pollrates.h), kept beside
// each store.
struct StoreNeeds {
    // Both arrays get one element per variable and keep that size, so an index checked against n
    // stays good in whatever thread uses it. The elements are set one by one here, before the
    // object is put in g_needs and others can reach it.
    explicit StoreNeeds(std::size_t count)
        : n(count), watch(new std::atomic<int>[count]), lastRead(new std::atomic<uint32_t>[count])
    {
        for (std::size_t i = 0; i < n; ++i) {
            watch[i] = 0;
            lastRead[i] = 0;
        }
    }
    // Milliseconds since the store was made, plus 1 (0 stands for "never"). The coarse clock
    // (a few ms) is ample for a window of seconds, and cheap: the link asks it for every
    // point in every pass.
    static int64_t coarseMs()
    {
        timespec ts{};
        clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
        return int64_t(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
    }
    uint32_t now() const { return static_cast<uint32_t>(coarseMs() - born) + 1; }

    const std::size_t n;
    // Raised by watchVariable() and lowered by unwatchVariable(). While a count is above zero,
    // rateOf() answers Fast for that variable unless its block has it skipped.
    std::unique_ptr<std::atomic<int>[]> watch;        // need counts
    std::unique_ptr<std::atomic<uint32_t>[]> lastRead; // last read of the GUI thread's code
    // How long a variable stays at the fast rate after a read by the GUI thread's code: 3000 ms
    // unless setReadWindow() changes it. Atomic, since the link's filter reads it while another
    // thread may set it.
    std::atomic<int> windowMs{3000};
    const int64_t born = coarseMs();
};

// Guards the map, not the StoreNeeds objects in it, whose counters are atomics. Lookups share the
// lock; the constructor and destructor of DataStore take it exclusively to add and remove their
// entry.
std::shared_mutex g_needsMutex;
std::unordered_map<const DataStore*, std::shared_ptr<StoreNeeds>> g_needs;
// Above zero, reads made by this thread leave no stamp in lastRead. It is a count and not a flag
// so that QuietReads objects can nest: the end of the inner one takes it from 2 to 1 and the reads
// stay quiet.
thread_local int t_quietReads = 0;

// Returns a counted pointer, copied under the lock, so the counters stay alive for the caller even
// if the store is destroyed and its entry erased meanwhile. Null for a store without an entry;
// callers must check.
std::shared_ptr<StoreNeeds> needsOf(const DataStore* store)
{
    std::shared_lock<std::shared_mutex> lk(g_needsMutex);
    const auto it = g_needs.find(store);
    return it == g_needs.end() ? nullptr : it->second;
}

// Decides in a fixed order: the block first, then the watch count, then the time of the last read.
// It takes no lock, because the link's filter runs it for each point in each pass; i must be a
// valid index.
PollRate rateOf(const VariableBlock* block, int blockPos, const StoreNeeds& needs, std::size_t i)
{
    // The block's word comes first: a position it does not refresh is skipped even when someone
    // watches the variable, and a block with a refresh of its own is read fast even when nobody
    // does.
    if (block) {
        if (!block->refreshes(blockPos))
            return PollRate::Skip;
        if (block->refresh() > 0)
            return PollRate::Fast;
    }
    if (needs.watch[i].load(std::memory_order_relaxed) > 0)
        return PollRate::Fast;
    const uint32_t last = needs.lastRead[i].load(std::memory_order_relaxed);
    if (last != 0) {
        const uint32_t now = needs.now();
        // The first test also keeps the unsigned subtraction from wrapping when both stamps are
        // equal or last is ahead. With a window of 3000, a read stamped 1000 counts as recent up
        // to stamp 4000 and not at 4001.
        if (last >= now || now - last <= static_cast<uint32_t>(needs.windowMs.load()))
            return PollRate::Fast;
    }
    return PollRate::Slow;
}

// Declared ahead of its use by the getters. The definition stands with the poll rate functions in
// another unnamed namespace block, which within one source file is the same namespace.
void noteRead(const DataStore* store, int index);

} // namespace

namespace {

// The line is put together first and written with a single fputs, so that lines logged by several
// threads do not run into each other.
void logLine(const std::string& text)
{
    const std::string line = "ENGINE: " + text + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

// Multiplies step by step, which is exact for the small powers used for decimals: 2 gives 100.
// Zero or a negative n gives 1.
double pow10i(int n)
{
    double p = 1.0;
    for (int i = 0; i < n; ++i)
        p *= 10.0;
    return p;
}

// The 32 bits that encodeRegisters() splits into registers. A float is copied bit by bit, not
// converted: 1.0f gives 0x3F800000. A string has no such form and gives 0.
uint32_t valueBits(const VariableValue& v)
{
    switch (v.kind) {
    case PLC_BOOL:
        return v.b ? 1u : 0u;
    case PLC_REAL: {
        uint32_t bits = 0;
        std::memcpy(&bits, &v.f, sizeof bits);
        return bits;
    }
    case PLC_STRING:
        return 0u;
    default:
        return v.u32;
    }
}

// Recipe and text escaping: \\ \" \n \r \t and \xHH for other control bytes.
std::string escapeText(const std::string& s)
{
    std::string out = "\"";
    for (unsigned char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // The loop variable is unsigned, so bytes of a UTF-8 sequence (0x80 and above) are not
            // taken for control bytes and pass unchanged. Byte 0x07 becomes \x07; the two digits
            // are fixed, because unescapeText() reads exactly two.
            if (c < 0x20 || c == 0x7F) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\x%02X", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

// The inverse of escapeText(), and strict: missing outer quotes, a bare quote inside, an unknown
// escape or one cut short gives false. On false, out may already hold the part read so far, so a
// caller must not use it.
bool unescapeText(const std::string& quoted, std::string& out)
{
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
        return false;
    const std::string s = quoted.substr(1, quoted.size() - 2);
    out.clear();
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"')
            return false;
        if (c != '\\') {
            out += c;
            continue;
        }
        // A backslash as the last character has nothing to escape. This also refuses a text whose
        // closing quote was itself escaped, such as "abc\" with its final quote taken off.
        if (++i >= s.size())
            return false;
        switch (s[i]) {
        case '\\': out += '\\'; break;
        case '"': out += '"'; break;
        case 'n': out += '\n'; break;
        case 'r': out += '\r'; break;
        case 't': out += '\t'; break;
        case 'x': {
            // At this point i stands on the x and both digits must lie inside s. For \x1F ending
            // the text, i + 2 is the index of the F, the last valid one.
            if (i + 2 >= s.size())
                return false;
            const std::string hex = s.substr(i + 1, 2);
            if (hex.size() != 2 || !std::isxdigit(static_cast<unsigned char>(hex[0]))
                || !std::isxdigit(static_cast<unsigned char>(hex[1])))
                return false;
            out += static_cast<char>(std::strtol(hex.c_str(), nullptr, 16));
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

// The bytes up to the first NUL.
std::string untilNul(const std::string& s)
{
    const std::size_t z = s.find('\0');
    return z == std::string::npos ? s : s.substr(0, z);
}

} // namespace

// ---- loading and ending ----------------------------------------------------------------

std::shared_ptr<DataStore> DataStore::load(const std::string& path)
{
    // Made with make_shared, since start() and the write paths call weak_from_this(), which yields
    // a usable pointer only for a store owned by a shared_ptr.
    return std::make_shared<DataStore>(Key{}, DbConfigParser::parseFile(path));
}

std::shared_ptr<DataStore> DataStore::fromText(const std::string& text, const std::string& fileName)
{
    return std::make_shared<DataStore>(Key{}, DbConfigParser::parseText(text, fileName));
}

// Takes over the parsed configuration and sets up the vectors that run parallel to m_descrs, all
// indexed by the variable's index. No thread is started and nothing is sent: the connector is told
// its points here, but it runs only from start().
DataStore::DataStore(Key, DbConfig&& config)
    : m_sourceFile(config.fileName)
    , m_userManager(this)
    , m_noLink(std::make_shared<ModbusConnector::Connection>(std::string(), -1))
    , m_notifier(new StoreNotifier)
{
    // Notifications, transforms and forwarding belong to the GUI thread.
    QCoreApplication* app = QCoreApplication::instance();
    // A QObject runs its queued calls in the thread it belongs to. A store loaded by a worker
    // thread must therefore hand its notifier to the application's thread, or the link's reports
    // would be queued to the worker instead.
    if (app && app->thread() != QThread::currentThread())
        m_notifier->moveToThread(app->thread());
    m_descrs = std::move(config.variables);
    m_blocks = std::move(config.blocks);
    const std::size_t n = m_descrs.size();
    m_values.reserve(n);
    m_cbytes.resize(n);
    m_dirty.assign(n, 0);
    m_fromController.assign(n, 0);
    m_controllerRegs.assign(n, std::vector<uint16_t>());
    m_stale.assign(n, 0);
    m_blockPos.assign(n, -1);
    {
        // Registered before the constructor ends, so that reads and watches work on a store that
        // was never started.
        auto needs = std::make_shared<StoreNeeds>(n);
        std::unique_lock<std::shared_mutex> lk(g_needsMutex);
        g_needs[this] = std::move(needs);
    }
    int unitId = -1;
    for (std::size_t i = 0; i < n; ++i) {
        const VariableDescr& d = *m_descrs[i];
        m_values.emplace_back(d.defaultValue);
        // If a name occurred twice, the later index would win here, while both variables would
        // still be reachable by index.
        m_byName[d.name] = static_cast<int>(i);
        if (d.isCString()) {
            std::string bytes = i < config.cstringDefaults.size() ? config.cstringDefaults[i] : std::string();
            // m_cbytes holds exactly cStringLength() bytes for a C string: a shorter default is
            // filled with NULs, a longer one cut. getCString() and the comparisons with register
            // data count on that fixed length.
            bytes.resize(static_cast<std::size_t>(d.cStringLength()), '\0');
            m_cbytes[i] = bytes;
        }
        if (d.isRemote()) {
            ModbusConnector::Point p;
            p.index = d.index;
            p.host = d.remoteInfo.host;
            p.port = d.remoteInfo.portNumber;
            p.address = d.remoteInfo.registerAddress;
            p.nRegisters = d.remoteInfo.nRegisters;
            m_points.push_back(p);
            // One unit id serves the whole link: the first remote variable with an id of 0 or more
            // decides, and ids of later ones are not looked at.
            if (unitId < 0)
                unitId = d.remoteInfo.unitId;
        }
    }
    // The position within its block, which refreshes() asks for, is worked out once here; -1 stays
    // for variables outside a block. The link's filter can then look it up instead of searching
    // the block's list.
    for (const auto& kv : m_blocks) {
        const auto& list = kv.second->getVariableDescriptions();
        for (std::size_t pos = 0; pos < list.size(); ++pos)
            m_blockPos[static_cast<std::size_t>(list[pos]->index)] = static_cast<int>(pos);
    }
    if (!m_points.empty()) {
        m_connector.setPoints(m_points);
        if (unitId >= 0)
            m_connector.setUnitId(unitId);
    }
}

DataStore::~DataStore()
{
    // Comes first, because the read handler and the poll filter hold a bare this and use members
    // that are about to go.
    m_connector.stop();
    {
        std::unique_lock<std::shared_mutex> lk(g_needsMutex);
        g_needs.erase(this);
    }
    // Blocks and descriptors hold each other: break the cycle.
    for (auto& kv : m_blocks)
        kv.second->clear();
    // With an application the notifier is deleted by its own thread's event loop, which may be at
    // work on one of its events just now. Without an application no loop would carry out
    // deleteLater(), so it is deleted directly.
    if (QCoreApplication::instance())
        m_notifier->deleteLater();
    else
        delete m_notifier;
}

// Binds the transforms, installs the connector's handlers and starts the link. Calls after the
// first do nothing, nor does a call after shutdown(). The handlers queue their work to the
// notifier's thread and hold the store weakly, so that a report still queued when the store goes
// away is dropped.
void DataStore::start()
{
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        if (m_started || m_shutDown)
            return;
        m_started = true;
        bindTransforms(std::string(), true);
    }
    // A store without remote variables ends here: it counts as started, but m_writeGen stays null,
    // which is why the write paths test it before use.
    if (m_points.empty())
        return;
    const std::weak_ptr<DataStore> weak = weak_from_this();
    StoreNotifier* notifier = m_notifier;
    const std::size_t n = m_descrs.size();
    // Two counters per variable keep an old read from overwriting a newer write. m_writeGen goes
    // up with a write; m_genAtPoll holds its value from when the link asked about the variable.
    // Example: asked at 4, written meanwhile (5), the report carries 4 and is dropped.
    m_writeGen.reset(new std::atomic<uint32_t>[n]);
    m_genAtPoll.reset(new std::atomic<uint32_t>[n]);
    for (std::size_t i = 0; i < n; ++i) {
        m_writeGen[i] = 0;
        m_genAtPoll[i] = 0;
    }
    // The generation is picked up in the handler, before the next pass can change m_genAtPoll, and
    // travels with the registers. It is compared in the notifier's thread, so a write made while
    // the report sat in the queue also counts.
    m_connector.setReadHandler([this, weak, notifier](int index, const std::vector<uint16_t>& regs) {
        const uint32_t gen = m_genAtPoll[static_cast<std::size_t>(index)].load();
        QMetaObject::invokeMethod(
            notifier,
            [weak, index, regs, gen] {
                const auto store = weak.lock();
                if (store && store->m_writeGen[static_cast<std::size_t>(index)].load() == gen)
                    store->valueFromController(index, regs);
            },
            Qt::QueuedConnection);
    });
    m_connector.setOnlineHandler([notifier](bool online) { notifier->notifyOnlineChanged(online); });
    m_connector.setOwedHandler([weak, notifier](int index) {
        QMetaObject::invokeMethod(
            notifier,
            [weak, index] {
                if (const auto store = weak.lock())
                    store->takeBackHeld(index);
            },
            Qt::QueuedConnection);
    });
    m_connector.setWriteHandler([weak, notifier](int index, uint64_t id, ModbusConnector::WriteFate fate,
                                                 int exception) {
        // Translates the connector's fate into the ticket's, one to one. It starts as Lost so that
        // f has a defined value on any path through the switch.
        WriteTicket::Fate f = WriteTicket::Fate::Lost;
        switch (fate) {
        case ModbusConnector::WriteFate::Taken: f = WriteTicket::Fate::Taken; break;
        case ModbusConnector::WriteFate::Refused: f = WriteTicket::Fate::Refused; break;
        case ModbusConnector::WriteFate::Busy: f = WriteTicket::Fate::Busy; break;
        case ModbusConnector::WriteFate::Lost: f = WriteTicket::Fate::Lost; break;
        case ModbusConnector::WriteFate::Replaced: f = WriteTicket::Fate::Replaced; break;
        case ModbusConnector::WriteFate::Changed: f = WriteTicket::Fate::Changed; break;
        }
        QMetaObject::invokeMethod(
            notifier,
            [weak, index, id, f, exception] {
                if (const auto store = weak.lock())
                    store->writeFate(index, id, f, exception);
            },
            Qt::QueuedConnection);
    });
    m_connector.setStaleHandler([weak, notifier](int index, ModbusConnector::Staleness now) {
        QMetaObject::invokeMethod(
            notifier,
            [weak, index, now] {
                if (const auto store = weak.lock())
                    store->staleFromController(index, now);
            },
            Qt::QueuedConnection);
    });
    const std::shared_ptr<StoreNeeds> needs = needsOf(this);
    // The link asks for every point in every pass: the blocks side by side, so that the
    // answer needs no visit to each variable's description.
    auto blocks = std::make_shared<std::vector<const VariableBlock*>>(n, nullptr);
    for (std::size_t i = 0; i < n; ++i)
        (*blocks)[i] = m_descrs[i]->block.get();
    // The connector asks this before it reads a point. The needs and the block list are held by
    // shared pointers of the lambda's own; the block pointers inside are bare and rely on the
    // store keeping its descriptors, so the link must be stopped before those go.
    setPollRateFilter(m_connector, [this, needs, blocks](int index) {
        if (index < 0 || static_cast<std::size_t>(index) >= blocks->size())
            return PollRate::Skip;
        const std::size_t i = static_cast<std::size_t>(index);
        const PollRate rate = rateOf((*blocks)[i], m_blockPos[i], *needs, i);
        // Noting the generation here, before the read goes out, is what makes the comparison
        // sound: a write that comes after this line raises m_writeGen and so outdates the answer.
        // A skipped variable is not read and needs no note.
        if (rate != PollRate::Skip) {
            // Asked for every point in every pass: stored only when it changed.
            const uint32_t gen = m_writeGen[i].load();
            if (m_genAtPoll[i].load(std::memory_order_relaxed) != gen)
                m_genAtPoll[i] = gen;
        }
        return rate;
    });
    // Last, so that the handlers and the filter are in place before the link can call them.
    m_connector.start();
}

// ---- poll rates (pollrates.h) -----------------------------------------------------------

QuietReads::QuietReads()
{
    // Counts for the calling thread alone, so the object must be destroyed in the thread that made
    // it.
    ++t_quietReads;
}

QuietReads::~QuietReads()
{
    --t_quietReads;
}

// Each call must be matched by unwatchVariable(), since several watchers of one variable add up
// and the fast rate ends when the count is back at zero. An invalid index is ignored.
void watchVariable(DataStore& store, int index)
{
    const auto needs = needsOf(&store);
    if (needs && index >= 0 && static_cast<std::size_t>(index) < needs->n)
        ++needs->watch[static_cast<std::size_t>(index)];
}

void unwatchVariable(DataStore& store, int index)
{
    const auto needs = needsOf(&store);
    if (!needs || index < 0 || static_cast<std::size_t>(index) >= needs->n)
        return;
    std::atomic<int>& c = needs->watch[static_cast<std::size_t>(index)];
    int now = c.load();
    // Lowers the count by one but not below zero, even when several threads do so at once: a
    // failed exchange reloads now, and the loop ends as soon as it finds 0. A plain decrement
    // could leave -1, and the next watch would then count for nothing.
    while (now > 0 && !c.compare_exchange_weak(now, now - 1)) {
    }
}

int watchCount(const DataStore& store, int index)
{
    const auto needs = needsOf(&store);
    if (!needs || index < 0 || static_cast<std::size_t>(index) >= needs->n)
        return 0;
    return needs->watch[static_cast<std::size_t>(index)].load();
}

// Answers what the link's filter would answer, but from outside the link: the position in the
// block is searched here, and no write generation is noted. Unknown and local variables give Skip.
PollRate pollRate(const DataStore& store, int index)
{
    const auto needs = needsOf(&store);
    const auto d = store.getDescriptionPtr(index);
    if (!needs || !d || !d->isRemote())
        return PollRate::Skip;
    int pos = -1;
    if (d->block) {
        const auto& list = d->block->getVariableDescriptions();
        for (std::size_t k = 0; k < list.size(); ++k)
            if (list[k]->index == index)
                pos = static_cast<int>(k);
    }
    return rateOf(d->block.get(), pos, *needs, static_cast<std::size_t>(index));
}

void setReadWindow(DataStore& store, int ms)
{
    // A negative time counts as 0, which would otherwise become a huge window when rateOf() casts
    // it to unsigned.
    if (const auto needs = needsOf(&store))
        needs->windowMs.store(std::max(0, ms));
}

void setSlowPollInterval(DataStore& store, int ms)
{
    // Held between 1 and 2000 ms: 0 becomes 1 and 5000 becomes 2000. The call goes to the overload
    // that takes the connector.
    setSlowPollInterval(store.connector(), std::min(2000, std::max(1, ms)));
}

namespace {
void noteRead(const DataStore* store, int index)
{
    // Only the GUI thread's own code counts: not the widget library, not other threads.
    if (t_quietReads > 0 || QThread::currentThread() != store->notifier()->thread())
        return;
    if (const auto needs = needsOf(store))
        needs->lastRead[static_cast<std::size_t>(index)].store(needs->now(), std::memory_order_relaxed);
}
} // namespace

bool DataStore::isStarted() const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    return m_started;
}

void DataStore::shutdown()
{
    {
        // The flag is set first and the lock let go before the connector is stopped. From then on
        // linkActive() is false, so a write that comes in meanwhile is settled as Lost instead of
        // being handed to a stopping link.
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        if (m_shutDown)
            return;
        m_shutDown = true;
    }
    m_connector.stop();
    // Without this, tickets whose writes the stopped connector will not report on would stay open
    // for whoever waits on them.
    dropPendingWrites();
}

bool DataStore::isShutDown() const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    return m_shutDown;
}

// Ends the link but leaves the store in use: values can still be read and set, and isShutDown()
// stays false. Remote writes made afterwards change the stored value and get a ticket settled as
// Lost.
void DataStore::stopUpdateObserver()
{
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        m_linkStopped = true;
    }
    m_connector.stop();
    dropPendingWrites();
}

void DataStore::stopRemoteUpdate()
{
    stopUpdateObserver();
}

// True while a write can be handed to the connector: started, neither shut down nor stopped, and
// with at least one remote variable. It does not tell whether the controller is reachable. The
// answer can be outdated by the time it is used, so forwardInGuiThread() asks again.
bool DataStore::linkActive() const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    return m_started && !m_shutDown && !m_linkStopped && !m_points.empty();
}

void DataStore::redisplayAll()
{
    m_notifier->notifyRedisplayAll();
}

// ---- descriptors -----------------------------------------------------------------------

void DataStore::logUnknown(const std::string& what) const
{
    {
        // Each text is logged once per store, so a page asking for a missing name in every redraw
        // does not flood the log. A mutex of its own guards the set, which lets callers log
        // whether or not they hold m_mutex.
        std::lock_guard<std::mutex> lk(m_logMutex);
        if (!m_loggedUnknown.insert(what).second)
            return;
    }
    logLine("unknown variable " + what);
}

bool DataStore::validIndex(int index) const
{
    return index >= 0 && static_cast<std::size_t>(index) < m_descrs.size();
}

// The logging lookup behind the access by name. indexOf() does the same in silence, for callers to
// whom a missing name is no error.
int DataStore::resolveIndex(const std::string& name) const
{
    const auto it = m_byName.find(name);
    if (it == m_byName.end()) {
        logUnknown(name);
        return -1;
    }
    return it->second;
}

// The throwing check, used where a reference is returned and there is no neutral value to give
// back. The value getters log and return an empty value instead.
void DataStore::checkVariable(int index) const
{
    if (!validIndex(index)) {
        const std::string what = "index " + std::to_string(index);
        logUnknown(what);
        throw std::out_of_range("ENGINE: unknown variable " + what);
    }
}

void DataStore::checkVariable(const std::string& name) const
{
    if (m_byName.find(name) == m_byName.end()) {
        logUnknown(name);
        throw std::out_of_range("ENGINE: unknown variable " + name);
    }
}

// Returns a reference into the store without keeping a lock. Fields that change at run time, such
// as the transforms, can change under the caller; getDescriptionCopy() gives a copy made under the
// lock.
VariableDescr& DataStore::getDescription(int index)
{
    checkVariable(index);
    return *m_descrs[static_cast<std::size_t>(index)];
}

VariableDescr& DataStore::getDescription(const std::string& name)
{
    checkVariable(name);
    return *m_descrs[static_cast<std::size_t>(m_byName.at(name))];
}

const VariableDescr& DataStore::getDescription(int index) const
{
    checkVariable(index);
    return *m_descrs[static_cast<std::size_t>(index)];
}

const VariableDescr& DataStore::getDescription(const std::string& name) const
{
    checkVariable(name);
    return *m_descrs[static_cast<std::size_t>(m_byName.at(name))];
}

VariableDescr DataStore::getDescriptionCopy(int index) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    return getDescription(index);
}

VariableDescr DataStore::getDescriptionCopy(const std::string& name) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    return getDescription(name);
}

std::shared_ptr<VariableDescr> DataStore::getDescriptionPtr(const std::string& name) const
{
    const auto it = m_byName.find(name);
    return it == m_byName.end() ? std::shared_ptr<VariableDescr>()
                                : m_descrs[static_cast<std::size_t>(it->second)];
}

std::shared_ptr<VariableDescr> DataStore::getDescriptionPtr(int index) const
{
    return validIndex(index) ? m_descrs[static_cast<std::size_t>(index)] : std::shared_ptr<VariableDescr>();
}

std::vector<VariableDescr> DataStore::getDescriptions() const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    std::vector<VariableDescr> out;
    out.reserve(m_descrs.size());
    for (const auto& d : m_descrs)
        out.push_back(*d);
    return out;
}

unsigned DataStore::getNVariables() const
{
    return static_cast<unsigned>(m_descrs.size());
}

bool DataStore::hasVariable(const std::string& name) const
{
    return m_byName.find(name) != m_byName.end();
}

int DataStore::indexOf(const std::string& name) const
{
    const auto it = m_byName.find(name);
    return it == m_byName.end() ? -1 : it->second;
}

std::vector<std::shared_ptr<VariableBlock>> DataStore::blocks() const
{
    std::vector<std::shared_ptr<VariableBlock>> out;
    for (const auto& kv : m_blocks)
        out.push_back(kv.second);
    return out;
}

std::shared_ptr<VariableBlock> DataStore::getBlock(int number) const
{
    const auto it = m_blocks.find(number);
    return it == m_blocks.end() ? std::shared_ptr<VariableBlock>() : it->second;
}

// ---- reads -----------------------------------------------------------------------------

VariableValue DataStore::getValue(int index) const
{
    // An unknown index is logged and gives a default-made value, so a caller that must tell the
    // two apart has to check the index itself. A good read is stamped by noteRead(), which keeps
    // the variable at the fast rate for the read window.
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    if (!validIndex(index)) {
        logUnknown("index " + std::to_string(index));
        return VariableValue();
    }
    noteRead(this, index);
    return m_values[static_cast<std::size_t>(index)];
}

std::vector<VariableValue> DataStore::getValues(const std::vector<int>& indices) const
{
    // Held over the whole loop, so the values belong together: a setValues() from another thread
    // is seen complete or not at all. getValue() locks again, which the recursive mutex allows.
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    std::vector<VariableValue> out;
    out.reserve(indices.size());
    for (const int index : indices)
        out.push_back(getValue(index));
    return out;
}

VariableValue DataStore::getValue(const std::string& name) const
{
    const int i = resolveIndex(name);
    return i < 0 ? VariableValue() : getValue(i);
}

int DataStore::getValueAsInt(int index) const { return getValue(index).asInt(); }
int DataStore::getValueAsInt(const std::string& name) const { return getValue(name).asInt(); }
unsigned DataStore::getValueAsUInt(int index) const { return getValue(index).asUInt(); }
unsigned DataStore::getValueAsUInt(const std::string& name) const { return getValue(name).asUInt(); }
bool DataStore::getValueAsBool(int index) const { return getValue(index).asBool(); }
bool DataStore::getValueAsBool(const std::string& name) const { return getValue(name).asBool(); }
float DataStore::getValueAsFloat(int index) const { return getValue(index).asFloat(); }
float DataStore::getValueAsFloat(const std::string& name) const { return getValue(name).asFloat(); }

// For a C string gives the text up to its first NUL, whereas getCString() gives the full fixed
// length with the padding. With length 5 and the text "ab", this returns 2 bytes and getCString()
// 5.
std::string DataStore::getValueAsString(int index) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    if (!validIndex(index)) {
        logUnknown("index " + std::to_string(index));
        return std::string();
    }
    noteRead(this, index);
    const std::size_t i = static_cast<std::size_t>(index);
    if (m_descrs[i]->isCString())
        return untilNul(m_cbytes[i]);
    return m_values[i].asString();
}

std::string DataStore::getValueAsString(const std::string& name) const
{
    const int i = resolveIndex(name);
    return i < 0 ? std::string() : getValueAsString(i);
}

std::string DataStore::getCString(int index) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    if (!validIndex(index)) {
        logUnknown("index " + std::to_string(index));
        return std::string();
    }
    noteRead(this, index);
    const std::size_t i = static_cast<std::size_t>(index);
    if (m_descrs[i]->isCString())
        return m_cbytes[i];
    return m_values[i].asString();
}

std::string DataStore::getCString(const std::string& name) const
{
    const int i = resolveIndex(name);
    return i < 0 ? std::string() : getCString(i);
}

// One body for the minimum, maximum and default getters: the caller passes which member of the
// description to copy. These are the configured values; lowerLimit() and upperLimit() also follow
// references to other variables.
VariableValue DataStore::descrValue(int index, VariableValue VariableDescr::*field) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    if (!validIndex(index)) {
        logUnknown("index " + std::to_string(index));
        return VariableValue();
    }
    return (*m_descrs[static_cast<std::size_t>(index)]).*field;
}

VariableValue DataStore::descrValue(const std::string& name, VariableValue VariableDescr::*field) const
{
    const int i = resolveIndex(name);
    return i < 0 ? VariableValue() : descrValue(i, field);
}

VariableValue DataStore::getMinValue(int index) const { return descrValue(index, &VariableDescr::minValue); }
VariableValue DataStore::getMinValue(const std::string& name) const { return descrValue(name, &VariableDescr::minValue); }
VariableValue DataStore::getMaxValue(int index) const { return descrValue(index, &VariableDescr::maxValue); }
VariableValue DataStore::getMaxValue(const std::string& name) const { return descrValue(name, &VariableDescr::maxValue); }
VariableValue DataStore::getDefaultValue(int index) const { return descrValue(index, &VariableDescr::defaultValue); }
VariableValue DataStore::getDefaultValue(const std::string& name) const
{
    return descrValue(name, &VariableDescr::defaultValue);
}

std::string DataStore::getValueDecimalRepr(int index) const
{
    return getValueDecimalRepr(index, std::shared_ptr<DisplayUnit>());
}

// The number is formatted with the variable's own description and converted from its native unit
// to the given one. The lock stays held while formatting, because the value and the description
// must fit each other.
std::string DataStore::getValueDecimalRepr(int index, std::shared_ptr<DisplayUnit> display) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    if (!validIndex(index)) {
        logUnknown("index " + std::to_string(index));
        return std::string();
    }
    noteRead(this, index);
    const std::size_t i = static_cast<std::size_t>(index);
    const VariableDescr& d = *m_descrs[i];
    if (d.isCString())
        return untilNul(m_cbytes[i]);
    return m_values[i].reprDecimal(d, d.nativeUnit, display);
}

// ---- limits ----------------------------------------------------------------------------

VariableValue DataStore::lowerLimit(int index) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    if (!validIndex(index))
        return VariableValue();
    const VariableDescr& d = *m_descrs[static_cast<std::size_t>(index)];
    // A limit may be the current value of another variable, named by its index in minRef; it is
    // converted to this variable's kind first. It is read straight from m_values, so looking up a
    // limit does not count as a read and does not speed up the polling of the other variable.
    if (d.minRef >= 0 && validIndex(d.minRef))
        return convertToKind(index, m_values[static_cast<std::size_t>(d.minRef)]);
    return d.minValue;
}

VariableValue DataStore::upperLimit(int index) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    if (!validIndex(index))
        return VariableValue();
    const VariableDescr& d = *m_descrs[static_cast<std::size_t>(index)];
    if (d.maxRef >= 0 && validIndex(d.maxRef) && (d.decimals <= 0 || !d.maxRefName.empty()))
        return convertToKind(index, m_values[static_cast<std::size_t>(d.maxRef)]);
    return d.maxValue;
}

bool DataStore::hasLowerLimit(int index) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    return validIndex(index) && m_descrs[static_cast<std::size_t>(index)]->hasMin;
}

bool DataStore::hasUpperLimit(int index) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    return validIndex(index) && m_descrs[static_cast<std::size_t>(index)]->hasMax;
}

// Formats a limit the way the variable's own value is formatted, with the same decimals and units,
// so that both can be shown side by side.
std::string DataStore::limitDecimalRepr(int index, const VariableValue& v,
                                        std::shared_ptr<DisplayUnit> display) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    if (!validIndex(index))
        return std::string();
    const VariableDescr& d = *m_descrs[static_cast<std::size_t>(index)];
    return v.reprDecimal(d, d.nativeUnit, display);
}

std::string DataStore::getMinDecimalRepr(int index, std::shared_ptr<DisplayUnit> display) const
{
    return limitDecimalRepr(index, lowerLimit(index), display);
}

std::string DataStore::getMaxDecimalRepr(int index, std::shared_ptr<DisplayUnit> display) const
{
    return limitDecimalRepr(index, upperLimit(index), display);
}

// Both limits are inclusive: with a minimum of 10, 10 passes and 9 is refused. Raw values are
// compared as doubles, which hold every 32-bit integer exactly. The index must be valid, and why
// is set only on refusal.
bool DataStore::limitsAllow(int index, const VariableValue& raw, std::string& why) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    const VariableDescr& d = *m_descrs[static_cast<std::size_t>(index)];
    const double v = raw.asDouble();
    if (d.hasMin) {
        const VariableValue lo = lowerLimit(index);
        if (v < lo.asDouble()) {
            why = "below the minimum " + lo.reprDecimal(d, {}, {});
            return false;
        }
    }
    if (d.hasMax) {
        const VariableValue hi = upperLimit(index);
        if (v > hi.asDouble()) {
            why = "above the maximum " + hi.reprDecimal(d, {}, {});
            return false;
        }
    }
    return true;
}

// ---- writes ----------------------------------------------------------------------------

VariableValue DataStore::convertToKind(int index, const VariableValue& v) const
{
    const int32_t kind = m_descrs[static_cast<std::size_t>(index)]->kind;
    if (v.kind == kind)
        return v;
    switch (kind) {
    case PLC_STRING:
        return VariableValue::fromString(v.asString());
    case PLC_BOOL:
        return VariableValue::fromBool(v.asBool());
    case PLC_REAL:
        return VariableValue::fromFloat(v.asFloat());
    default:
        break;
    }
    // 32-bit integers: int32 <-> uint32 keep the bits, as a register does.
    VariableValue out(kind);
    switch (v.kind) {
    // So int32 -1 becomes uint32 4294967295 and back again, without a range check.
    case PLC_INT32:
    case PLC_UINT32:
        out.u32 = v.u32;
        return out;
    case PLC_BOOL:
        out.u32 = v.b ? 1u : 0u;
        return out;
    default: {
        // Floats and strings go through a double and the kind's own number conversion. Just the 32
        // bits are taken over, since out already has the right kind.
        VariableValue n = VariableValue::fromNumber(kind, v.asDouble());
        out.u32 = n.u32;
        return out;
    }
    }
}

// Stores a number or string and, unless it came from the controller, sends it there.
// fromController keeps a reported value from being sent straight back. The value is stored and
// copied under the lock; sending and notifying happen after it is released, so that receivers can
// call the store freely. The index must be valid.
bool DataStore::writeValue(int index, const VariableValue& v, bool fromController)
{
    bool changed = false;
    bool forward = false;
    VariableValue stored(0);
    WriteTicketPtr ticket;
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        const std::size_t i = static_cast<std::size_t>(index);
        const VariableDescr& d = *m_descrs[i];
        if (d.isCString()) {
            logLine("variable " + d.name + " is a C string: use setCString");
            return false;
        }
        const VariableValue nv = convertToKind(index, v);
        // An equal value sets no dirty flag and sends no notification. A remote one is forwarded
        // all the same, since the controller may hold something else than the store.
        if (!m_values[i].equals(nv)) {
            m_values[i] = nv;
            m_dirty[i] = 1;
            changed = true;
        }
        forward = !fromController && d.isRemote();
        if (forward)
            stored.reset(nv);
    }
    if (forward) {
        // Raised right after storing, so that a report from a read already under way cannot put
        // the old value back while the write waits for the GUI thread.
        dropEarlierReads(index);
        ticket = newTicket();
    } else if (!fromController) {
        takenHere();
    }
    // Forwarded before the change is reported: a write made in reaction to the change (a
    // page's guard) then reaches the controller after this one and stays.
    if (forward)
        forwardToController(index, stored, std::string(), ticket);
    if (changed)
        m_notifier->notifyValueChanged(index);
    return true;
}

// The counterpart of writeValue() for C strings. The bytes must already have the variable's full
// length, as setCString() and decodeRegisters() produce them; a shorter text would compare as
// different from the padded one.
bool DataStore::writeCString(int index, const std::string& bytes, bool fromController)
{
    bool changed = false;
    bool forward = false;
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        const std::size_t i = static_cast<std::size_t>(index);
        if (m_cbytes[i] != bytes) {
            m_cbytes[i] = bytes;
            m_dirty[i] = 1;
            changed = true;
        }
        forward = !fromController && m_descrs[i]->isRemote();
    }
    if (forward) {
        dropEarlierReads(index);
        // The value passed along just fills the place: for a C string the registers are made from
        // the bytes alone.
        forwardToController(index, VariableValue(m_descrs[static_cast<std::size_t>(index)]->kind), bytes, newTicket());
    } else if (!fromController) {
        takenHere();
    }
    if (changed)
        m_notifier->notifyValueChanged(index);
    return true;
}

// Makes the ticket through which the caller of a write learns its fate. With an active link it
// gets a fresh id and a deadline; otherwise it is settled at once. Either way the current
// WriteScope, if there is one, keeps it.
WriteTicketPtr DataStore::newTicket()
{
    WriteTicketPtr ticket;
    if (linkActive()) {
        const WriteScope* scope = WriteScope::current();
        // A scope may set its own retry time; a negative one, or no scope, means the connector's
        // default. The deadline runs from here, so time spent in the GUI thread's queue counts
        // against it.
        const int retryMs = scope && scope->retryMs() >= 0 ? scope->retryMs() : ModbusConnector::kWriteRetryMs;
        ticket = std::make_shared<WriteTicket>(++m_nextTicket, m_notifier,
                                               std::chrono::steady_clock::now() + std::chrono::milliseconds(retryMs));
    } else {
        // A store whose link never started holds the value itself; a stopped link drops it.
        bool stopped;
        {
            std::lock_guard<std::recursive_mutex> lk(m_mutex);
            // Started and with remote variables, yet the link is not active: it must have been
            // stopped, so the write is Lost. In the other case the store alone holds the value and
            // the write counts as Taken.
            stopped = m_started && !m_points.empty();
        }
        ticket = WriteTicket::settled(stopped ? WriteTicket::Fate::Lost : WriteTicket::Fate::Taken);
    }
    keepTicket(ticket);
    return ticket;
}

void DataStore::keepTicket(const WriteTicketPtr& ticket)
{
    if (WriteScope* scope = WriteScope::current())
        scope->keep(ticket);
}

void DataStore::dropEarlierReads(int index)
{
    // A write of another thread reaches the link only once the GUI thread forwards it: a
    // report of a read begun before the store took it is dropped meanwhile too (the forward
    // bumps the generation again for reads begun until then).
    if (m_writeGen)
        ++m_writeGen[static_cast<std::size_t>(index)];
}

void DataStore::takenHere()
{
    // Only a scope asks: a local write outside one costs nothing more.
    if (WriteScope* scope = WriteScope::current())
        scope->keep(WriteTicket::settled(WriteTicket::Fate::Taken));
}

void DataStore::forwardToController(int index, const VariableValue& v, const std::string& cbytes,
                                    WriteTicketPtr ticket)
{
    forwardToController({Outgoing{index, v, cbytes, std::move(ticket)}});
}

void DataStore::forwardToController(std::vector<Outgoing> writes)
{
    // The link's state is asked where the write is handed to it.
    if (m_notifier->inOwnerThread()) {
        forwardInGuiThread(writes);
        return;
    }
    const std::weak_ptr<DataStore> weak = weak_from_this();
    QMetaObject::invokeMethod(
        m_notifier,
        [weak, writes] {
            if (const auto store = weak.lock())
                store->forwardInGuiThread(writes);
            else
                for (const Outgoing& w : writes)
                    w.ticket->settle(WriteTicket::Fate::Lost);
        },
        Qt::QueuedConnection);
}

// Hands one or more writes to the connector as a single call and notes them, so that writeFate()
// can find them by ticket id. Must run in the notifier's thread, as m_tickets, m_latestWrite and
// m_lateWrites have no lock.
void DataStore::forwardInGuiThread(const std::vector<Outgoing>& writes)
{
    // Asked again, because the link may have been stopped while the write was queued.
    if (!linkActive()) {
        for (const Outgoing& w : writes)
            w.ticket->settle(WriteTicket::Fate::Lost);
        return;
    }
    std::vector<ModbusConnector::WritePart> parts;
    auto left = std::chrono::milliseconds::max();
    std::shared_ptr<WriteGroup> group;
    // Several writes share a group that counts the fates still to come; a lone write needs none,
    // and its null group tells writeFate() to act at once.
    if (writes.size() > 1) {
        group = std::make_shared<WriteGroup>();
        group->left = int(writes.size());
    }
    for (const Outgoing& w : writes) {
        const uint64_t id = w.ticket->id();
        // Writes made as one share the shortest time left: with 2000 and 1500 ms to go, both get
        // 1500. A deadline already past gives a negative number, which becomes 0 below.
        left = std::min(left, std::chrono::duration_cast<std::chrono::milliseconds>(w.ticket->deadline()
                                                                                     - std::chrono::steady_clock::now()));
        std::vector<uint16_t> regs = outgoingRegisters(w.index, w.value, w.cbytes);
        // The registers are copied here before they are moved into the part two lines down; in the
        // other order the ticket would keep an empty list. writeFate() needs them to record what
        // the controller holds once it has taken the write.
        m_tickets[id] = {w.ticket, regs, group};
        // A newer write to the same variable replaces the id. The fate of the older one then
        // settles its ticket but no longer changes what is shown.
        m_latestWrite[w.index] = id;
        parts.push_back({w.index, std::move(regs), id});
    }
    m_connector.write(parts, std::max(0, int(left.count())));
    const std::weak_ptr<DataStore> weak = weak_from_this();
    for (const ModbusConnector::WritePart& part : parts) {
        const int index = part.index;
        const uint64_t id = part.ticket;
        if (m_writeGen)
            ++m_writeGen[static_cast<std::size_t>(index)];
        // Still not taken a moment later: said once, until its fate is known.
        QTimer::singleShot(kTakeBackLateMs, m_notifier, [weak, index, id] {
            // Says nothing if the store is gone, the write already has its fate, a newer write has
            // replaced it, or the variable was already reported late. The insertion into
            // m_lateWrites does the last check and marks the variable in one step.
            const auto store = weak.lock();
            if (!store || !store->m_tickets.count(id))
                return;
            const auto latest = store->m_latestWrite.find(index);
            if (latest == store->m_latestWrite.end() || latest->second != id
                || !store->m_lateWrites.insert(index).second)
                return;
            logLine("variable " + store->m_descrs[static_cast<std::size_t>(index)]->name
                    + " not taken by the controller yet: sent again until it takes it or its time runs out");
            store->m_notifier->notifyWriteLate(index, true);
        });
    }
}

// Ends a write the connector has finished with: notes the outcome, shows the controller's value
// again where the write was not taken, then settles the ticket and notifies. An id no longer in
// m_tickets, as after dropPendingWrites(), is ignored because its ticket is settled already.
void DataStore::writeFate(int index, uint64_t id, WriteTicket::Fate fate, int exception)
{
    const auto it = m_tickets.find(id);
    if (it == m_tickets.end() || !validIndex(index))
        return;
    // Ticket and group are copied out, since the entry they come from is erased below.
    const WriteTicketPtr ticket = it->second.ticket;
    const std::shared_ptr<WriteGroup> group = it->second.group;
    if (fate == WriteTicket::Fate::Taken) {
        // What the controller holds now (its report of it may be dropped as the write's own).
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        // Recorded only when the controller has reported the variable before. Otherwise
        // m_fromController would still be 0 and the registers would not be used.
        if (m_fromController[static_cast<std::size_t>(index)])
            m_controllerRegs[static_cast<std::size_t>(index)] = it->second.regs;
    }
    m_tickets.erase(it);
    const auto latest = m_latestWrite.find(index);
    const bool isLatest = latest != m_latestWrite.end() && latest->second == id;
    if (isLatest)
        m_latestWrite.erase(latest);
    // Replaced is no failure: a newer write took this one's place, and that one decides what is
    // shown.
    const bool notTaken = fate != WriteTicket::Fate::Taken && fate != WriteTicket::Fate::Replaced;
    if (isLatest && notTaken) {
        const std::string why = fate == WriteTicket::Fate::Refused ? "refused, exception " + std::to_string(exception)
            : fate == WriteTicket::Fate::Busy    ? "busy until its time ran out"
            : fate == WriteTicket::Fate::Changed ? "the controller changed it meanwhile"
                                                 : "lost with the link";
        logLine("variable " + m_descrs[static_cast<std::size_t>(index)]->name + " not written (" + why
                + "): the controller's value is shown again");
        // In a group the index is just collected, and the last fate shows the whole list. Example:
        // three writes end Taken, Refused, Busy; left goes 2, 1, 0, and at 0 the second and third
        // variables go back together, so no reader sees a half-restored set.
        if (group)
            group->notTaken.push_back(index);
        else
            showControllerValues({index});
    }
    // Of writes made as one, those not taken are shown again together.
    if (group && --group->left == 0)
        showControllerValues(group->notTaken);
    // For a lone write the store already shows the controller's value by now, so whoever reacts to
    // the ticket reads what really holds.
    ticket->settle(fate, exception);
    // Takes the late message back, but only where one was given: erase() returns 0 if the variable
    // was not marked.
    if (isLatest && m_lateWrites.erase(index))
        m_notifier->notifyWriteLate(index, false);
    if (isLatest && notTaken)
        m_notifier->notifyWriteNotTaken(index, int(fate), exception);
}

// Puts variables back to what the controller last reported, without sending anything. A variable
// it has not reported yet keeps its present value, as there is nothing to go back to.
void DataStore::showControllerValues(const std::vector<int>& indices)
{
    // Each value as the controller last reported it, through its transform; stored under
    // one lock, so that a reader sees all of them or none, and told after.
    std::vector<std::pair<int, VariableValue>> values;
    for (const int index : indices) {
        const std::shared_ptr<VariableDescr> d = m_descrs[static_cast<std::size_t>(index)];
        std::vector<uint16_t> regs;
        {
            std::lock_guard<std::recursive_mutex> lk(m_mutex);
            if (!m_fromController[static_cast<std::size_t>(index)])
                continue;
            regs = m_controllerRegs[static_cast<std::size_t>(index)];
        }
        // A single value needs no common step, and C strings are stored elsewhere than m_values,
        // so both take the ordinary path of a report.
        if (indices.size() == 1 || d->isCString()) {
            valueFromController(index, regs);
            continue;
        }
        VariableValue raw(d->kind);
        std::string cbytes;
        if (!decodeRegisters(*d, regs, raw, cbytes))
            continue;
        // Run before the common lock is taken, since a transform is code registered from outside
        // and may take its time or call the store.
        applyTransformIn(index, *d, raw);
        values.push_back({index, raw});
    }
    std::vector<int> changed;
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        for (const auto& v : values) {
            const std::size_t i = static_cast<std::size_t>(v.first);
            if (!m_values[i].equals(v.second)) {
                m_values[i] = v.second;
                m_dirty[i] = 1;
                changed.push_back(v.first);
            }
        }
    }
    for (const int index : changed)
        m_notifier->notifyValueChanged(index);
}

void DataStore::dropPendingWrites()
{
    std::unordered_map<uint64_t, HandedWrite> tickets;
    // Swapped out before settling: code that reacts to a ticket and asks pendingWrites() then
    // finds none, and a change to m_tickets cannot disturb the loop.
    tickets.swap(m_tickets);
    m_latestWrite.clear();
    m_lateWrites.clear();
    for (auto& kv : tickets)
        kv.second.ticket->settle(WriteTicket::Fate::Lost);
}

// Reads m_latestWrite without a lock, so like the functions that fill it this belongs to the
// notifier's thread. It turns true when the write is handed to the link, not yet while it waits in
// the queue.
bool DataStore::writePending(int index) const
{
    return m_latestWrite.count(index) > 0;
}

int DataStore::pendingWrites() const
{
    return int(m_tickets.size());
}

// Turns a stored value into the registers to send: outgoing transform, back to the variable's
// kind, then encoding. C strings and values that are not numeric skip the transform.
std::vector<uint16_t> DataStore::outgoingRegisters(int index, const VariableValue& v, const std::string& cbytes) const
{
    const std::shared_ptr<VariableDescr> d = m_descrs[static_cast<std::size_t>(index)];
    transform_t out;
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        // Copied under the lock and called outside it, so a transform registered at the same
        // moment cannot pull the function away during the call.
        out = d->transformOut;
    }
    VariableValue value(v);
    if (out && !d->isCString() && value.isNumeric()) {
        VariableValue t(d->kind);
        out(*this, *d, v, t);
        value.reset(convertToKind(index, t));
    }
    return encodeRegisters(*d, value, cbytes);
}

// ---- commands taken back ----------------------------------------------------------------

bool DataStore::takeBack(int index, const VariableValue& value)
{
    if (!validIndex(index)) {
        logUnknown("index " + std::to_string(index));
        return false;
    }
    const std::shared_ptr<VariableDescr> d = m_descrs[static_cast<std::size_t>(index)];
    if (!d->isRemote() || d->isCString() || !linkActive() || !m_writeGen)
        return setValue(index, value);
    const VariableValue stored = convertToKind(index, value);
    // Owed to the link before the value is stored, so that a page's write in reaction to the
    // change comes after it.
    m_connector.owe(index, outgoingRegisters(index, stored, std::string()));
    // Outdates reads already under way, as dropEarlierReads() does, so that none of them brings
    // the old value back.
    ++m_writeGen[static_cast<std::size_t>(index)];
    // Stored as if it came from the controller, which keeps writeValue() from forwarding it a
    // second time next to the owed one.
    writeValue(index, stored, true);
    if (!m_connector.connection(index)->online())
        logLine("variable " + d->name + " is taken back when the link returns");
    // Still owed a moment later: said once, until the controller holds it.
    unsigned serial;
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        // Each call gets a new number, and its timer speaks only while that number is still the
        // latest. Two calls in quick succession thus give one message, timed from the second.
        serial = ++m_takeBackSerial[index];
    }
    const std::weak_ptr<DataStore> weak = weak_from_this();
    QTimer::singleShot(kTakeBackLateMs, m_notifier, [weak, index, serial] {
        const auto store = weak.lock();
        if (!store || !store->m_connector.owes(index))
            return;
        {
            std::lock_guard<std::recursive_mutex> lk(store->m_mutex);
            if (store->m_takeBackSerial[index] != serial || !store->m_lateTakeBacks.insert(index).second)
                return;
        }
        const std::string why = store->m_connector.owedRefusal(index);
        logLine("variable " + store->m_descrs[static_cast<std::size_t>(index)]->name
                       + " not taken back yet by the controller" + (why.empty() ? std::string() : " (" + why + ")")
                       + ": sent again until it holds it");
        store->m_notifier->notifyTakeBackOwed(index, true);
    });
    return true;
}

// Runs when the connector reports an owed value as settled. If the variable is owed again by the
// time this queued call runs, nothing is said. Nor is it when no late message went out before, so
// both notifications come in pairs.
void DataStore::takeBackHeld(int index)
{
    if (!validIndex(index) || m_connector.owes(index))
        return;
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        if (m_lateTakeBacks.erase(index) == 0)
            return;
    }
    logLine("variable " + m_descrs[static_cast<std::size_t>(index)]->name + " taken back by the controller");
    m_notifier->notifyTakeBackOwed(index, false);
}

int DataStore::pendingTakeBacks() const
{
    return m_connector.owedCount();
}

bool DataStore::takeBackTaken(int index) const
{
    return m_connector.owedTaken(index);
}

// The checked entrance to writeValue(), which uses its index unchecked. It applies no limits and
// no access level; those belong to setValueFromRepr(). True means the store has taken the value,
// not that the controller has.
bool DataStore::setValue(int index, const VariableValue& v)
{
    if (!validIndex(index)) {
        logUnknown("index " + std::to_string(index));
        return false;
    }
    return writeValue(index, v, false);
}

// Sets several values as one: a reader sees all or none, and the remote ones go to the connector
// in a single call. The whole list is checked first, so one bad index or C string means nothing is
// written.
bool DataStore::setValues(const std::vector<std::pair<int, VariableValue>>& values)
{
    for (const auto& v : values) {
        if (!validIndex(v.first)) {
            logUnknown("index " + std::to_string(v.first));
            return false;
        }
        if (m_descrs[static_cast<std::size_t>(v.first)]->isCString()) {
            logLine("variable " + m_descrs[static_cast<std::size_t>(v.first)]->name + " is a C string: use setCString");
            return false;
        }
    }
    std::vector<int> changed;
    std::vector<Outgoing> remote;
    // Runs parallel to values, while remote holds just the remote ones. For local, remote, remote
    // it is 0, 1, 1 and remote has two entries, which r steps through below.
    std::vector<char> isRemote;
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        for (const auto& v : values) {
            const std::size_t i = static_cast<std::size_t>(v.first);
            const VariableValue nv = convertToKind(v.first, v.second);
            if (!m_values[i].equals(nv)) {
                m_values[i] = nv;
                m_dirty[i] = 1;
                changed.push_back(v.first);
            }
            isRemote.push_back(m_descrs[i]->isRemote());
            // The ticket is left null and filled in below, outside the lock and before the list is
            // handed on; forwardInGuiThread() uses it without a check.
            if (isRemote.back())
                remote.push_back({v.first, nv, std::string(), nullptr});
        }
    }
    // Tickets in the order of the values (the caller's scope keeps each).
    std::size_t r = 0;
    for (const char remoteOne : isRemote) {
        if (!remoteOne) {
            takenHere();
            continue;
        }
        Outgoing& w = remote[r++];
        dropEarlierReads(w.index);
        w.ticket = newTicket();
    }
    if (!remote.empty())
        forwardToController(std::move(remote));
    // Told when everything is stored and handed over, so a receiver of the first change already
    // reads the new value of the last one.
    for (const int index : changed)
        m_notifier->notifyValueChanged(index);
    return true;
}

bool DataStore::setValue(int index, int v) { return setValue(index, VariableValue::fromInt(v)); }
bool DataStore::setValue(int index, unsigned v) { return setValue(index, VariableValue::fromUInt(v)); }
bool DataStore::setValue(int index, bool v) { return setValue(index, VariableValue::fromBool(v)); }
bool DataStore::setValue(int index, float v) { return setValue(index, VariableValue::fromFloat(v)); }

// Takes the number as the raw value, without decimals or units: for a variable with one decimal
// "125" means 12.5 here, whereas setValueFromRepr() wants "12.5".
bool DataStore::setValue(int index, const std::string& text)
{
    if (!validIndex(index)) {
        logUnknown("index " + std::to_string(index));
        return false;
    }
    const VariableDescr& d = *m_descrs[static_cast<std::size_t>(index)];
    if (d.isCString())
        return setCString(index, text);
    if (d.kind == PLC_STRING)
        return writeValue(index, VariableValue::fromString(text), false);
    bool ok = false;
    // Parsed in the C locale whatever the system's setting, so "1.5" is a number and "1,5" is not.
    // "nan" and "inf" do parse and are turned away by isfinite().
    const double n = QString::fromStdString(text).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(n)) {
        logLine("'" + text + "' is not a number for " + d.name + ": not written");
        return false;
    }
    return writeValue(index, VariableValue::fromNumber(d.kind, n), false);
}

// Needed because a string literal would otherwise pick the bool overload: pointer to bool is a
// built-in conversion and is preferred to making a std::string. Null is written as an empty text.
bool DataStore::setValue(int index, const char* text)
{
    return setValue(index, std::string(text ? text : ""));
}

bool DataStore::setValue(const std::string& name, int v)
{
    const int i = resolveIndex(name);
    return i >= 0 && setValue(i, v);
}

bool DataStore::setValue(const std::string& name, unsigned v)
{
    const int i = resolveIndex(name);
    return i >= 0 && setValue(i, v);
}

bool DataStore::setValue(const std::string& name, bool v)
{
    const int i = resolveIndex(name);
    return i >= 0 && setValue(i, v);
}

bool DataStore::setValue(const std::string& name, float v)
{
    const int i = resolveIndex(name);
    return i >= 0 && setValue(i, v);
}

bool DataStore::setValue(const std::string& name, const VariableValue& v)
{
    const int i = resolveIndex(name);
    return i >= 0 && setValue(i, v);
}

bool DataStore::setValue(const std::string& name, const std::string& text)
{
    const int i = resolveIndex(name);
    return i >= 0 && setValue(i, text);
}

bool DataStore::setValue(const std::string& name, const char* text)
{
    return setValue(name, std::string(text ? text : ""));
}

bool DataStore::setCString(int index, const std::string& utf8)
{
    if (!validIndex(index)) {
        logUnknown("index " + std::to_string(index));
        return false;
    }
    const VariableDescr& d = *m_descrs[static_cast<std::size_t>(index)];
    if (d.kind == PLC_STRING)
        return writeValue(index, VariableValue::fromString(utf8), false);
    if (!d.isCString()) {
        logLine("variable " + d.name + " is not a C string: setCString ignored");
        return false;
    }
    const std::size_t len = static_cast<std::size_t>(d.cStringLength());
    // One byte is kept free, so the stored bytes end with at least one NUL.
    std::size_t cut = std::min(utf8.size(), len - 1);
    // Cut on a character boundary: never keep part of a multi-byte character.
    while (cut > 0 && cut < utf8.size() && (static_cast<unsigned char>(utf8[cut]) & 0xC0) == 0x80)
        --cut;
    std::string bytes = utf8.substr(0, cut);
    bytes.resize(len, '\0');
    return writeCString(index, bytes, false);
}

bool DataStore::setCString(const std::string& name, const std::string& utf8)
{
    const int i = resolveIndex(name);
    return i >= 0 && setCString(i, utf8);
}

// Reads a text as an operator types it and gives the raw value, without writing it or checking
// limits and access level. The steps are parse, convert from the shown unit to the native one,
// then scale by the decimals. On failure out is untouched and why, if given, holds the reason.
bool DataStore::valueFromRepr(int index, const std::string& text, std::shared_ptr<DisplayUnit> unit,
                              VariableValue& out, std::string* why) const
{
    auto refuse = [&](const std::string& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (!validIndex(index))
        return refuse("unknown variable");
    const std::shared_ptr<VariableDescr> d = m_descrs[static_cast<std::size_t>(index)];
    int decimals = 0;
    std::shared_ptr<DisplayUnit> native;
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        decimals = d->decimals;
        native = d->nativeUnit;
    }
    if (d->isCString() || d->kind == PLC_STRING) {
        out = VariableValue::fromString(text);
        return true;
    }
    bool ok = false;
    double v = QString::fromStdString(text).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return refuse("'" + text + "' is not a number");
    v = DisplayUnit::convert(v, unit, native);
    VariableValue raw(d->kind);
    switch (d->kind) {
    case PLC_BOOL:
        raw.b = v != 0.0;
        break;
    case PLC_REAL:
        // Checked before the cast, since a double beyond the range of float has no defined result
        // there.
        if (std::fabs(v) > 3.4e38)
            return refuse("'" + text + "' is out of range");
        raw.f = static_cast<float>(v);
        break;
    default: {
        // Integers hold a fixed number of decimals: with 2 decimals "12.34" becomes 1234.
        double x = decimals > 0 ? v * pow10i(decimals) : v;
        // The text is decimal, the double is not: 2.675 * 100 is 267.49999...; a relative
        // nudge far below one unit lets it round like the text.
        x += std::copysign(std::fabs(x) * 1e-12, x);
        x = std::round(x);
        const bool isUnsigned = d->kind == PLC_UINT32;
        // Compared after rounding and before the cast, which is undefined for a value outside the
        // integer's range. So 4294967295.4 still fits a uint32, and 4294967295.5 rounds up and is
        // refused.
        if (x > (isUnsigned ? 4294967295.0 : 2147483647.0) || x < (isUnsigned ? 0.0 : -2147483648.0))
            return refuse("'" + text + "' is out of range");
        if (isUnsigned)
            raw.u32 = static_cast<uint32_t>(x);
        else
            raw.i32 = static_cast<int32_t>(x);
        break;
    }
    }
    out = raw;
    return true;
}

// The path for typed input, and the one setter here that checks rights and limits. The order is
// access level, parsing, limits, write; each refusal is logged with its reason and leaves the
// value as it was. Strings are subject to the access level but have no limits.
bool DataStore::setValueFromRepr(int index, const std::string& text, std::shared_ptr<DisplayUnit> unit)
{
    if (!validIndex(index)) {
        logUnknown("index " + std::to_string(index));
        return false;
    }
    const std::shared_ptr<VariableDescr> d = m_descrs[static_cast<std::size_t>(index)];
    int editLevel = 0;
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        editLevel = d->levels[3];
    }
    const int level = accessLevel();
    // An equal level is enough: edit level 3 lets 3 and above write and turns 2 away.
    if (level < editLevel) {
        logLine("access level " + std::to_string(level) + " below the edit level "
                + std::to_string(editLevel) + " of " + d->name + ": not written");
        return false;
    }
    if (d->isCString())
        return setCString(index, text);
    if (d->kind == PLC_STRING)
        return writeValue(index, VariableValue::fromString(text), false);
    VariableValue raw(d->kind);
    std::string why;
    if (!valueFromRepr(index, text, unit, raw, &why)) {
        logLine(why + " for " + d->name + ": not written");
        return false;
    }
    if (!limitsAllow(index, raw, why)) {
        logLine("'" + text + "' for " + d->name + " is " + why + ": not written");
        return false;
    }
    return writeValue(index, raw, false);
}

// ---- dirty flags -----------------------------------------------------------------------

DataStore& DataStore::setDirty(int index, bool dirty)
{
    if (!validIndex(index))
        return *this;
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        m_dirty[static_cast<std::size_t>(index)] = dirty ? 1 : 0;
    }
    // Marking a variable dirty is announced even if it was marked already; clearing is silent. The
    // call comes after the lock is released, so a receiver can use the store.
    if (dirty)
        m_notifier->notifyDirtied(index);
    return *this;
}

bool DataStore::isDirty(int index) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    return validIndex(index) && m_dirty[static_cast<std::size_t>(index)] != 0;
}

void DataStore::clearDirty(int index)
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    if (validIndex(index))
        m_dirty[static_cast<std::size_t>(index)] = 0;
}

// Reads and clears the flag under one lock. With isDirty() followed by clearDirty(), a change made
// between the two calls would be lost.
bool DataStore::takeDirty(int index)
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    if (!validIndex(index))
        return false;
    const bool was = m_dirty[static_cast<std::size_t>(index)] != 0;
    m_dirty[static_cast<std::size_t>(index)] = 0;
    return was;
}

// ---- access level ----------------------------------------------------------------------

int DataStore::accessLevel() const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    return m_accessLevel;
}

int DataStore::accessLevel(int level)
{
    int old = 0;
    AccessLevelCallback cb;
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        old = m_accessLevel;
        m_accessLevel = level;
        // The callback is copied and called below without the lock, so it may use the store from
        // whatever thread it likes, even to replace itself. It is called only when the level
        // really changed; the log line is written in any case.
        cb = m_accessCallback;
    }
    const std::string line = "ENGINE: setting current access level to " + std::to_string(level) + "\n";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    if (old != level && cb)
        cb(*this, old, level);
    return old;
}

void DataStore::setAccessLevelCallback(AccessLevelCallback cb)
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    m_accessCallback = std::move(cb);
}

// ---- controller link -------------------------------------------------------------------

bool DataStore::fetchRemoteVariable(int index)
{
    if (!validIndex(index)) {
        logUnknown("index " + std::to_string(index));
        return false;
    }
    if (!m_descrs[static_cast<std::size_t>(index)]->isRemote() || !linkActive())
        return false;
    std::vector<uint16_t> regs;
    if (!m_connector.fetchNow(index, regs))
        return false;
    valueFromController(index, regs);
    return true;
}

std::shared_ptr<ModbusConnector::Connection> DataStore::getModbusConnection(int index, unsigned int,
                                                                            bool)
{
    // Gives m_noLink, a connection without a host, where there is no real one, so callers can use
    // the result without a null check. The two unnamed parameters have no effect.
    if (m_points.empty())
        return m_noLink;
    std::shared_ptr<ModbusConnector::Connection> c = m_connector.connection(index);
    return c ? c : m_noLink;
}

std::vector<uint16_t> DataStore::encodeRegisters(const VariableDescr& d, const VariableValue& v,
                                                 const std::string& cbytes)
{
    if (d.isCString()) {
        const std::size_t len = static_cast<std::size_t>(d.cStringLength());
        std::vector<uint16_t> regs((len + 1) / 2, 0);
        // Two characters per register, the first in the high byte: "ABC" with length 3 gives
        // 0x4142, 0x4300. An odd length rounds up to a whole register, and bytes missing from
        // cbytes stay 0.
        for (std::size_t k = 0; k < len && k < cbytes.size(); ++k) {
            const uint16_t byte = static_cast<unsigned char>(cbytes[k]);
            regs[k / 2] |= (k % 2 == 0) ? static_cast<uint16_t>(byte << 8) : byte;
        }
        return regs;
    }
    const uint32_t bits = valueBits(v);
    // One register takes the low 16 bits, so 70000 would go out as 4464. Two registers carry the
    // high word first: 0x00012345 gives 0x0001, 0x2345. decodeRegisters() must keep the same
    // order.
    if (d.remoteInfo.nRegisters == 1)
        return {static_cast<uint16_t>(bits & 0xFFFFu)};
    return {static_cast<uint16_t>(bits >> 16), static_cast<uint16_t>(bits & 0xFFFFu)};
}

// The inverse of encodeRegisters(). Too few registers give false, as does a PLC_STRING, which has
// no register form; extra registers are ignored. C strings fill cbytes and leave out alone, other
// kinds the reverse.
bool DataStore::decodeRegisters(const VariableDescr& d, const std::vector<uint16_t>& regs,
                                VariableValue& out, std::string& cbytes)
{
    if (d.isCString()) {
        const std::size_t len = static_cast<std::size_t>(d.cStringLength());
        if (regs.size() < (len + 1) / 2)
            return false;
        cbytes.assign(len, '\0');
        for (std::size_t k = 0; k < len; ++k)
            cbytes[k] = static_cast<char>((k % 2 == 0) ? (regs[k / 2] >> 8) : (regs[k / 2] & 0xFF));
        return true;
    }
    if (d.kind == PLC_STRING)
        return false;
    const bool single = d.remoteInfo.nRegisters == 1;
    if (regs.size() < (single ? 1u : 2u))
        return false;
    const uint32_t bits = single ? regs[0] : (static_cast<uint32_t>(regs[0]) << 16) | regs[1];
    VariableValue v(d.kind);
    switch (d.kind) {
    case PLC_BOOL:
        v.b = bits != 0;
        break;
    case PLC_REAL:
        std::memcpy(&v.f, &bits, sizeof bits);
        break;
    case PLC_UINT32:
        v.u32 = bits;
        break;
    default:
        // A single register is read as a signed 16-bit number: 0xFFFE gives -2. For a PLC_UINT32
        // the same register gives 65534, as its upper half is zero.
        v.i32 = single ? static_cast<int32_t>(static_cast<int16_t>(bits)) : static_cast<int32_t>(bits);
        break;
    }
    out.reset(v);
    return true;
}

// The registers the store would send for its present value, outgoing transform included. These can
// differ from m_controllerRegs, which hold what the controller last reported.
std::vector<uint16_t> DataStore::controllerRegisters(int index) const
{
    if (!validIndex(index))
        return {};
    VariableValue v(0);
    std::string cbytes;
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        v.reset(m_values[static_cast<std::size_t>(index)]);
        cbytes = m_cbytes[static_cast<std::size_t>(index)];
    }
    return outgoingRegisters(index, v, cbytes);
}

// Takes in registers read from the controller: decode, remember them as they came, then transform
// and store. Returns whether the shown value changed, so false can also mean that the same value
// came again. Callers other than fetchRemoteVariable() are in the notifier's thread.
bool DataStore::valueFromController(int index, const std::vector<uint16_t>& regs)
{
    if (!validIndex(index))
        return false;
    const std::shared_ptr<VariableDescr> d = m_descrs[static_cast<std::size_t>(index)];
    VariableValue raw(d->kind);
    std::string cbytes;
    if (!decodeRegisters(*d, regs, raw, cbytes)) {
        logLine("bad register data for " + d->name);
        return false;
    }
    bool first = false;
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        first = !m_fromController[static_cast<std::size_t>(index)];
        m_fromController[static_cast<std::size_t>(index)] = 1;
        // Kept untransformed, so that reapplyTransform() and showControllerValues() can work the
        // value out afresh later. They are recorded even if the shown value does not change.
        m_controllerRegs[static_cast<std::size_t>(index)] = regs;
    }
    const bool changed = storeControllerValue(index, *d, raw, cbytes);
    // Told after the value is stored, so that a receiver reads the controller's value.
    if (first)
        m_notifier->notifyControllerValueKnown(index);
    return changed;
}

// Stores a decoded value without touching the record of what the controller reported. raw is
// changed in place by the incoming transform. It is compared first, because writeValue() and
// writeCString() do not return whether anything changed.
bool DataStore::storeControllerValue(int index, const VariableDescr& d, VariableValue& raw,
                                     const std::string& cbytes)
{
    if (d.isCString()) {
        bool changed = false;
        {
            std::lock_guard<std::recursive_mutex> lk(m_mutex);
            changed = m_cbytes[static_cast<std::size_t>(index)] != cbytes;
        }
        if (changed)
            writeCString(index, cbytes, true);
        return changed;
    }
    applyTransformIn(index, d, raw);
    bool changed = false;
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        changed = !m_values[static_cast<std::size_t>(index)].equals(raw);
    }
    if (changed)
        writeValue(index, raw, true);
    return changed;
}

// Copies the function under the lock and calls it without, like the outgoing side. The result is
// converted back to the variable's kind, whatever kind the transform has set.
void DataStore::applyTransformIn(int index, const VariableDescr& d, VariableValue& raw)
{
    transform_t in;
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        in = d.transformIn;
    }
    if (!in)
        return;
    VariableValue t(d.kind);
    in(*this, d, raw, t);
    raw.reset(convertToKind(index, t));
}

// Keeps one staleness state per variable and a count of those not Fresh. The link may report the
// same state again, which is ignored.
void DataStore::staleFromController(int index, ModbusConnector::Staleness now)
{
    using Staleness = ModbusConnector::Staleness;
    if (!validIndex(index))
        return;
    Staleness before;
    {
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        uint8_t& flag = m_stale[static_cast<std::size_t>(index)];
        before = static_cast<Staleness>(flag);
        if (before == now)
            return;
        flag = static_cast<uint8_t>(now);
        // Counted only when crossing between Fresh and not Fresh. From Fresh to Refused adds 1, a
        // change between two stale states adds nothing, and the way back to Fresh takes 1 off. The
        // notification below follows the same rule.
        if ((before == Staleness::Fresh) != (now == Staleness::Fresh))
            m_staleCount += now == Staleness::Fresh ? -1 : 1;
    }
    // A refusal is told per variable; values a busy controller leaves unread are not (the
    // link logs the episode once).
    const VariableDescr& d = *m_descrs[static_cast<std::size_t>(index)];
    if (now == Staleness::Refused)
        logLine("variable " + d.name + " refused by the controller: its value is stale");
    else if (before == Staleness::Refused && now == Staleness::Fresh)
        logLine("variable " + d.name + " read again from the controller");
    if ((before == Staleness::Fresh) != (now == Staleness::Fresh))
        m_notifier->notifyStaleChanged(index, now != Staleness::Fresh);
}

bool DataStore::isStale(int index) const
{
    if (!validIndex(index))
        return false;
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    return m_stale[static_cast<std::size_t>(index)] != static_cast<uint8_t>(ModbusConnector::Staleness::Fresh);
}

int DataStore::staleCount() const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    return m_staleCount;
}

bool DataStore::hasControllerValue(int index) const
{
    if (!validIndex(index))
        return false;
    const std::size_t i = static_cast<std::size_t>(index);
    // A local variable has no controller to wait for, so its value counts as known from the
    // beginning.
    if (!m_descrs[i]->isRemote())
        return true;
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    return m_fromController[i] != 0;
}

bool DataStore::hasControllerValue(const std::string& name) const
{
    // An unknown name gives index -1 and so false, without a log line.
    return hasControllerValue(indexOf(name));
}

// ---- transforms ------------------------------------------------------------------------

void DataStore::bindTransforms(const std::string& onlyName, bool logUnbound)
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    for (const auto& d : m_descrs) {
        if (d->transformName.empty() || (!onlyName.empty() && d->transformName != onlyName))
            continue;
        const auto it = m_transforms.find(d->transformName);
        if (it != m_transforms.end()) {
            d->transformIn = it->second.first;
            d->transformOut = it->second.second;
        } else if (logUnbound) {
            logLine("unknown transform '" + d->transformName + "' of " + d->name
                    + ": its values pass unchanged");
        }
    }
}

// Both directions are required, as a value changed on the way in but not on the way out would be
// written back wrongly. Registering a name again replaces its functions. Values already stored
// stay as they are until reapplyTransform() or the next report.
bool DataStore::registerTransformers(const std::string& name, transform_t in, transform_t out)
{
    if (name.empty() || !in || !out)
        return false;
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    m_transforms[name] = {std::move(in), std::move(out)};
    bindTransforms(name, false);
    return true;
}

// For transforms that need just the number: first is used for values coming in, second for values
// going out. Each is wrapped to take the value as an int, so a fraction does not reach it.
bool DataStore::registerSimpleTransformers(const std::string& name, std::function<int(int)> first,
                                           std::function<int(int)> second)
{
    if (!first || !second)
        return false;
    const auto wrap = [](std::function<int(int)> fn) -> transform_t {
        return [fn](const DataStore&, const VariableDescr&, const VariableValue& in, VariableValue& out) {
            out.set(fn(in.asInt()));
        };
    };
    return registerTransformers(name, wrap(std::move(first)), wrap(std::move(second)));
}

bool DataStore::hasTransform(const std::string& name) const
{
    std::lock_guard<std::recursive_mutex> lk(m_mutex);
    return m_transforms.count(name) != 0;
}

// Recomputes the variables of one transform, for instance after its functions were replaced, and
// returns how many values changed. It starts from the controller's registers rather than the
// stored value, which has already been through the old transform.
int DataStore::reapplyTransform(const std::string& name)
{
    int changed = 0;
    for (std::size_t i = 0; i < m_descrs.size(); ++i) {
        std::vector<uint16_t> regs;
        {
            std::lock_guard<std::recursive_mutex> lk(m_mutex);
            if (m_descrs[i]->transformName != name || !m_fromController[i])
                continue;
            regs = m_controllerRegs[i];
        }
        const std::shared_ptr<VariableDescr> d = m_descrs[i];
        VariableValue raw(d->kind);
        std::string cbytes;
        if (!decodeRegisters(*d, regs, raw, cbytes))
            continue;
        if (storeControllerValue(static_cast<int>(i), *d, raw, cbytes))
            ++changed;
    }
    return changed;
}

// ---- recipes ---------------------------------------------------------------------------

std::set<std::string> DataStore::recipes() const
{
    return {"MOULD", "SETUP"};
}

// Writes the variables of one recipe type as name=value lines. Values in instead, by index, take
// the place of the stored ones, but just for numeric variables and when the kind matches exactly;
// otherwise the stored value is saved.
bool DataStore::saveRecipe(const std::string& path, const std::string& type,
                           const std::map<int, VariableValue>& instead)
{
    // Version 2 files end with "# end <lines>": a file cut short or damaged is refused.
    QByteArray data = "# presscon recipe 2\ntype=" + QByteArray::fromStdString(type) + "\n";
    int lines = 0;
    {
        // Held until the last value is in the text, so the file shows one moment; the writing to
        // disk happens after it is released.
        std::lock_guard<std::recursive_mutex> lk(m_mutex);
        for (std::size_t i = 0; i < m_descrs.size(); ++i) {
            const VariableDescr& d = *m_descrs[i];
            if (!d.hasRecipeType(type))
                continue;
            const auto given = instead.find(int(i));
            const bool numeric = !d.isCString() && d.kind != PLC_STRING;
            const VariableValue& v =
                numeric && given != instead.end() && given->second.kind == d.kind ? given->second : m_values[i];
            std::string value;
            if (d.isCString())
                value = escapeText(untilNul(m_cbytes[i]));
            else if (d.kind == PLC_STRING)
                value = escapeText(m_values[i].text());
            else if (d.kind == PLC_REAL)
                value = QString::number(static_cast<double>(v.f), 'g', 9).toStdString();
            else
                value = v.asString();
            data += QByteArray::fromStdString(d.name + "=" + value + "\n");
            ++lines;
        }
    }
    // Counts the variable lines, not the header or the type line: a file with two variables ends
    // in "# end 2". readRecipe() compares the number with what it finds.
    data += "# end " + QByteArray::number(lines) + "\n";
    std::string why;
    if (!writeFile(path, data.toStdString(), false, why)) {
        logLine("recipe " + path + " cannot be written: " + why);
        return false;
    }
    return true;
}

// Reads and checks a recipe without writing a variable. Names the store does not know, variables
// of another type and those absent from the file are sorted into lists of their own. In a version
// 2 file any malformed line refuses the whole file; in older ones it goes to unreadable and
// reading goes on.
bool DataStore::readRecipe(const std::string& path, const std::string& type, RecipeContents& out,
                           std::string* why) const
{
    out = RecipeContents();
    auto refuse = [&](const std::string& reason) {
        logLine("recipe " + path + ": " + reason + ": not loaded");
        if (why)
            *why = reason;
        return false;
    };
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly))
        return refuse("cannot be read: " + file.errorString().toStdString());
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return refuse("cannot be read: " + file.errorString().toStdString());
    bool typeSeen = false;
    int lineNo = 0;
    // A version 2 file must be whole: every line readable and the end line counting them.
    const bool strict = data.startsWith("# presscon recipe 2\n") || data.startsWith("# presscon recipe 2\r\n");
    out.version = strict ? 2 : (data.startsWith("# presscon recipe") ? 1 : 0);
    int valueLines = 0;
    int endCount = -1;
    std::set<int> given;
    auto damaged = [&](const std::string& reason) {
        return refuse("line " + std::to_string(lineNo) + ": " + reason + ": damaged");
    };
    for (QByteArray line : data.split('\n')) {
        ++lineNo;
        if (line.endsWith('\r'))
            line.chop(1);
        // The empty piece that split() gives after the last line break is let through; text behind
        // the end line is not.
        if (strict && endCount >= 0 && !line.isEmpty())
            return damaged("text after the end line");
        // Must come before the test for comments, which would otherwise skip the end line because
        // it starts with #.
        if (strict && line.startsWith("# end ")) {
            bool ok = false;
            endCount = line.mid(6).toInt(&ok);
            if (!ok || endCount < 0)
                return damaged("bad end line");
            continue;
        }
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        // Split at the first equals sign, so a text value may contain others. Position 0 would
        // mean an empty name.
        const int eq = line.indexOf('=');
        if (eq <= 0) {
            if (strict)
                return damaged("not name=value");
            out.unreadable.push_back("line " + std::to_string(lineNo) + ": not name=value");
            continue;
        }
        // Counted before the name is looked up, so unknown variables and those of another type are
        // included. The type line is not, as typeSeen is still false there. That matches the count
        // saveRecipe() writes.
        if (typeSeen)
            ++valueLines;
        const std::string name = line.left(eq).toStdString();
        const std::string value = line.mid(eq + 1).toStdString();
        // The first line that is neither empty nor a comment must be the type line, so a recipe of
        // another type is refused before a value is looked at.
        if (!typeSeen) {
            if (name != "type" || value != type)
                return refuse("not of type " + type);
            typeSeen = true;
            continue;
        }
        const int i = indexOf(name);
        if (i < 0) {
            out.unknown.push_back(name);
            continue;
        }
        const VariableDescr& d = *m_descrs[static_cast<std::size_t>(i)];
        if (!d.hasRecipeType(type)) {
            out.otherType.push_back(name);
            continue;
        }
        RecipeContents::Entry e{i, VariableValue(d.kind), std::string()};
        bool ok = true;
        if (d.isCString() || d.kind == PLC_STRING) {
            ok = unescapeText(value, e.text);
        } else if (d.kind == PLC_REAL) {
            // "nan" and "inf" as written for such values.
            const double n = QString::fromStdString(value).toDouble(&ok);
            e.value.f = static_cast<float>(n);
        } else if (d.kind == PLC_BOOL) {
            ok = value == "0" || value == "1";
            e.value.b = value == "1";
        } else if (d.kind == PLC_UINT32) {
            const qulonglong n = QString::fromStdString(value).toULongLong(&ok);
            // The text is parsed as 64 bits and then held to 32, so 4294967296 is refused instead
            // of being cut to 0.
            ok = ok && n <= 4294967295ULL;
            e.value.u32 = static_cast<uint32_t>(n);
        } else {
            const qlonglong n = QString::fromStdString(value).toLongLong(&ok);
            ok = ok && n >= -2147483648LL && n <= 2147483647LL;
            e.value.i32 = static_cast<int32_t>(n);
        }
        if (!ok) {
            if (strict)
                return damaged("bad value for " + name);
            out.unreadable.push_back("line " + std::to_string(lineNo) + ": bad value for " + name);
            continue;
        }
        // A set, for the search for missing names below. The entries keep the file's order, and if
        // a variable occurs twice both are kept, so on loading the later one stays.
        given.insert(i);
        out.entries.push_back(std::move(e));
    }
    if (!typeSeen)
        return refuse("no type line");
    // Catches a file cut short at a line break, in which each remaining line is still readable:
    // with three value lines and no end line, endCount is -1 and differs from 3.
    if (strict && endCount != valueLines)
        return damaged(endCount < 0 ? "no end line" : "end line counts " + std::to_string(endCount) + " lines");
    for (std::size_t i = 0; i < m_descrs.size(); ++i)
        if (m_descrs[i]->hasRecipeType(type) && !given.count(static_cast<int>(i)))
            out.missing.push_back(m_descrs[i]->name);
    return true;
}

// Reads the whole file before the first write, so a refused file changes nothing. The values are
// then written one at a time in the file's order, remote ones going out to the controller. True
// means the file was accepted; the fate of a write is told by its ticket.
bool DataStore::loadRecipe(const std::string& path, const std::string& type, RecipeProgress progress)
{
    RecipeContents contents;
    if (!readRecipe(path, type, contents))
        return false;
    for (const std::string& name : contents.unknown)
        logLine("recipe " + path + ": unknown variable " + name + ", skipped");
    for (const std::string& name : contents.otherType)
        logLine("recipe " + path + ": " + name + " is not of type " + type + ", skipped");
    for (const std::string& line : contents.unreadable)
        logLine("recipe " + path + ": " + line + ", skipped");
    if (progress)
        progress(*this, std::string(), type, 0.0);
    const auto& entries = contents.entries;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const RecipeContents::Entry& e = entries[k];
        const VariableDescr& d = *m_descrs[static_cast<std::size_t>(e.index)];
        // setCString() serves both text kinds: it pads and cuts for a C string and passes a
        // PLC_STRING on to writeValue().
        if (d.isCString() || d.kind == PLC_STRING)
            setCString(e.index, e.text);
        else
            writeValue(e.index, e.value, false);
        // Reported after the write and counted from 1: with four entries the calls carry 25, 50,
        // 75 and 100.
        if (progress)
            progress(*this, d.name, type, 100.0 * static_cast<double>(k + 1) / static_cast<double>(entries.size()));
    }
    // Without entries the loop makes no call, so the end is told here and a caller waiting for 100
    // still gets it.
    if (progress && entries.empty())
        progress(*this, std::string(), type, 100.0);
    return true;
}

} // namespace Mivo
