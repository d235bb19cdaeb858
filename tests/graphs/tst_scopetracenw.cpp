// Trace protocol: the request and reply layouts, a consumer polling a real nanomsg peer on
// loopback (accepted, rejected, reset and oversized replies, serial handling), the
// producer's answer, and the trigger window applied to the ring.
#include "scope_trace_nw.h"
#include "tracepeer.h"

#include <QtTest>

#include <atomic>
#include <cstdlib>

using TraceTest::Peer;
using TraceTest::reply;

namespace {

// A reply of n samples (0, 1, 2, ...) whose header and vector lengths may disagree, with
// extra bytes.
QByteArray rawReply(int channel, uint32_t serial, uint32_t count, uint32_t vCount, int samples, int pad = 0)
{
    std::vector<uint16_t> values(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i)
        values[size_t(i)] = uint16_t(i);
    // 0xFFFFFFFF as trigger index means that the reply carries no trigger.
    return TraceTest::replyBytes(channel, serial, values, 0xFFFFFFFFu, 0, false, count, vCount, pad);
}

// A ring and the consumer context that fills it. The ring is a member so that it lives as long as
// the context, and it is initialised before the setup gets its address. The port follows from the
// channel, so a peer must use the same host and channel to be found. A refused setup leaves ctx
// null, which the cleanup accepts.
struct Consumer {
    scope_trace_t ring;
    scope_nw_context_t ctx = nullptr;
    Consumer(const QString& host, int channel)
    {
        scope_trace_init(&ring, channel);
        const QByteArray url = QStringLiteral("tcp://%1:%2").arg(host).arg(SCOPE_NW_BASE_PORT + channel).toLatin1();
        ctx = scope_trace_consumer_setup(&ring, url.constData());
    }
    ~Consumer() { scope_trace_consumer_cleanup(ctx); }
};

} // namespace

// Ports are fixed by the channel, so the network tests each ask freshLoopback() for a host instead
// of sharing one. The layout, count and window tests need no socket: they call the packing and
// unpacking functions on plain bytes.
class TestScopeTraceNw : public QObject {
    Q_OBJECT
private slots:
    void requestLayout()
    {
        scope_nw_req_t req{SCOPE_NW_REQ_DATA, 2, 7};
        char* out = nullptr;
        // Ten bytes, high byte first: 4 for the request type, 2 for the channel, 4 for the serial.
        // The buffer is allocated by pack_req and belongs to the caller, who releases it with
        // free().
        QCOMPARE(pack_req(req, out), ssize_t(10));
        QCOMPARE(QByteArray(out, 10), QByteArray::fromHex("00000001000200000007"));
        scope_nw_req_t back{};
        QVERIFY(unpack_req(out, 10, back));
        QCOMPARE(back.channel, uint16_t(2));
        QCOMPARE(back.serial, 7u);
        QVERIFY(!unpack_req(out, 9, back));
        std::free(out);
    }

    void replyLayout()
    {
        // The producer's packing gives the bytes of the reply table.
        const QByteArray r = reply(1, 7, {1, 2, 3}, 1234, -50);
        // 27 bytes stand before the samples, 2 are used by each sample and 4 close the reply: 27 +
        // 3 x 2 + 4 = 37. The amount -50 travels as two's complement, ffffffce.
        QCOMPARE(r.size(), 37);
        QCOMPARE(r, QByteArray::fromHex("0001" "00000007" "00" "000004d2" "ffffffce" "00000003" "00000003"
                                        "00000003" "000100020003" "deadbeef"));
        scope_nw_context_struct ctx{};
        ctx.channel = 1;
        std::vector<uint16_t> samples = {1, 2, 3};
        scope_producer_update_t update;
        scope_producer_update_init(&update);
        update.trigger_index = 1234;
        update.trigger_amount = -50;
        update.count = 3;
        update.values = samples.data();
        char* out = nullptr;
        int32_t sent = 0;
        QCOMPARE(pack_data(&ctx, 7, &update, out, sent), ssize_t(37));
        QCOMPARE(QByteArray(out, 37), r);
        QCOMPARE(sent, 3);
        std::free(out);
    }

