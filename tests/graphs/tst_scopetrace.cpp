// Trace ring: wrap-around with one free slot, the absolute counters, trigger and start
// slot, and walks from the oldest sample or from a given slot.
#include "scope_trace.h"

#include <QtTest>

#include <vector>

namespace {

// Collects the samples of one walk, from the oldest by default. The marker for the default is -2
// because -1 is itself a start that the tests hand to scope_trace_begin_at. The results of the
// begin calls are not looked at: an empty walk is at its end before the first read.
std::vector<int> walk(scope_trace_t* ring, int slot = -2)
{
    std::vector<int> out;
    scope_iterator_t it;
    if (slot == -2)
        scope_trace_begin(&it, ring);
    else
        scope_trace_begin_at(&it, ring, slot);
    while (!scope_trace_end(&it)) {
        out.push_back(scope_trace_get(&it));
        scope_trace_next(&it);
    }
    return out;
}

} // namespace

class TestScopeTrace : public QObject {
    Q_OBJECT
private slots:
    void fullRingKeepsOneSlotFree()
    {
        scope_trace_t ring;
        scope_trace_init(&ring, 2);
        QCOMPARE(ring.channel, 2);
        QCOMPARE(scope_trace_length(&ring), 0);
        int last = -1;
        // The sample 1998 is the 1999th and fills the ring, as one of the 2000 slots stays free.
        // The enqueue of 1999 still succeeds and pushes out the oldest sample.
        for (int v = 0; v < 2000; ++v) {
            last = scope_trace_enqueue(&ring, scope_value_t(v));
            QCOMPARE(scope_trace_full(&ring), v >= 1998 ? 1 : 0);
        }
        QCOMPARE(last, 1999);
        QCOMPARE(scope_trace_length(&ring), 1999);
        // Sample 1999 took the last slot, so the tail wraps to 0 and the head stands at 1, past
        // the lost sample 0. The absolute counters do not wrap: 2000 - 1 = 1999 held.
        QCOMPARE(scope_trace_head(&ring), 1);
        QCOMPARE(scope_trace_tail(&ring), 0);
        QCOMPARE(scope_trace_p_tail(&ring), 2000L);
        QCOMPARE(scope_trace_p_head(&ring), 1L);
        const std::vector<int> values = walk(&ring);
        QCOMPARE(int(values.size()), 1999);
        QCOMPARE(values.front(), 1);
        QCOMPARE(values.back(), 1999);
        QCOMPARE(scope_trace_enqueue(&ring, 7), 0);
        // Held count always equals the counters' difference.
        QCOMPARE(long(scope_trace_length(&ring)), scope_trace_p_tail(&ring) - scope_trace_p_head(&ring));
    }

    // A negative amount moves the start slot back from the trigger, with wrapping: 10 - 50 = -40
    // gives 1960, 10 - 1999 = -1989 gives 11. Zero and positive amounts leave it at the trigger.
    // Amounts outside -2000..2000 are stored as 2001, which stands for none.
    void triggerAndStart_data()
    {
        QTest::addColumn<long>("trigger");
        QTest::addColumn<int>("amount");
        QTest::addColumn<int>("storedTrigger");
        QTest::addColumn<int>("storedAmount");
        QTest::addColumn<int>("start");
        QTest::newRow("negative trigger") << -5L << 2001 << -1 << 2001 << -1;
        QTest::newRow("trigger wraps") << 2003L << 2001 << 3 << 2001 << 3;
        QTest::newRow("amount 0 kept") << 10L << 0 << 10 << 0 << 10;
        QTest::newRow("amount -2000 kept") << 10L << -2000 << 10 << -2000 << 10;
        QTest::newRow("amount -50 kept") << 10L << -50 << 10 << -50 << 1960;
        QTest::newRow("amount -1999 kept") << 10L << -1999 << 10 << -1999 << 11;
        QTest::newRow("amount 2000 kept") << 10L << 2000 << 10 << 2000 << 10;
        QTest::newRow("amount -2001: none") << 10L << -2001 << 10 << 2001 << 10;
        QTest::newRow("amount 2001: none") << 10L << 2001 << 10 << 2001 << 10;
    }
    void triggerAndStart()
    {
        QFETCH(long, trigger);
        QFETCH(int, amount);
        scope_trace_t ring;
        scope_trace_init(&ring, 0);
        QTEST(scope_set_trigger(&ring, trigger), "storedTrigger");
        QTEST(scope_set_trigger_amount(&ring, amount), "storedAmount");
        QTEST(ring.start, "start");
        // The trigger's number since the reset is kept beside its slot.
        QCOMPARE(ring.p_trigger, trigger < 0 ? -1L : trigger);
        // Taking the trigger away clears the start slot too, whatever amount is still stored.
        scope_set_trigger(&ring, -1);
        QCOMPARE(ring.start, -1);
        QCOMPARE(ring.p_trigger, -1L);
    }

