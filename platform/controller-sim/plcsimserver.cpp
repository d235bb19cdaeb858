/*
 * Simulates a controller's holding registers over Modbus TCP, with one thread serving all clients.
 * start() opens the socket and a wake pipe and launches serve(), which waits in select(), counts
 * each request it receives, delays it if asked, and then answers according to the mode, the
 * refusal rules, the refused or undeclared registers, or the register map, in that order.
 * Registers, rules and statistics are shared with callers under Impl::m, while the sockets and the
 * Modbus context belong to the thread. stop() sets a flag, wakes the thread and joins it.
 */
#include "plcsimserver.h"

#include <modbus.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

namespace ControllerSim {

namespace {
constexpr int kRegisterCount = 65536;

// A reply to the query (a TCP frame) that names another register count than the request
// asked: a client takes it as invalid data.
void replyMalformed(int sock, const uint8_t* query, int headerLength)
{
    // The request's header is reused so that transaction and unit id still match; only the length
    // is rewritten below.
    std::vector<uint8_t> out(query, query + headerLength);
    const uint8_t* q = query + headerLength;
    const int function = q[0];
    if (function == MODBUS_FC_READ_HOLDING_REGISTERS) {
        const int count = (q[3] << 8) | q[4];
        // Two bytes are one register, so a request for one gets two and a request for more gets
        // one.
        const int bytes = count == 1 ? 4 : 2;
        out.push_back(uint8_t(function));
        out.push_back(uint8_t(bytes));
        out.insert(out.end(), size_t(bytes), 0);
    } else {
        // Write: function, address and a count one more than written.
        const int count = function == MODBUS_FC_WRITE_SINGLE_REGISTER ? 1 : ((q[3] << 8) | q[4]);
        out.insert(out.end(), q, q + 3);
        out.push_back(uint8_t((count + 1) >> 8));
        out.push_back(uint8_t((count + 1) & 0xff));
    }
    // The unit id is the last header byte but counts towards the length: a read answer with 2 data
    // bytes has 11 bytes in all and the length 11 - 7 + 1 = 5.
    const size_t length = out.size() - size_t(headerLength) + 1; // unit id and the PDU
    out[4] = uint8_t(length >> 8);
    out[5] = uint8_t(length & 0xff);
    (void)!::send(sock, out.data(), out.size(), MSG_NOSIGNAL);
}
}

struct PlcSimServer::Impl {
    mutable std::mutex m; // registers, declarations, statistics
    modbus_mapping_t* map = nullptr;
    std::vector<bool> declared = std::vector<bool>(kRegisterCount, false);
    std::vector<bool> refused = std::vector<bool>(kRegisterCount, false);
    // Number of true entries in declared, kept in step by addRegisters().
    int nDeclared = 0;
    bool strict = false;
    Stats stats;
    std::vector<long> readCounts = std::vector<long>(kRegisterCount, 0);
    std::vector<WriteRequest> writes;

    struct Rule {
        int id;
        Refusal r;
        // Start of the rule's clock, for both forMs and the everyMs cycle.
        std::chrono::steady_clock::time_point added;
        long refused = 0;
    };
    // In the order added; the first rule that matches a request answers it.
    std::vector<Rule> rules;
    int nextRuleId = 1;
    // The fixed seed gives the same sequence of draws in every run.
    std::mt19937 random{20261218u};

    // Whether a write of count registers from address writes `values` from `at` on.
    static bool carries(int address, int count, const uint8_t* data, int at, const std::vector<uint16_t>& values)
    {
        // The values must lie wholly inside the write. A write of 4 registers from 100 can carry 2
        // values at 102 (104 <= 104) but not at 103.
        if (at < address || at + int(values.size()) > address + count)
            return false;
        for (size_t k = 0; k < values.size(); ++k) {
            // Position in the write: for at 102 and address 100 the comparison starts at index 2,
            // which is byte 4 of the data.
            const size_t i = size_t(at - address) + k;
            if (uint16_t((data[2 * i] << 8) | data[2 * i + 1]) != values[k])
                return false;
        }
        return true;
    }