    void consumerAgainstPeer()
    {
        const QString host = TraceTest::freshLoopback();
        // The peer's handler runs while this thread waits inside the receive call, so what both
        // sides touch is atomic.
        std::atomic<uint32_t> lastSerial{0};
        std::atomic<int> mode{0};
        Peer peer(host, 1, [&](const scope_nw_req_t& req) {
            lastSerial = req.serial;
            // Modes 1 to 3 each spoil one thing only: the last closing byte, the serial (one
            // behind the request), the channel. Mode 4 is a valid reply with the reset flag set.
            switch (mode.load()) {
            case 1: { QByteArray r = reply(1, req.serial, {1, 2, 3}); r[r.size() - 1] = char(0xEE); return r; }
            case 2: return reply(1, req.serial - 1, {1, 2, 3});
            case 3: return reply(2, req.serial, {1, 2, 3});
            case 4: return reply(1, req.serial, {9, 9}, 0xFFFFFFFFu, 0, true);
            default: return reply(1, req.serial, {1, 2, 3});
            }
        });
        QVERIFY(peer.isBound());
        Consumer c(host, 1);
        QVERIFY(c.ctx);
        // A start other than 0 shows that the request carries the context's serial, and reset
        // starts as true to show that an ordinary reply clears it.
        c.ctx->serial = 7;
        bool reset = true;
        QCOMPARE(TraceTest::rxUntilAnswered(c.ctx, reset), 3);
        QVERIFY(!reset);
        QCOMPARE(lastSerial.load(), 7u);
        QCOMPARE(c.ctx->serial, 8u);
        QCOMPARE(scope_trace_length(&c.ring), 3);

        for (int bad : {1, 2, 3}) {
            mode = bad;
            // A result of -1 could also come from a request that was never delivered; the peer's
            // count shows that it was asked and that its answer was turned down.
            const int before = peer.requests();
            QCOMPARE(scope_trace_comsumer_rx(c.ctx, reset), -1);
            QVERIFY(peer.requests() > before);
            QCOMPARE(c.ctx->serial, 8u);
            QCOMPARE(scope_trace_length(&c.ring), 3);
        }
        // The next request repeats the serial and is answered normally.
        mode = 0;
        QCOMPARE(TraceTest::rxUntilAnswered(c.ctx, reset), 3);
        QCOMPARE(c.ctx->serial, 9u);
        QCOMPARE(scope_trace_length(&c.ring), 6);

        mode = 4;
        // The two samples sent along with the reset flag are not stored: the ring ends up empty
        // and the result is 0. The reply still counts as accepted, so the serial advances.
        QCOMPARE(TraceTest::rxUntilAnswered(c.ctx, reset), 0);
        QVERIFY(reset);
        QCOMPARE(c.ctx->serial, 10u);
        QCOMPARE(scope_trace_length(&c.ring), 0);
    }

    // A trigger index beyond the signed 32-bit sample numbers is refused with its reply:
    // nothing changes, the next request repeats the serial, and the channel goes on.
    void triggerBeyondSampleNumbers()
    {
        const QString host = TraceTest::freshLoopback();
        std::atomic<uint32_t> trigger{0xFFFFFFFFu};
        Peer peer(host, 3, [&](const scope_nw_req_t& req) { return reply(3, req.serial, {1, 2, 3}, trigger.load()); });
        QVERIFY(peer.isBound());
        Consumer c(host, 3);
        QVERIFY(c.ctx);
        bool reset = false;
        QCOMPARE(TraceTest::rxUntilAnswered(c.ctx, reset), 3);
        QCOMPARE(c.ctx->serial, 1u);

        // The first value is one above the largest signed 32-bit number, the last one just below
        // the 0xFFFFFFFF that means no trigger.
        for (uint32_t bad : {0x80000000u, 0x80000001u, 0xFFFFFFFEu}) {
            trigger = bad;
            const int before = peer.requests();
            QCOMPARE(scope_trace_comsumer_rx(c.ctx, reset), -1);
            QVERIFY(peer.requests() > before);
            QCOMPARE(c.ctx->serial, 1u);
            QCOMPARE(scope_trace_length(&c.ring), 3);
            QCOMPARE(c.ring.trigger, -1);
            QCOMPARE(c.ring.p_trigger, -1L);
        }
        // The largest sample number is a trigger like any other; the channel is not stuck.
        trigger = 0x7FFFFFFFu;
        QCOMPARE(TraceTest::rxUntilAnswered(c.ctx, reset), 3);
        QCOMPARE(c.ctx->serial, 2u);
        QCOMPARE(c.ring.p_trigger, 2147483647L);
        // In a ring of 2000 slots this is slot 1647.
        QCOMPARE(c.ring.trigger, int(2147483647L % SCOPE_TRACE_LEN));
        trigger = 4;
        // A later reply may move the trigger back to a smaller number. The ring holds 9 samples, 3
        // from each accepted reply and none from the refused ones.
        QCOMPARE(TraceTest::rxUntilAnswered(c.ctx, reset), 3);
        QCOMPARE(c.ring.p_trigger, 4L);
        QCOMPARE(scope_trace_length(&c.ring), 9);
    }

