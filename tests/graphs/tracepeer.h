#pragma once
// A trace producer for tests: a nanomsg pair socket bound on a loopback address of its own
// (127.x.y.z, so tests run in parallel on the fixed trace ports), answering each request
// in a thread of its own with what the responder returns. Requests and replies are read
// and written byte by byte from the message tables, not with the panel's serializer.
#include "scope_trace_nw.h"

#include <nanomsg/nn.h>
#include <nanomsg/pair.h>

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace TraceTest {

// A loopback address no other test is likely to use.
inline QString freshLoopback()
{
    auto* rng = QRandomGenerator::global();
    return QStringLiteral("127.%1.%2.%3").arg(rng->bounded(16, 250)).arg(rng->bounded(0, 256)).arg(rng->bounded(1, 255));
}

// Big-endian fields of the trace messages, written and read byte by byte.
inline void putBE(QByteArray& out, uint32_t v, int bytes)
{
    for (int b = bytes - 1; b >= 0; --b)
        out.append(char((v >> (8 * b)) & 0xFF));
}
inline uint32_t getBE(const char* p, int bytes)
{
    uint32_t v = 0;
    for (int b = 0; b < bytes; ++b)
        v = (v << 8) | uint8_t(p[b]);
    return v;
}

// A reply laid out field by field as the reply table gives it: channel (2), serial (4),
// reset (1), trigger index (4), trigger amount (4), available (4), count (4), vector
// length (4), the samples (2 each), trailer DE AD BE EF. `count` and `vCount` default to
// the number of samples; `pad` zero bytes follow the trailer.
inline QByteArray replyBytes(int channel, uint32_t serial, const std::vector<uint16_t>& samples,
                             uint32_t triggerIndex = 0xFFFFFFFFu, int32_t amount = 0, bool reset = false,
                             int64_t count = -1, int64_t vCount = -1, int pad = 0)
{
    const uint32_t n = uint32_t(samples.size());
    QByteArray out;
    putBE(out, uint16_t(channel), 2);
    putBE(out, serial, 4);
    putBE(out, reset ? 1 : 0, 1);
    putBE(out, triggerIndex, 4);
    putBE(out, uint32_t(amount), 4);
    putBE(out, count < 0 ? n : uint32_t(count), 4); // available
    putBE(out, count < 0 ? n : uint32_t(count), 4);
    putBE(out, vCount < 0 ? n : uint32_t(vCount), 4);
    for (uint16_t v : samples)
        putBE(out, v, 2);
    putBE(out, 0xDEADBEEFu, 4);
    out.append(QByteArray(pad, '\0'));
    return out;
}

inline QByteArray reply(int channel, uint32_t serial, const std::vector<uint16_t>& samples,
                        uint32_t triggerIndex = 0xFFFFFFFFu, int32_t amount = 0, bool reset = false)
{
    return replyBytes(channel, serial, samples, triggerIndex, amount, reset);
}

// A request as its table gives it: kind (4), channel (2), serial (4); false when shorter.
inline bool parseRequest(const char* bytes, int length, scope_nw_req_t& req)
{
    if (length < 10)
        return false;
    req.kind = scope_nw_req_kind_t(getBE(bytes, 4));
    req.channel = uint16_t(getBE(bytes + 4, 2));
    req.serial = getBE(bytes + 6, 4);
    return true;
}

class Peer {
public:
    using Responder = std::function<QByteArray(const scope_nw_req_t&)>;

    // Binds channel's port on host; isBound() tells whether it worked.
    Peer(const QString& host, int channel, Responder responder)
        : m_responder(std::move(responder))
    {
        m_socket = nn_socket(AF_SP, NN_PAIR);
        const QByteArray url = QStringLiteral("tcp://%1:%2").arg(host).arg(SCOPE_NW_BASE_PORT + channel).toLatin1();
        m_endpoint = m_socket >= 0 ? nn_bind(m_socket, url.constData()) : -1;
        const int timeout = 50;
        if (m_socket >= 0)
            nn_setsockopt(m_socket, NN_SOL_SOCKET, NN_RCVTIMEO, &timeout, sizeof(timeout));
        if (m_endpoint >= 0)
            m_thread = std::thread([this] { run(); });
    }
    ~Peer()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_socket >= 0) {
            if (m_endpoint >= 0)
                nn_shutdown(m_socket, m_endpoint);
            nn_close(m_socket);
        }
    }
    bool isBound() const { return m_endpoint >= 0; }
    int requests() const { return m_requests; }
    void setResponder(Responder r)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_responder = std::move(r);
    }

private:
    void run()
    {
        char buffer[64];
        while (!m_stop) {
            const int n = nn_recv(m_socket, buffer, sizeof(buffer), 0);
            if (n < 0)
                continue;
            scope_nw_req_t req{};
            if (!parseRequest(buffer, n, req))
                continue;
            ++m_requests;
            QByteArray out;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                out = m_responder ? m_responder(req) : QByteArray();
            }
            if (!out.isEmpty())
                nn_send(m_socket, out.constData(), size_t(out.size()), 0);
        }
    }

    int m_socket = -1;
    int m_endpoint = -1;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_requests{0};
    std::mutex m_mutex;
    Responder m_responder;
    std::thread m_thread;
};

// Runs rx until it gives something other than -1 (the link may still be forming) or the
// time is up; returns the last result.
inline int rxUntilAnswered(scope_nw_context_t ctx, bool& reset, int timeoutMs = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    int r = -1;
    while (std::chrono::steady_clock::now() < end) {
        r = scope_trace_comsumer_rx(ctx, reset);
        if (r != -1)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return r;
}

} // namespace TraceTest