    // How a rule answers the request; exception 0 and Exception when none refuses it.
    // `data`: a write's values, high byte first.
    struct Ruled {
        Refusal::Answer answer = Refusal::Exception;
        int exception = 0;
    };
    // Tries the rules in order and returns the answer of the first that passes every test. Call it
    // with the lock held, since it changes the rule's counter and the random generator.
    Ruled refusalOf(bool read, int address, int count, const uint8_t* data)
    {
        const auto now = std::chrono::steady_clock::now();
        for (Rule& rule : rules) {
            const Refusal& r = rule.r;
            // The kind must fit and the ranges must share a register: a rule for 10 to 14 meets a
            // request for 14 and 15, but not one starting at 15.
            if ((r.kind == Refusal::Reads) != read || address + count <= r.address
                || address >= r.address + r.count)
                continue;
            // A negative times sets no limit; otherwise the rule stays in the list but stops
            // matching once used up.
            if (r.times >= 0 && rule.refused >= r.times)
                continue;
            if (r.forMs >= 0 && now - rule.added > std::chrono::milliseconds(r.forMs))
                continue;
            // With everyMs 1000 and onMs 200 the rule acts in the first 200 ms of each second
            // since it was added: at 2150 ms it refuses, at 2200 ms it does not.
            if (r.everyMs > 0
                && std::chrono::duration_cast<std::chrono::milliseconds>(now - rule.added).count() % r.everyMs >= r.onMs)
                continue;
            // A rule with values refuses only writes that carry them at the rule's own address.
            if (!read && !r.values.empty() && !carries(address, count, data, r.address, r.values))
                continue;
            // Drawn last, so requests that fail another test use up no random number. A share of
            // 0.05 refuses draws below 0.05; a share of 1 draws nothing.
            if (r.share < 1.0 && std::uniform_real_distribution<double>(0.0, 1.0)(random) >= r.share)
                continue;
            ++rule.refused;
            return {r.answer, r.answer == Refusal::Exception ? r.exception : 0};
        }
        return {};
    }

    // A write request that arrived at `at`, with the registers it is about to change (under
    // the lock) and the values it carries, high byte first from `data`.
    WriteRequest writeRequest(int address, int count, const uint8_t* data,
                              std::chrono::steady_clock::time_point at) const
    {
        WriteRequest w;
        w.address = address;
        w.count = count;
        w.at = at;
        // The count comes from the request, so the loop is capped; w.count keeps the number asked
        // for, and the two lists can be shorter.
        for (int k = 0; k < count && k < MODBUS_MAX_WRITE_REGISTERS; ++k) {
            const int a = address + k;
            // Registers beyond the map are recorded as 0.
            w.before.push_back(a >= 0 && a < kRegisterCount ? map->tab_registers[a] : 0);
            w.values.push_back(uint16_t((data[2 * k] << 8) | data[2 * k + 1]));
        }
        return w;
    }

    // Owned by the serving thread while it runs.
    modbus_t* ctx = nullptr;
    int listenFd = -1;
    // Pipe that interrupts select(): the thread reads end 0, wakeUp() writes to end 1. Both are -1
    // while there is no pipe.
    int wake[2] = {-1, -1};
    std::vector<int> clients;
    // Same index as clients, so the two lists must grow and shrink together.
    std::vector<long> clientIds; // beside clients
    // Ids are not reused, unlike descriptors, so the counts of an old connection are not mixed
    // with those of a new one.
    long nextClientId = 1;
    std::map<long, long> clientReads; // guarded by m
    std::atomic<bool> stopFlag{false};

    bool anyRefused(int address, int count) const
    {
        for (int a = std::max(0, address); a < std::min(address + count, kRegisterCount); ++a)
            if (refused[size_t(a)])
                return true;
        return false;
    }

    bool allDeclared(int address, int count) const
    {
        // A range that leaves the map counts as not declared.
        if (address < 0 || count < 0 || address + count > kRegisterCount)
            return false;
        for (int a = address; a < address + count; ++a)
            if (!declared[size_t(a)])
                return false;
        return true;
    }