    void normalizeIsNonNegative()
    {
        scope_trace_t ring;
        scope_trace_init(&ring, 0);
        // The % of C++ keeps the sign, so -4001 % 2000 is -1 and needs 2000 added to be a slot.
        QCOMPARE(scope_trace_normalize(&ring, -1), 1999);
        QCOMPARE(scope_trace_normalize(&ring, 4000), 0);
        QCOMPARE(scope_trace_normalize(&ring, -4001), 1999);
    }

    void walksFromSlots()
    {
        scope_trace_t ring;
        scope_trace_init(&ring, 0);
        scope_iterator_t it;
        QCOMPARE(scope_trace_begin(&it, &ring), 0);
        QCOMPARE(scope_trace_end(&it), 1);
        for (int v = 0; v < 100; ++v)
            scope_trace_enqueue(&ring, scope_value_t(1000 + v));
        QCOMPARE(walk(&ring, 95), (std::vector<int>{1095, 1096, 1097, 1098, 1099}));
        QCOMPARE(scope_trace_begin_at(&it, &ring, -1), 0);
        QVERIFY(walk(&ring, -1).empty());
        // next past the newest ends the walk for good.
        QCOMPARE(scope_trace_begin_at(&it, &ring, 99), 1);
        // Stepping off the newest sample still returns 1, so a 1 does not promise a sample to
        // read. Loops have to ask scope_trace_end, as walk() does.
        QCOMPARE(scope_trace_next(&it), 1);
        QCOMPARE(scope_trace_next(&it), 0);
        QCOMPARE(it.next, -1);
    }

    void dequeueAndReset()
    {
        scope_trace_t ring;
        scope_trace_init(&ring, 0);
        scope_value_t v = 0;
        QCOMPARE(scope_trace_dequeue(&ring, &v), 0);
        for (int i = 0; i < 5; ++i)
            scope_trace_enqueue(&ring, scope_value_t(10 + i));
        QCOMPARE(scope_trace_dequeue(&ring, &v), 1);
        QCOMPARE(int(v), 10);
        // With a null destination the oldest sample is dropped without being handed out.
        QCOMPARE(scope_trace_dequeue(&ring, nullptr), 1);
        QCOMPARE(scope_trace_length(&ring), 3);
        QCOMPARE(scope_trace_p_head(&ring), 2L);
        // Gives the reset a trigger to clear.
        scope_set_trigger(&ring, 3);
        scope_trace_reset(&ring);
        QCOMPARE(scope_trace_p_head(&ring), 0L);
        QCOMPARE(scope_trace_p_tail(&ring), 0L);
        QCOMPARE(ring.trigger, -1);
        QCOMPARE(ring.trigger_amount, 2001);
        QCOMPARE(int(ring.values[4]), 14); // the slots keep their samples
        QVERIFY(walk(&ring).empty());
    }
};

QTEST_APPLESS_MAIN(TestScopeTrace)
#include "tst_scopetrace.moc"
