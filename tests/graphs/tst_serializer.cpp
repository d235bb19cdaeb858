// Network-order serializer: byte layout, growth in 256-byte steps, the caller's copy, and
// fetches that fail without moving when bytes run out.
#include "scope_trace_nw.h"
#include "serializer.h"

#include <QtTest>

#include <cstdlib>

namespace {

// Runs a serializer's copy() and returns the bytes it hands out, or an empty array when copy()
// reports a negative length. If the byte after the last one is not zero, marker text is appended,
// so each comparison made on the result also checks the terminator.
QByteArray copied(const Serializer& s)
{
    char* block = nullptr;
    const ssize_t n = s.copy(block);
    if (n < 0)
        return QByteArray();
    QByteArray out(block, int(n));
    if (block[n] != 0)
        out.append("<no terminator>");
    // The caller owns the block, and it is released with std::free rather than delete[].
    std::free(block);
    return out;
}

} // namespace

class TestSerializer : public QObject {
    Q_OBJECT
private slots:
    void networkOrder()
    {
        Serializer s(256);
        s << uint32_t(1) << uint16_t(7) << uint32_t(5);
        // pushed() counts values, not bytes: three pushes here make 4 + 2 + 4 = 10 bytes.
        QCOMPARE(s.pushed(), 3u);
        QCOMPARE(copied(s), QByteArray::fromHex("00000001000700000005"));

        Serializer t(256);
        const int32_t minusOne = -1;
        const uint8_t one = 1;
        t << minusOne << one;
        t.push_trailer();
        QCOMPARE(copied(t), QByteArray::fromHex("ffffffff01deadbeef"));
        const QByteArray bytes = copied(t);
        Deserializer d(bytes.constData(), size_t(bytes.size()));
        int32_t back = 0;
        uint8_t b = 0;
        d >> back >> b;
        QCOMPARE(back, -1);
        QCOMPARE(int(b), 1);
        QVERIFY(d.check_trailer());
        // The trailer counts as a fetched value too: the int32, the byte and the trailer make 3.
        QCOMPARE(d.fetched(), 3u);
    }

    void growth_data()
    {
        QTest::addColumn<int>("initial");
        QTest::addColumn<int>("prefill");
        QTest::addColumn<int>("capacityAfterPush");
        // 252 + 4 would fill the 256 bytes exactly, and that already makes the buffer grow; 251 +
        // 4 = 255 leaves one byte free and stays.
        QTest::newRow("252 written grows before a 4-byte push") << 256 << 252 << 512;
        QTest::newRow("251 written does not") << 256 << 251 << 256;
        QTest::newRow("no buffer until the first push") << 0 << 0 << 256;
        QTest::newRow("300 rounds up to 512") << 300 << 0 << 512;
    }
    void growth()
    {
        QFETCH(int, initial);
        QFETCH(int, prefill);
        // Braces are needed: with parentheses this line would declare a function taking a size_t
        // named initial.
        Serializer s{size_t(initial)};
        if (initial == 0)
            QVERIFY(s.data() == nullptr);
        // One-byte pushes, so the size before the 4-byte push equals prefill.
        for (int i = 0; i < prefill; ++i)
            QVERIFY(s.push(uint8_t(i)));
        QVERIFY(s.push(uint32_t(0x01020304)));
        QTEST(int(s.capacity()), "capacityAfterPush");
        QCOMPARE(int(s.size()), prefill + 4);
        QCOMPARE(int(s.available()), int(s.capacity()) - prefill - 4);
        const QByteArray bytes = copied(s);
        QCOMPARE(bytes.right(4), QByteArray::fromHex("01020304"));
    }

    void fullReplyGrowsToFourKiB()
    {
        Serializer s(256);
        std::vector<uint16_t> values(2000, 0xABCD);
        for (int i = 0; i < 7; ++i)
            s.push(uint32_t(i));
        QCOMPARE(s.push_vector(2000, values.data()), 2000);
        s.push_trailer();
        // 7 values, the vector's count, its 2000 elements and the trailer make 2009. In bytes that
        // is 28 + 4 + 4000 + 4 = 4036, which rounds up to 16 steps of 256, or 4096.
        QCOMPARE(s.pushed(), 2009u);
        QCOMPARE(int(s.size()), 7 * 4 + 4 + 4000 + 4);
        QCOMPARE(int(s.capacity()), 4096);
    }

    void emptyCopyLeavesPointer()
    {
        Serializer s(256);
        char marker = 'x';
        char* p = &marker;
        // With nothing pushed, copy() returns -1 and must not write to the pointer; the address of
        // a local shows whether it did.
        QCOMPARE(s.copy(p), ssize_t(-1));
        QCOMPARE(p, &marker);
    }

    void shortFetches()
    {
        const QByteArray three = QByteArray::fromHex("000001");
        Deserializer d(three.constData(), 3);
        uint32_t v = 77;
        // Three bytes cannot hold a uint32_t: the target, the fetch count and the read position
        // all stay as they were.
        QVERIFY(!d.fetch(v));
        QCOMPARE(v, 77u);
        QCOMPARE(d.fetched(), 0u);
        QCOMPARE(int(d.remaining()), 3);
        QVERIFY(!d.check_trailer());
        QCOMPARE(d.fetched(), 0u);

        const QByteArray wrong = QByteArray::fromHex("deadbeee");
        Deserializer w(wrong.constData(), 4);
        QVERIFY(!w.check_trailer());
        // Unlike the short case above, four bytes were there to read, so the fetch counts although
        // the value does not match.
        QCOMPARE(w.fetched(), 1u);
    }

    void vectors()
    {
        const QByteArray shortVector = QByteArray::fromHex("0000000300010002");
        Deserializer d(shortVector.constData(), size_t(shortVector.size()));
        uint32_t n = 0;
        // A non-null value that is never dereferenced; it shows that a failed fetch_vector sets
        // the pointer to null.
        uint16_t* values = reinterpret_cast<uint16_t*>(0x1);
        QVERIFY(!d.fetch_vector(n, values));
        QVERIFY(values == nullptr);
        // The count was read before the elements ran out: it asks for 3 x 2 bytes where only 4
        // follow, and n keeps the 3.
        QCOMPARE(n, 3u);

        const QByteArray empty = QByteArray::fromHex("00000000");
        Deserializer e(empty.constData(), 4);
        QVERIFY(e.fetch_vector(n, values));
        QCOMPARE(n, 0u);
        QCOMPARE(e.fetched(), 1u);
        // std::free accepts null, so this holds whether an empty vector comes back as null or as a
        // block.
        std::free(values);

        const QByteArray good = QByteArray::fromHex("00000002fffe0001");
        Deserializer g(good.constData(), size_t(good.size()));
        QVERIFY(g.fetch_vector(n, values));
        QCOMPARE(n, 2u);
        QCOMPARE(int(values[0]), 0xfffe);
        QCOMPARE(int(values[1]), 1);
        // The count and the two elements are counted one by one.
        QCOMPARE(g.fetched(), 3u);
        std::free(values);
    }

    void sixtyFourBit()
    {
        const uint64_t v = 0x0102030405060708ull;
        const uint64_t wire = serializer_htonll(v);
        const auto* bytes = reinterpret_cast<const unsigned char*>(&wire);
        // The most significant byte comes first in memory, whatever the host's byte order.
        QCOMPARE(int(bytes[0]), 1);
        QCOMPARE(int(bytes[7]), 8);
        QCOMPARE(serializer_ntohll(wire), v);
    }
};

QTEST_APPLESS_MAIN(TestSerializer)
#include "tst_serializer.moc"
