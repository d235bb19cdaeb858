#pragma once
// Controller link of the engine: Modbus TCP through libmodbus.
//
// A worker thread per controller endpoint (host:port) polls the holding registers of the
// remote variables, batching adjacent registers (at most 125 per request). Values are
// exchanged as raw register words; the store converts them:
//   - a 32-bit value occupies two registers, high word first (register N = bits 31..16,
//     register N+1 = bits 15..0); floats travel as their IEEE-754 bit pattern;
//   - a C string occupies ceil(length/2) registers, two bytes per register, the first
//     byte in the high half.
// The GUI thread never waits on the network, except fetchNow(), which waits at most the
// given time (80 ms by default) and only while the link is online and answering: once a
// fetch has gone unanswered, further fetches of that endpoint do not wait until it answers
// again.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Mivo {

class ModbusConnector {
public:
    // Handle of one link endpoint, handed out by DataStore::getModbusConnection.
    class Connection {
    public:
        Connection(const std::string& host, int port);
        ~Connection();
        const std::string& host() const { return m_host; }
        int port() const { return m_port; }
        // The link's handle (libmodbus context) is set.
        bool connected() const { return m_connected.load(); }
        // Connected and the last exchange succeeded.
        bool online() const { return connected() && m_online.load(); }

        void setConnected(bool c) { m_connected.store(c); }
        void setOnline(bool o) { m_online.store(o); }

    private:
        std::string m_host;
        int m_port;
        std::atomic<bool> m_connected{false};
        std::atomic<bool> m_online{false};
    };

    // One remote variable as the link sees it.
    struct Point {
        int index = -1;          // store index
        std::string host;        // dotted IPv4
        int port = 502;
        int address = 0;         // first holding register
        int nRegisters = 2;      // 2 for a 32-bit value, ceil(len/2) for a C string
    };

    // Called in the worker thread when a point's registers differ from the last read
    // (and once for every point after the first successful read).
    // Also after every reconnect and after a write of the point, so that the store always
    // ends up with what the controller holds.
    using ReadHandler = std::function<void(int index, const std::vector<uint16_t>& regs)>;
    // Called in the worker thread whenever a link's online state changes.
    // The argument is the overall state (as getOnlineStatus returns it); with several
    // endpoints the handler is called when that overall state changes.
    using OnlineHandler = std::function<void(bool online)>;
    // Asked in the worker thread before each poll pass: false skips the point
    // (a block whose refresh is off).
    using PollFilter = std::function<bool(int index)>;
    // Called in the worker thread after each complete poll pass of an endpoint
    // (measurement hook for tests and benchmarks).
    using PassHandler = std::function<void()>;
    // Whether the value held of a point is the controller's present one.
    enum class Staleness {
        Fresh,   // read within its period
        Refused, // the controller answers its read with a Modbus exception
        Unread,  // not read for more than twice its period and a second (a busy controller)
    };
    // Called in the worker thread when a point's staleness changes: it turns stale, or fresh
    // again once read whole.
    using StaleHandler = std::function<void(int index, Staleness now)>;
    // Called in the worker thread when a write owed to the controller (owe()) is settled: a
    // read begun after it was owed shows what was written, or a later write of the point has
    // gone out.
    using OwedHandler = std::function<void(int index)>;
    // What became of a write (write()), told once per write through the write handler.
    enum class WriteFate {
        Taken,    // the controller answered it as done
        Refused,  // refused for good: an exception that says the request is wrong (01, 02, 03)
        Busy,     // refused for a moment (busy or another momentary exception) until its time ran out
        Lost,     // the link dropped it: a drop, a time-out, a reply that could not be taken, the
                  // link down or stopping, or its time ran out before it could go out
        Replaced, // a later write (or an owed one) of the point took its place
        Changed,  // refused for a moment, and the controller changed the value itself meanwhile
    };
    // Called when the fate of a write is known: in the worker thread, or in the caller's
    // thread for a write dropped at once (the link down). `exception` is the Modbus exception
    // code of the last refusal (0 when none).
    using WriteHandler = std::function<void(int index, uint64_t ticket, WriteFate fate, int exception)>;
    // How long a write refused for a moment is sent again (at each poll pass) by default.
    static constexpr int kWriteRetryMs = 10000;

    ModbusConnector();
    ~ModbusConnector();
    ModbusConnector(const ModbusConnector&) = delete;
    ModbusConnector& operator=(const ModbusConnector&) = delete;

