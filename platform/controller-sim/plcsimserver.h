#pragma once
// Modbus TCP server standing in for the controller: holding registers 0..65535, kept in
// memory, served to any number of clients by one thread. Written registers keep their value
// across stop() and start().
#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace ControllerSim {

class PlcSimServer {
public:
    enum class Mode {
        Serve, // answer every request
        Drop,  // close every connection, accept new ones and close them at once
        Hang,  // keep the connections but answer nothing and accept nothing (requests time out)
        Busy,  // answer every read with the exception "server device busy", as a busy or
               // rebooting controller does
    };

    struct Stats {
        long connections = 0;   // connections accepted while serving
        long readRequests = 0;  // function 3
        long writeRequests = 0; // functions 6 and 16
        long otherRequests = 0;
        long exceptions = 0;    // requests answered with an exception
        int maxReadCount = 0;   // largest register count asked by one read request
    };

    // address: dotted IPv4 address to listen on ("0.0.0.0" for every address);
    // port 0: a free port is chosen at start() and kept for later starts.
    explicit PlcSimServer(std::string address = "127.0.0.1", int port = 0);
    ~PlcSimServer();
    PlcSimServer(const PlcSimServer&) = delete;
    PlcSimServer& operator=(const PlcSimServer&) = delete;

    // Declares registers as served and sets them. In strict mode a request touching a
    // register that was never declared is answered with "illegal data address".
    void addRegisters(int address, const std::vector<uint16_t>& values);
    void setRegister(int address, uint16_t value);
    void setRegisters(int address, const std::vector<uint16_t>& values);
    std::vector<uint16_t> registers(int address, int count) const;
    uint16_t reg(int address) const;
    void setStrict(bool strict);
    // Reads touching registers address .. address + count - 1 are answered with "illegal
    // data address" while `on` (a block the controller cannot serve).
    void refuseReads(int address, int count, bool on = true);

    // A refusal rule: requests of its kind that touch registers address .. address + count - 1
    // are answered with `exception` instead of being served (a refused write changes nothing),
    // or otherwise as `answer` says.
    // Rules are looked at in the order they were added; the first that refuses answers.
    struct Refusal {
        enum Kind { Reads, Writes };
        enum Answer {
            Exception, // the exception below
            Ignore,    // a normal answer, but a write changes nothing (a controller that keeps its value)
            Malformed, // a reply the client cannot take (too short)
            Silent,    // no answer at all (the request times out)
            Padded,    // a normal answer with two bytes too many (they break the next one); a
                       // write changes nothing
        };
        Kind kind = Reads;
        Answer answer = Exception;
        int address = 0;
        int count = 65536;
        int exception = 6;   // 6 server device busy, 2 illegal data address, ...
        long times = -1;     // requests it refuses in all; -1 without a limit
        int forMs = -1;      // refuses only so long after it was added; -1 for ever
        double share = 1.0;  // share of the matching requests refused (at random, seeded)
        // With everyMs > 0: refuses only in the first onMs of every everyMs since it was
        // added (a controller busy at regular times).
        int everyMs = 0;
        int onMs = 0;
        // Writes only of these values from `address` on (the write's registers there);
        // empty: any.
        std::vector<uint16_t> values;
    };
    // Adds a rule; returns its id.
    int addRefusal(const Refusal& rule);
    void removeRefusal(int id);
    void clearRefusals();
    // Requests a rule has refused so far.
    long refusedBy(int id) const;
    int declaredCount() const;

    // Listens and serves in a thread of its own. False (with a reason) when the address
    // cannot be bound.
    bool start(std::string* error = nullptr);
    // Closes every connection and the listening socket; idempotent.
    void stop();
    bool isRunning() const;

    const std::string& address() const { return m_address; }
    int port() const { return m_port.load(); }

    void setMode(Mode mode);
    Mode mode() const { return m_mode.load(); }
    // Every request is answered so many milliseconds after it arrived (a controller that
    // serves Modbus once per cycle); 0 answers at once.
    void setAnswerDelay(int ms);
    int answerDelay() const { return m_delayMs.load(); }

    // A write request as it arrived: its first register, how many it wrote, what those
    // registers held before it and the values it wrote.
    struct WriteRequest {
        int address = 0;
        int count = 0;
        std::vector<uint16_t> before;
        std::vector<uint16_t> values;
        int exception = 0; // the exception it was answered with; 0 when it was served
        bool kept = false; // answered as served, but the registers kept their values
        std::chrono::steady_clock::time_point at{}; // when it arrived
        long client = 0;      // the connection it came on (numbered from 1 as accepted)
        long readsBefore = 0; // read requests of its connection that arrived before it
    };

    Stats stats() const;
    // Also clears the per-register read counts and the write requests.
    void resetStats();
    // Write requests (functions 6 and 16) since start or resetStats(), in arrival order.
    std::vector<WriteRequest> writeRequests() const;
    // Read requests that covered the register (function 3), since start or resetStats().
    long readsOf(int address) const;
    // Read requests of each connection (WriteRequest::client) since it was accepted.
    std::map<long, long> readsByClient() const;

private:
    struct Impl;
    void serve();

    std::string m_address;
    std::atomic<int> m_port;
    std::atomic<Mode> m_mode{Mode::Serve};
    std::atomic<int> m_delayMs{0};
    std::unique_ptr<Impl> d;
    std::thread m_thread;
    std::mutex m_lifeMutex;
};

} // namespace ControllerSim