    void oversizedReplies()
    {
        const QString host = TraceTest::freshLoopback();
        std::atomic<int> pad{1};
        Peer peer(host, 0, [&](const scope_nw_req_t& req) {
            // Both counts match the samples, so only the size can decide: 27 + 2 x 8175 + 4 =
            // 16381 bytes before the padding.
            return rawReply(0, req.serial, 8175, 8175, 8175, pad.load());
        });
        QVERIFY(peer.isBound());
        Consumer c(host, 0);
        bool reset = false;
        // 16381 + 1 bytes: unpacked, the window takes the first 2000 samples.
        QCOMPARE(TraceTest::rxUntilAnswered(c.ctx, reset), 2000);
        pad = 2; // 16383 bytes: refused
        const int before = peer.requests();
        QCOMPARE(scope_trace_comsumer_rx(c.ctx, reset), -1);
        QVERIFY(peer.requests() > before);
        QCOMPARE(c.ctx->serial, 1u);
    }

    void producerAnswers()
    {
        const QString host = TraceTest::freshLoopback();
        const QByteArray url = QStringLiteral("tcp://%1:%2").arg(host).arg(SCOPE_NW_BASE_PORT + 3).toLatin1();
        scope_nw_context_t producer = scope_trace_producer_setup(3, url.constData());
        QVERIFY(producer);
        scope_trace_t ring;
        scope_trace_init(&ring, 3);
        scope_nw_context_t consumer = scope_trace_consumer_setup(&ring, url.constData());
        QVERIFY(consumer);
        // Values with the top bit set show that samples stay unsigned: 0xFFFC must come back as
        // 65532, not -4.
        std::vector<uint16_t> samples = {0x000A, 0xFFFC, 0xFFFF};
        scope_producer_update_t update;
        scope_producer_update_init(&update);
        update.count = 3;
        update.values = samples.data();
        std::atomic<bool> stop{false};
        // Negative means not answered yet, so the thread tries again after a failed answer and
        // stops answering after the first good one.
        std::atomic<int> sent{-2};
        // The consumer's call waits for its reply on this thread, so the producer has to answer
        // from another. The 20 ms poll limit lets the loop notice the stop flag.
        std::thread t([&] {
            while (!stop) {
                nn_pollfd pfd{producer->socket, NN_POLLIN, 0};
                if (nn_poll(&pfd, 1, 20) > 0 && sent.load() < 0)
                    sent = scope_trace_producer_tx(producer, &update);
            }
        });
        bool reset = false;
        const int r = TraceTest::rxUntilAnswered(consumer, reset);
        stop = true;
        // The thread uses the producer's socket and the local update, so it must have ended before
        // the cleanup below.
        t.join();
        QCOMPARE(r, 3);
        QCOMPARE(sent.load(), 3);
        QCOMPARE(producer->serial, 1u);
        QCOMPARE(int(ring.values[1]), 0xFFFC);
        scope_trace_consumer_cleanup(consumer);
        scope_trace_producer_cleanup(producer);
    }

