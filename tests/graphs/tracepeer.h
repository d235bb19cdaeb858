#pragma once
// A trace producer for tests: a nanomsg pair socket bound on a loopback address of its own
// (127.x.y.z, so tests run in parallel on the fixed trace ports), answering each request
// in a thread of its own with what the responder returns.
#include "scope_trace_nw.h"

#include <nanomsg/nn.h>
#include <nanomsg/pair.h>

#include <QByteArray>
#include <QRandomGenerator>
#include <QString>

#include <atomic>
#include <cstdlib>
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

// A well-formed reply built with the producer's packing.
inline QByteArray reply(int channel, uint32_t serial, const std::vector<uint16_t>& samples,
                        uint32_t triggerIndex = 0xFFFFFFFFu, int32_t amount = 0, bool reset = false)
{
    scope_nw_context_struct ctx{};
    ctx.channel = channel;
    scope_producer_update_t update;
    scope_producer_update_init(&update);
    update.reset = reset;
    update.trigger_index = triggerIndex;
    update.trigger_amount = amount;
    update.count = uint32_t(samples.size());
    update.values = const_cast<uint16_t*>(samples.data());
    char* out = nullptr;
    int32_t sent = 0;
    const ssize_t n = pack_data(&ctx, serial, &update, out, sent);
    QByteArray bytes = n > 0 ? QByteArray(out, int(n)) : QByteArray();
    std::free(out);
    return bytes;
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
            if (!unpack_req(buffer, size_t(n), req))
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
