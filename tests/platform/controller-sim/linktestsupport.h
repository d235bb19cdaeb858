#pragma once
// What the link tests share: a recorder of what the link's worker reports, the requests of
// each poll pass, and a register layout as a database lays it out.
#include "plcsimserver.h"

#include <modbusconnector.h>

#include <QElapsedTimer>
#include <QtTest>

#include <map>
#include <mutex>
#include <vector>

using ControllerSim::PlcSimServer;
using Mivo::ModbusConnector;
using Regs = std::vector<uint16_t>;
using Staleness = ModbusConnector::Staleness;

namespace {

// Records what the link's worker reports.
struct Recorder {
    mutable std::mutex m;
    std::map<int, std::vector<Regs>> reads; // index -> every report, in order
    std::vector<bool> online;
    int passes = 0;
    std::map<int, Staleness> staleness; // index -> the last staleness told
    std::map<int, int> turnedStale;     // index -> how often it turned stale

    void attach(ModbusConnector& c)
    {
        c.setReadHandler([this](int index, const Regs& regs) {
            std::lock_guard<std::mutex> lk(m);
            reads[index].push_back(regs);
        });
        c.setOnlineHandler([this](bool on) {
            std::lock_guard<std::mutex> lk(m);
            online.push_back(on);
        });
        c.setPassHandler([this] {
            std::lock_guard<std::mutex> lk(m);
            ++passes;
        });
        c.setStaleHandler([this](int index, Staleness now) {
            std::lock_guard<std::mutex> lk(m);
            if (now != Staleness::Fresh && staleness[index] == Staleness::Fresh)
                ++turnedStale[index];
            staleness[index] = now;
        });
    }
    Staleness stalenessOf(int index) const
    {
        std::lock_guard<std::mutex> lk(m);
        auto it = staleness.find(index);
        return it == staleness.end() ? Staleness::Fresh : it->second;
    }
    int timesStale(int index) const
    {
        std::lock_guard<std::mutex> lk(m);
        auto it = turnedStale.find(index);
        return it == turnedStale.end() ? 0 : it->second;
    }
    int count(int index) const
    {
        std::lock_guard<std::mutex> lk(m);
        auto it = reads.find(index);
        return it == reads.end() ? 0 : int(it->second.size());
    }
    Regs lastOf(int index) const
    {
        std::lock_guard<std::mutex> lk(m);
        auto it = reads.find(index);
        return it == reads.end() || it->second.empty() ? Regs() : it->second.back();
    }
    int totalReads() const
    {
        std::lock_guard<std::mutex> lk(m);
        int n = 0;
        for (const auto& r : reads)
            n += int(r.second.size());
        return n;
    }
    int passCount() const
    {
        std::lock_guard<std::mutex> lk(m);
        return passes;
    }
    std::vector<bool> onlineEvents() const
    {
        std::lock_guard<std::mutex> lk(m);
        return online;
    }
};

ModbusConnector::Point point(int index, int port, int address, int n = 2)
{
    ModbusConnector::Point p;
    p.index = index;
    p.host = "127.0.0.1";
    p.port = port;
    p.address = address;
    p.nRegisters = n;
    return p;
}

Regs word32(uint32_t v)
{
    return {uint16_t(v >> 16), uint16_t(v & 0xffff)};
}

// Makes the link fast to fail and to come back in tests.
void quick(ModbusConnector& c, int pollMs = 10)
{
    c.setPollInterval(pollMs);
    c.setReconnectDelay(20, 200);
    c.setResponseTimeout(200);
}

// The read requests the server answered in each poll pass of the link, taken at the end of
// every pass (in the worker, between two passes). Replaces the link's pass handler.
class PassRequests {
public:
    explicit PassRequests(const PlcSimServer& server) : m_server(server)
    {
        m_ends.push_back(server.stats().readRequests);
    }
    void attach(ModbusConnector& link)
    {
        link.setPassHandler([this, &link] {
            std::lock_guard<std::mutex> lk(m_m);
            m_ends.push_back(m_server.stats().readRequests);
            if (link.nErrors.load() > 0)
                ++m_passesWithErrors;
        });
    }
    // Passes ended so far.
    int count() const { return int(ends().size()) - 1; }
    // Passes that ended with errors counted (nErrors above 0) so far.
    int passesWithErrors() const
    {
        std::lock_guard<std::mutex> lk(m_m);
        return m_passesWithErrors;
    }
    // After the server's statistics were reset while the link was offline.
    void restart()
    {
        std::lock_guard<std::mutex> lk(m_m);
        m_ends.assign(1, 0);
    }
    // The requests of each of the next n passes, the one under way first; fewer when the
    // link makes no progress.
    std::vector<long> next(int n)
    {
        size_t from;
        {
            std::lock_guard<std::mutex> lk(m_m);
            from = m_ends.size() - 1;
        }
        QElapsedTimer t;
        t.start();
        while (ends().size() < from + 1 + size_t(n) && t.elapsed() < 20000)
            QTest::qWait(5);
        const std::vector<long> e = ends();
        std::vector<long> perPass;
        for (size_t k = from; k + 1 < e.size() && perPass.size() < size_t(n); ++k)
            perPass.push_back(e[k + 1] - e[k]);
        return perPass;
    }

private:
    std::vector<long> ends() const
    {
        std::lock_guard<std::mutex> lk(m_m);
        return m_ends;
    }
    const PlcSimServer& m_server;
    mutable std::mutex m_m;
    std::vector<long> m_ends;
    int m_passesWithErrors = 0;
};

// Registers as a database lays them out: values 0..29 three registers apart (one request
// across the gaps, 30 without), values 30..49 side by side from 1000 (one request) and
// value 50 far away at 5000 (a request of its own): three requests a pass when merged.
constexpr int kLayoutPoints = 51;
constexpr long kLayoutMerged = 3;

int layoutAddress(int index)
{
    return index < 30 ? 3 * index : index < 50 ? 1000 + 2 * (index - 30) : 5000;
}

void serveLayout(PlcSimServer& server)
{
    for (int i = 0; i < kLayoutPoints; ++i)
        server.addRegisters(layoutAddress(i), word32(uint32_t(100 + i)));
}

// A link reading the layout from a started server, its reports and requests recorded.
struct LayoutLink {
    Recorder rec; // outlives the link that reports to it
    PassRequests perPass;
    ModbusConnector link;