    void refusedUrl()
    {
        scope_trace_t ring;
        scope_trace_init(&ring, 0);
        // The address has no host, so the setup gives null instead of a context.
        QVERIFY(scope_trace_consumer_setup(&ring, "tcp://:2345") == nullptr);
        scope_trace_consumer_cleanup(nullptr);
    }

    void countsMustAgree_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // Each row breaks one agreement: samples missing behind matching counts, a header count
        // that differs from a correct vector, and a reply of 37 bytes cut at 30, in the middle of
        // its second sample.
        QTest::newRow("v_count 3, two samples") << rawReply(0, 0, 3, 3, 2);
        QTest::newRow("count 4, v_count 3") << rawReply(0, 0, 4, 3, 3);
        QTest::newRow("truncated") << reply(0, 0, {1, 2, 3}).left(30);
    }
    void countsMustAgree()
    {
        QFETCH(QByteArray, bytes);
        scope_trace_t ring;
        scope_trace_init(&ring, 0);
        scope_nw_context_struct ctx{};
        // Starts as true to show that a refused reply clears the flag as well. The serial and the
        // ring must stay untouched.
        bool reset = true;
        QCOMPARE(unpack_data(&ctx, &ring, 0, bytes.constData(), size_t(bytes.size()), reset), -1);
        QVERIFY(!reset);
        QCOMPARE(ctx.serial, 0u);
        QCOMPARE(scope_trace_length(&ring), 0);
    }

    void triggerWindow_data()
    {
        QTest::addColumn<int>("amount");
        QTest::addColumn<int>("firstAppended");
        QTest::addColumn<int>("secondAppended");
        QTest::addColumn<int>("keptAmount");
        // A fresh ring gets 2000 samples, then another 2000 with the same trigger at 100.
        QTest::newRow("amount 0: window ends at 2099") << 0 << 2000 << 100 << 0;
        // The window is 2000 samples long and starts at 100 - 50 = 50. The first reply brings
        // samples 0 to 1999, so 50 of the second still fit, 2000 to 2049.
        QTest::newRow("amount -50: ends at 2049") << -50 << 2000 << 50 << -50;
        // An amount out of range is stored as 2001 and the window starts at the trigger, as with
        // amount 0.
        QTest::newRow("amount 3000 ignored") << 3000 << 2000 << 100 << 2001;
    }
    void triggerWindow()
    {
        QFETCH(int, amount);
        scope_trace_t ring;
        scope_trace_init(&ring, 0);
        scope_nw_context_struct ctx{};
        std::vector<uint16_t> samples(2000);
        for (int i = 0; i < 2000; ++i)
            samples[size_t(i)] = uint16_t(i);
        bool reset = false;
        QByteArray r = reply(0, 0, samples, 100, amount);
        QTEST(unpack_data(&ctx, &ring, 0, r.constData(), size_t(r.size()), reset), "firstAppended");
        QCOMPARE(ring.trigger, 100);
        QCOMPARE(ring.p_trigger, 100L);
        QTEST(ring.trigger_amount, "keptAmount");
        // All 2000 samples were appended, but the ring holds one less than its slots.
        QCOMPARE(scope_trace_length(&ring), 1999);
        r = reply(0, 1, samples, 100, amount);
        QTEST(unpack_data(&ctx, &ring, 1, r.constData(), size_t(r.size()), reset), "secondAppended");
        r = reply(0, 2, samples, 100, amount);
        // The window is already full: nothing is appended, yet the result is 0 and not the -1 of a
        // refused reply.
        QCOMPARE(unpack_data(&ctx, &ring, 2, r.constData(), size_t(r.size()), reset), 0);
        // Without a trigger samples are appended again, the trigger stays.
        r = reply(0, 3, {5, 6});
        QCOMPARE(unpack_data(&ctx, &ring, 3, r.constData(), size_t(r.size()), reset), 2);
        QCOMPARE(ring.trigger, 100);
    }
};

QTEST_APPLESS_MAIN(TestScopeTraceNw)
#include "tst_scopetracenw.moc"