    void wakeUp()
    {
        // Without a pipe no thread is waiting, and there is nothing to wake.
        if (wake[1] >= 0) {
            const char c = 1;
            (void)!::write(wake[1], &c, 1);
        }
    }
};

PlcSimServer::PlcSimServer(std::string address, int port)
    : m_address(std::move(address)), m_port(port), d(new Impl)
{
    // Holding registers only. start() checks the result and reports a failed allocation.
    d->map = modbus_mapping_new(0, 0, kRegisterCount, 0);
}

PlcSimServer::~PlcSimServer()
{
    // The thread answers from the map, so it must have ended before the map is freed.
    stop();
    modbus_mapping_free(d->map);
}

void PlcSimServer::addRegisters(int address, const std::vector<uint16_t>& values)
{
    std::lock_guard<std::mutex> lk(d->m);
    for (size_t i = 0; i < values.size(); ++i) {
        const int a = address + int(i);
        if (a < 0 || a >= kRegisterCount)
            continue;
        // A register declared twice counts once, but its value is replaced each time.
        if (!d->declared[size_t(a)]) {
            d->declared[size_t(a)] = true;
            ++d->nDeclared;
        }
        d->map->tab_registers[a] = values[i];
    }
}

void PlcSimServer::setRegister(int address, uint16_t value)
{
    setRegisters(address, {value});
}

// Changes values without declaring the registers, so in strict mode an undeclared one is still
// refused.
void PlcSimServer::setRegisters(int address, const std::vector<uint16_t>& values)
{
    std::lock_guard<std::mutex> lk(d->m);
    for (size_t i = 0; i < values.size(); ++i) {
        const int a = address + int(i);
        if (a >= 0 && a < kRegisterCount)
            d->map->tab_registers[a] = values[i];
    }
}

std::vector<uint16_t> PlcSimServer::registers(int address, int count) const
{
    std::vector<uint16_t> out;
    std::lock_guard<std::mutex> lk(d->m);
    // Registers outside the map read as 0, so a positive count gives exactly that many entries;
    // reg() relies on this when it takes the first.
    for (int a = address; a < address + count; ++a)
        out.push_back(a >= 0 && a < kRegisterCount ? d->map->tab_registers[a] : 0);
    return out;
}

uint16_t PlcSimServer::reg(int address) const
{
    return registers(address, 1).front();
}

void PlcSimServer::setStrict(bool strict)
{
    std::lock_guard<std::mutex> lk(d->m);
    d->strict = strict;
}

void PlcSimServer::refuseReads(int address, int count, bool on)
{
    std::lock_guard<std::mutex> lk(d->m);
    // The range is clamped to the map. Only reads are affected: serve() answers them with "illegal
    // data address".
    for (int a = std::max(0, address); a < std::min(address + count, kRegisterCount); ++a)
        d->refused[size_t(a)] = on;
}

int PlcSimServer::addRefusal(const Refusal& rule)
{
    std::lock_guard<std::mutex> lk(d->m);
    // Ids only count up, so the id of a removed rule does not come to mean a newer one.
    const int id = d->nextRuleId++;
    d->rules.push_back({id, rule, std::chrono::steady_clock::now(), 0});
    return id;
}

void PlcSimServer::removeRefusal(int id)
{
    std::lock_guard<std::mutex> lk(d->m);
    d->rules.erase(std::remove_if(d->rules.begin(), d->rules.end(), [id](const Impl::Rule& r) { return r.id == id; }),
                   d->rules.end());
}

void PlcSimServer::clearRefusals()
{
    std::lock_guard<std::mutex> lk(d->m);
    d->rules.clear();
}

long PlcSimServer::refusedBy(int id) const
{
    std::lock_guard<std::mutex> lk(d->m);
    for (const auto& r : d->rules)
        if (r.id == id)
            return r.refused;
    // Also the answer for a rule already removed, whose counter went with it.
    return 0;
}

int PlcSimServer::declaredCount() const
{
    std::lock_guard<std::mutex> lk(d->m);
    return d->nDeclared;
}

bool PlcSimServer::start(std::string* error)
{
    std::lock_guard<std::mutex> life(m_lifeMutex);
    // Starting a running server changes nothing and reports success.
    if (m_thread.joinable())
        return true;
    // Undoes whatever has been set up so far, so that start() can be tried again.
    auto fail = [&](const std::string& what) {
        if (error)
            *error = what;
        if (d->listenFd >= 0)
            ::close(d->listenFd);
        d->listenFd = -1;
        if (d->ctx)
            modbus_free(d->ctx);
        d->ctx = nullptr;
        return false;
    };
    if (!d->map)
        return fail("out of memory");
    d->ctx = modbus_new_tcp(m_address.c_str(), m_port.load());
    if (!d->ctx)
        return fail(std::string("bad address: ") + modbus_strerror(errno));
    // A client that stops half-way through a request is given up after this time.
    modbus_set_response_timeout(d->ctx, 0, 500000);
    modbus_set_byte_timeout(d->ctx, 0, 500000);
    d->listenFd = modbus_tcp_listen(d->ctx, 64);
    if (d->listenFd < 0)
        return fail("cannot listen on " + m_address + ":" + std::to_string(m_port.load()) + ": "
                    + std::strerror(errno));
    ::fcntl(d->listenFd, F_SETFD, FD_CLOEXEC);
    sockaddr_in sa{};
    socklen_t len = sizeof sa;
    // Port 0 lets the system pick one. The real port is stored, so callers can ask for it and a
    // later start() uses it again.
    if (::getsockname(d->listenFd, reinterpret_cast<sockaddr*>(&sa), &len) == 0)
        m_port.store(ntohs(sa.sin_port));
    // Non-blocking, because serve() drains the pipe until a read fails, and wakeUp() must not wait
    // on a full pipe.
    if (::pipe2(d->wake, O_CLOEXEC | O_NONBLOCK) != 0)
        return fail(std::string("pipe: ") + std::strerror(errno));
    // stop() leaves the flag set, so it is cleared before the new thread can look at it.
    d->stopFlag.store(false);
    m_thread = std::thread(&PlcSimServer::serve, this);
    return true;
}

void PlcSimServer::stop()
{
    std::lock_guard<std::mutex> life(m_lifeMutex);
    if (!m_thread.joinable())
        return;
    // The flag goes first: if the wake-up came first, the thread could use it up, see no stop and
    // wait again.
    d->stopFlag.store(true);
    d->wakeUp();
    // The pipe is closed only after the join, as the thread still selects on it. The listening
    // socket and the context are released by serve() itself.
    m_thread.join();
    ::close(d->wake[0]);
    ::close(d->wake[1]);
    d->wake[0] = d->wake[1] = -1;
}

bool PlcSimServer::isRunning() const
{
    // True from a successful start() until stop() has joined the thread.
    return m_thread.joinable();
}

void PlcSimServer::setMode(Mode mode)
{
    // Stored before waking, so the next turn of the loop sees it. Leaving Hang depends on the
    // wake-up, since only the pipe is watched then.
    m_mode.store(mode);
    d->wakeUp();
}

void PlcSimServer::setAnswerDelay(int ms)
{
    m_delayMs.store(std::max(0, ms));
}

PlcSimServer::Stats PlcSimServer::stats() const
{
    std::lock_guard<std::mutex> lk(d->m);
    return d->stats;
}

void PlcSimServer::resetStats()
{
    std::lock_guard<std::mutex> lk(d->m);
    // The reads per client, the rules and their counters are kept.
    d->stats = Stats();
    std::fill(d->readCounts.begin(), d->readCounts.end(), 0);
    d->writes.clear();
}

std::vector<PlcSimServer::WriteRequest> PlcSimServer::writeRequests() const
{
    std::lock_guard<std::mutex> lk(d->m);
    return d->writes;
}

std::map<long, long> PlcSimServer::readsByClient() const
{
    std::lock_guard<std::mutex> lk(d->m);
    return d->clientReads;
}

long PlcSimServer::readsOf(int address) const
{
    if (address < 0 || address >= kRegisterCount)
        return 0;
    std::lock_guard<std::mutex> lk(d->m);
    return d->readCounts[size_t(address)];
}

void PlcSimServer::serve()
{
    std::vector<uint8_t> query(MODBUS_TCP_MAX_ADU_LENGTH);
    const int hl = modbus_get_header_length(d->ctx);
    auto closeClient = [&](size_t i) {
        ::close(d->clients[i]);
        d->clients.erase(d->clients.begin() + long(i));
        d->clientIds.erase(d->clientIds.begin() + long(i));
    };

    while (!d->stopFlag.load()) {
        // Read once per turn, so everything handled in this turn follows the same mode.
        const Mode mode = m_mode.load();
        if (mode == Mode::Drop)
            while (!d->clients.empty())
                closeClient(d->clients.size() - 1);

        fd_set rd;
        FD_ZERO(&rd);
        FD_SET(d->wake[0], &rd);
        int maxFd = d->wake[0];
        // While hanging, sockets stay open but are not watched, so clients get no answer instead
        // of an error.
        if (mode != Mode::Hang) {
            FD_SET(d->listenFd, &rd);
            maxFd = std::max(maxFd, d->listenFd);
            for (int c : d->clients) {
                FD_SET(c, &rd);
                maxFd = std::max(maxFd, c);
            }
        }
        const int n = ::select(maxFd + 1, &rd, nullptr, nullptr, nullptr);
        if (n < 0) {
            // After an interrupted select() the set cannot be relied on, so the turn starts over.
            if (errno == EINTR)
                continue;
            break;
        }
        if (FD_ISSET(d->wake[0], &rd)) {
            char buf[64];
            // Several wake-ups may have piled up; emptying the pipe lets one turn cover them all.
            while (::read(d->wake[0], buf, sizeof buf) > 0) {
            }
            continue; // look at the stop flag and the mode again
        }
        if (mode == Mode::Hang)
            continue;

        if (FD_ISSET(d->listenFd, &rd)) {
            const int c = ::accept4(d->listenFd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c >= 0) {
                // An fd_set cannot hold descriptors from FD_SETSIZE on, so such a connection is
                // closed at once.
                if (mode == Mode::Drop || c >= FD_SETSIZE) {
                    ::close(c);
                } else {
                    const int one = 1;
                    ::setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
                    d->clients.push_back(c);
                    d->clientIds.push_back(d->nextClientId++);
                    std::lock_guard<std::mutex> lk(d->m);
                    ++d->stats.connections;
                }
            }
        }

        // Backwards, because closeClient(i) moves only the entries after i, which are already
        // handled. A client accepted just now is not in the set and waits for the next turn.
        for (size_t i = d->clients.size(); i-- > 0;) {
            const int c = d->clients[i];
            const long client = d->clientIds[i];
            if (!FD_ISSET(c, &rd))
                continue;
            // One context serves all clients, so it is pointed at this client's socket before
            // receiving and replying.
            modbus_set_socket(d->ctx, c);
            const int len = modbus_receive(d->ctx, query.data());
            // The client has gone or its request could not be read.
            if (len < 0) {
                closeClient(i);
                continue;
            }
            if (len == 0)
                continue; // not for this unit
            const uint8_t* q = query.data() + hl;
            const int function = q[0];
            // High byte first: 0x01 0x2C is register 300.
            const int address = (q[1] << 8) | q[2];
            int count = 0;
            // Held until this request is answered, except during the delay, so a caller's change
            // falls before or after a reply and not into it.
            std::unique_lock<std::mutex> lk(d->m);
            switch (function) {
            case MODBUS_FC_READ_HOLDING_REGISTERS:
                count = (q[3] << 8) | q[4];
                ++d->stats.readRequests;
                ++d->clientReads[client];
                d->stats.maxReadCount = std::max(d->stats.maxReadCount, count);
                // Clamped, since a request may run past the last register.
                for (int a = address; a < std::min(address + count, kRegisterCount); ++a)
                    ++d->readCounts[size_t(a)];
                break;
            case MODBUS_FC_WRITE_SINGLE_REGISTER:
                count = 1;
                ++d->stats.writeRequests;
                // Recorded before the reply, because modbus_reply() stores the new values and the
                // old ones would be lost. The single value follows function and address, hence q +
                // 3.
                d->writes.push_back(d->writeRequest(address, count, q + 3, std::chrono::steady_clock::now()));
                d->writes.back().client = client;
                d->writes.back().readsBefore = d->clientReads[client];
                break;
            case MODBUS_FC_WRITE_MULTIPLE_REGISTERS:
                count = (q[3] << 8) | q[4];
                ++d->stats.writeRequests;
                // Function, address, register count and a byte count take six bytes before the
                // values.
                d->writes.push_back(d->writeRequest(address, count, q + 6, std::chrono::steady_clock::now()));
                d->writes.back().client = client;
                d->writes.back().readsBefore = d->clientReads[client];
                break;
            default:
                ++d->stats.otherRequests;
                break;
            }
            // Counted as it arrived; answered so much later (statistics may be reset meanwhile).
            const size_t writeAt = d->writes.size() - 1;
            // Looks the record up by index each time: resetStats() can empty the list during the
            // delay, which would leave a pointer dangling.
            auto arrived = [&]() -> WriteRequest* {
                return writeAt < d->writes.size() ? &d->writes[writeAt] : nullptr;
            };
            if (const int delay = m_delayMs.load()) {
                // Callers can use the server while it waits, but the other clients wait too, since
                // one thread serves them all.
                lk.unlock();
                std::this_thread::sleep_for(std::chrono::milliseconds(delay));
                lk.lock();
            }
            int rc;
            const bool read = function == MODBUS_FC_READ_HOLDING_REGISTERS;
            const bool write = function == MODBUS_FC_WRITE_SINGLE_REGISTER
                || function == MODBUS_FC_WRITE_MULTIPLE_REGISTERS;
            const uint8_t* data = function == MODBUS_FC_WRITE_SINGLE_REGISTER ? q + 3 : q + 6;
            // Other functions and empty requests bypass the rules and get a default Ruled, which
            // refuses nothing.
            const Impl::Ruled ruled = (read || write) && count > 0 ? d->refusalOf(read, address, count, data)
                                                                    : Impl::Ruled();
            // Busy wins over the rules, but they have been asked above, so their counters move
            // even now.
            if (read && mode == Mode::Busy) {
                ++d->stats.exceptions;
                rc = modbus_reply_exception(d->ctx, query.data(), MODBUS_EXCEPTION_SLAVE_OR_SERVER_BUSY);
            } else if (ruled.answer == Refusal::Silent) {
                // Not negative, so the connection stays open and the client runs into its own
                // timeout.
                rc = 0; // no answer
            } else if (ruled.answer == Refusal::Malformed) {
                replyMalformed(c, query.data(), hl);
                rc = 0;
            } else if (ruled.answer == Refusal::Padded) {
                const int end = std::min(address + count, kRegisterCount);
                // Saved and put back around the reply, so a padded write leaves the registers as
                // they were.
                std::vector<uint16_t> keep(d->map->tab_registers + address, d->map->tab_registers + end);
                rc = modbus_reply(d->ctx, query.data(), len, d->map);
                std::copy(keep.begin(), keep.end(), d->map->tab_registers + address);
                // Two bytes more than the reply's length field announces.
                const uint8_t extra[2] = {0, 0};
                if (rc >= 0)
                    (void)!::send(c, extra, sizeof extra, MSG_NOSIGNAL);
            } else if (ruled.answer == Refusal::Ignore) {
                // Answered as served; a write changes nothing.
                if (write) {
                    if (WriteRequest* w = arrived())
                        w->kept = true;
                    // modbus_reply() stores and answers in one step, so the old values are
                    // restored afterwards. The lock is held throughout, so no caller sees the
                    // written ones.
                    std::vector<uint16_t> keep(d->map->tab_registers + address,
                                               d->map->tab_registers + std::min(address + count, kRegisterCount));
                    rc = modbus_reply(d->ctx, query.data(), len, d->map);
                    std::copy(keep.begin(), keep.end(), d->map->tab_registers + address);
                } else {
                    rc = modbus_reply(d->ctx, query.data(), len, d->map);
                }
            } else if (ruled.exception) {
                ++d->stats.exceptions;
                if (write && arrived())
                    arrived()->exception = ruled.exception;
                rc = modbus_reply_exception(d->ctx, query.data(), unsigned(ruled.exception));
            } else if ((read && d->anyRefused(address, count))
                       || (d->strict && count > 0 && !d->allDeclared(address, count))) {
                // Strict covers writes as well as reads. Other functions have count 0 here and go
                // on to modbus_reply().
                ++d->stats.exceptions;
                if (write && arrived())
                    arrived()->exception = MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS;
                rc = modbus_reply_exception(d->ctx, query.data(), MODBUS_EXCEPTION_ILLEGAL_DATA_ADDRESS);
            } else {
                if (function == MODBUS_FC_READ_HOLDING_REGISTERS
                    && (count < 1 || count > MODBUS_MAX_READ_REGISTERS || address + count > kRegisterCount))
                    ++d->stats.exceptions; // the reply below answers with an exception
                // Builds the answer from the map and, for a write, stores its values there.
                rc = modbus_reply(d->ctx, query.data(), len, d->map);
            }
            // The reply could not be sent, so the connection is given up.
            if (rc < 0)
                closeClient(i);
        }
    }

    while (!d->clients.empty())
        closeClient(d->clients.size() - 1);
    ::close(d->listenFd);
    d->listenFd = -1;
    // The context may still name a client socket closed above, so it is detached before being
    // freed.
    modbus_set_socket(d->ctx, -1);
    modbus_free(d->ctx);
    // A later start() builds a new context.
    d->ctx = nullptr;
}

} // namespace ControllerSim