    explicit LayoutLink(const PlcSimServer& server, int pollMs = 10) : perPass(server)
    {
        rec.attach(link);
        perPass.attach(link);
        quick(link, pollMs);
        std::vector<ModbusConnector::Point> pts;
        for (int i = 0; i < kLayoutPoints; ++i)
            pts.push_back(point(i, server.port(), layoutAddress(i)));
        link.setPoints(pts);
        link.start();
    }
};

// The fates of writes the link told, in the order told.
struct Fates {
    using Fate = ModbusConnector::WriteFate;
    mutable std::mutex m;
    std::vector<std::pair<uint64_t, Fate>> told;
    void attach(ModbusConnector& link)
    {
        link.setWriteHandler([this](int, uint64_t ticket, Fate fate, int) {
            std::lock_guard<std::mutex> lk(m);
            told.push_back({ticket, fate});
        });
    }
    std::vector<std::pair<uint64_t, Fate>> all() const
    {
        std::lock_guard<std::mutex> lk(m);
        return told;
    }
    std::vector<Fate> of(uint64_t ticket) const
    {
        std::vector<Fate> out;
        for (const auto& t : all())
            if (t.first == ticket)
                out.push_back(t.second);
        return out;
    }
};

// Write requests of the register pair at `address`, the refused ones too.
inline std::vector<PlcSimServer::WriteRequest> writesOf(const PlcSimServer& server, int address)
{
    std::vector<PlcSimServer::WriteRequest> out;
    for (const auto& w : server.writeRequests())
        if (w.address <= address && w.address + w.count >= address + 2)
            out.push_back(w);
    return out;
}

// The controller answers writes of the register pair at `address` with `exception`.
inline PlcSimServer::Refusal writesOfPoint(int address, int exception)
{
    PlcSimServer::Refusal r;
    r.kind = PlcSimServer::Refusal::Writes;
    r.address = address;
    r.count = 2;
    r.exception = exception;
    return r;
}

} // namespace