    // Set up before start().
    void setPoints(std::vector<Point> points);
    void setReadHandler(ReadHandler h);
    void setOnlineHandler(OnlineHandler h);
    void setPollFilter(PollFilter f);
    void setPollInterval(int ms);              // pause between poll passes, default 50 ms
    void setReconnectDelay(int minMs, int maxMs); // back-off after a failure, default 200..5000 ms
    void setResponseTimeout(int ms);           // per request, default 500 ms
    int responseTimeout() const;
    void setUnitId(int unitId);                // Modbus unit (slave) id, default 1
    void setPassHandler(PassHandler h);
    void setStaleHandler(StaleHandler h);
    void setOwedHandler(OwedHandler h);
    void setWriteHandler(WriteHandler h);

    void start();
    // Idempotent; joins the workers. No handler is called once stop() has begun.
    void stop();
    bool running() const;

    // Queues a write of a point's registers; never blocks on the network. Registers beyond
    // the point's count are dropped, missing ones written as 0. It goes out before the next
    // read of the link, also in the middle of a poll pass, and after the writes made before
    // it (linkschedule.h). While the point's link is down the write is dropped and counted in
    // nErrors: the controller keeps its value and the reports after the reconnect bring the
    // store back in line with it. A write the controller refuses for a moment (busy, another
    // momentary exception) is sent again after a pause while the link stays up, until
    // `retryMs` after it was made (0: not again); the writes after it wait for it. A later
    // write of the point replaces it; a read showing that the controller changed the value
    // itself meanwhile ends it. Its fate is told through the write handler with `ticket`.
    void write(int index, std::vector<uint16_t> regs, uint64_t ticket = 0, int retryMs = kWriteRetryMs);
    // One of writes made as one.
    struct WritePart {
        int index = -1;
        std::vector<uint16_t> regs;
        uint64_t ticket = 0;
    };
    // Writes made as one, each as write() would: those of points side by side on one
    // connection go as one request (at most 123 registers), so that the controller takes or
    // refuses them together.
    void write(const std::vector<WritePart>& parts, int retryMs = kWriteRetryMs);
    // A write the panel owes the controller (the 0 that ends a command): kept until a read
    // begun after it was owed shows it. It replaces every write of the point the link holds
    // (queued, waiting to be sent again, or on the wire: refused, that one is not sent again),
    // and goes out ahead of every other write of its endpoint, again after a short pause
    // whatever refused it before (a busy answer, an exception, a value the controller does not
    // hold; a drop: it waits over a drop and goes first when its endpoint is back, whatever the
    // other endpoints do). One whose write or read-back cost the connection (no answer, a reply
    // that cannot be taken) goes after the first full poll pass of the connection, after a
    // pause that grows (a few seconds at most). A later write of the point that the controller
    // takes settles it.
    void owe(int index, std::vector<uint16_t> regs);
    // Owed writes not settled yet: of one point, or of every point.
    bool owes(int index) const;
    // The controller has taken the point's owed write (or none is owed).
    bool owedTaken(int index) const;
    int owedCount() const;
    // Why the controller has not taken the owed write of the point yet ("" when it has not
    // refused it): "busy", "exception N", "no answer", "the link is down", "the controller
    // keeps its value".
    std::string owedRefusal(int index) const;
    // Synchronous fresh read of one point; waits at most timeoutMs, and not at all while
    // the point's link is offline or busy, or a fetch of it went unanswered since its last
    // answer.
    // True when regs were filled. A value handed back here is not reported again through
    // the read handler (one the caller gave up on is).
    // Not to be called from a handler (returns false).
    bool fetchNow(int index, std::vector<uint16_t>& regs, int timeoutMs = 80);

    // The handle of the endpoint serving the point at index (or a handle of the first
    // endpoint when the index is not a point). Never null after setPoints().
    std::shared_ptr<Connection> connection(int index) const;

    // Link errors since the link was last healthy: failed connects, requests and writes,
    // and writes dropped while the link was down. Each endpoint's errors are taken back out
    // after its next poll pass without an error, so the count is 0 while the link works.
    // Read as an int.
    std::atomic<int> nErrors{0};
    // Online state of the link: true when every endpoint is online. a and b receive the
    // number of endpoints online and in all.
    bool getOnlineStatus(int& a, int& b) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace Mivo
