// The controller link (Mivo::ModbusConnector) against the controller stand-in's Modbus
// server on loopback, on a free port.
#include "linktestsupport.h"
#include "quietport.h"
#include "stderrcapture.h"

#include <modbusconnector.h>
#include <pollrates.h>

#include <QElapsedTimer>
#include <QtTest>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

class TestModbusLink : public QObject {
    Q_OBJECT

private slots:
    void readsAllThenOnlyChanged();
    void writeReachesRegisters();
    void longPointsAreSplit();
    void batching_data();
    void batching();
    void gapsOnStrictServer();
    void registersAlwaysRefused_data();
    void registersAlwaysRefused();
    void busyControllerGetsMergedReadsBack();
    void busyControllerIsLeftToRecover_data();
    void busyControllerIsLeftToRecover();
    void refusedGapKeepsNoBlockUnread_data();
    void refusedGapKeepsNoBlockUnread();
    void pollFilterSkipsPoints();
    void serverKilledGoesOfflineWithoutBlocking();
    void serverRestartReconnectsAndReportsAgain();
    void droppedConnectionsBackOff();
    void hangingServerTimesOutAndStopIsPrompt();
    void fetchNowReadsFreshValue();
    void fetchNowOfflineReturnsAtOnce();
    void twoEndpoints();
    void handlesAreStable();
};

void TestModbusLink::readsAllThenOnlyChanged()
{
    PlcSimServer server;
    server.addRegisters(100, word32(0x12345678));
    server.addRegisters(102, word32(7));
    server.addRegisters(110, {0x4142, 0x4300}); // "ABC"
    QVERIFY(server.start());

    Recorder rec; // outlives the link that reports to it
    ModbusConnector link;
    rec.attach(link);
    quick(link);
    link.setPoints({point(1, server.port(), 100), point(2, server.port(), 102),
                    point(3, server.port(), 110, 2)});
    link.start();

    QTRY_COMPARE(rec.count(1), 1);
    QTRY_COMPARE(rec.count(2), 1);
    QTRY_COMPARE(rec.count(3), 1);
    QCOMPARE(rec.lastOf(1), word32(0x12345678));
    QCOMPARE(rec.lastOf(2), word32(7));
    QCOMPARE(rec.lastOf(3), Regs({0x4142, 0x4300}));
    QTRY_VERIFY(link.connection(1)->online());
    QCOMPARE(rec.onlineEvents(), std::vector<bool>({true}));

    // Several passes without a change report nothing more.
    const int passes = rec.passCount();
    QTRY_VERIFY(rec.passCount() >= passes + 5);
    QCOMPARE(rec.totalReads(), 3);

    // Only the changed point is reported; the low word alone changing is a change.
    server.setRegister(103, 8);
    QTRY_COMPARE(rec.count(2), 2);
    QCOMPARE(rec.lastOf(2), word32(8));
    const int p2 = rec.passCount();
    QTRY_VERIFY(rec.passCount() >= p2 + 3);
    QCOMPARE(rec.count(1), 1);
    QCOMPARE(rec.count(3), 1);
    QCOMPARE(link.nErrors.load(), 0);

    link.stop();
    QVERIFY(!link.connection(1)->connected());
    QVERIFY(!link.connection(1)->online());
    QCOMPARE(rec.onlineEvents(), std::vector<bool>({true})); // no handler runs in stop()
}

void TestModbusLink::writeReachesRegisters()
{
    PlcSimServer server;
    server.addRegisters(0, Regs(40, 0));
    QVERIFY(server.start());

    Recorder rec; // outlives the link that reports to it
    ModbusConnector link;
    rec.attach(link);
    quick(link, 1000); // writes must not wait for the next pass
    link.setPoints({point(5, server.port(), 10), point(6, server.port(), 12),
                    point(7, server.port(), 20, 4)});
    link.start();
    QTRY_VERIFY(link.connection(5)->online());

    QElapsedTimer t;
    t.start();
    link.write(5, word32(0xdeadbeef));
    link.write(7, {0x4865, 0x6c6c, 0x6f00}); // shorter than the point: zero-padded
    QVERIFY(t.elapsed() < 100);
    QTRY_COMPARE(server.registers(10, 2), word32(0xdeadbeef));
    QTRY_COMPARE(server.registers(20, 4), Regs({0x4865, 0x6c6c, 0x6f00, 0}));
    // Neighbours untouched; a longer write never spills into the next registers.
    QCOMPARE(server.registers(12, 2), Regs({0, 0}));
    link.write(6, {1, 2, 3, 4});
    QTRY_COMPARE(server.registers(12, 2), Regs({1, 2}));
    QCOMPARE(server.registers(14, 2), Regs({0, 0}));
    QTRY_VERIFY(server.stats().writeRequests >= 3);
    QCOMPARE(link.nErrors.load(), 0);
    // The server names the registers of each write request.
    std::vector<std::pair<int, int>> written;
    for (const PlcSimServer::WriteRequest& w : server.writeRequests())
        written.emplace_back(w.address, w.count);
    std::sort(written.begin(), written.end());
    QCOMPARE(written, (std::vector<std::pair<int, int>>{{10, 2}, {12, 2}, {20, 4}}));
    server.resetStats();
    QVERIFY(server.writeRequests().empty());

    // Writes queued before start() are delivered once the link is up.
    ModbusConnector early;
    quick(early);
    early.setPoints({point(8, server.port(), 30)});
    early.write(8, word32(42));
    early.start();
    QTRY_COMPARE(server.registers(30, 2), word32(42));
}

void TestModbusLink::longPointsAreSplit()
{
    // 300-byte strings: more registers than one read (125) or write (123) may carry.
    PlcSimServer server;
    Regs text(150);
    for (int i = 0; i < 150; ++i)
        text[size_t(i)] = uint16_t(0x4100 + i);
    server.addRegisters(1000, text);
    server.addRegisters(1150, word32(99));
    QVERIFY(server.start());

    Recorder rec; // outlives the link that reports to it
    ModbusConnector link;
    rec.attach(link);
    quick(link);
    link.setPoints({point(1, server.port(), 1000, 150), point(2, server.port(), 1150)});
    link.start();
    QTRY_COMPARE(rec.count(1), 1);
    QCOMPARE(rec.lastOf(1), text);
    QTRY_COMPARE(rec.lastOf(2), word32(99));
    QVERIFY(server.stats().maxReadCount <= 125);

    Regs other(150);
    for (int i = 0; i < 150; ++i)
        other[size_t(i)] = uint16_t(0x6100 + i);
    link.write(1, other);
    QTRY_COMPARE(server.registers(1000, 150), other);
    QCOMPARE(server.registers(1150, 2), word32(99));
    QCOMPARE(link.nErrors.load(), 0);
}

void TestModbusLink::batching_data()
{
    QTest::addColumn<int>("points");
    QTest::addColumn<int>("stride");  // registers from one point to the next
    QTest::addColumn<int>("maxRequests");

    // 2,000 adjacent 32-bit values: 62 whole values (124 registers) per request, as a
    // value is never split over two requests: 33 requests.
    QTest::newRow("adjacent") << 2000 << 2 << 33;
    // Small gaps are read along rather than asked for separately.
    QTest::newRow("small gaps") << 300 << 4 << 10;
    // Far apart: one request each.
    QTest::newRow("far apart") << 50 << 200 << 50;
}

void TestModbusLink::batching()
{
    QFETCH(int, points);
    QFETCH(int, stride);
    QFETCH(int, maxRequests);

    PlcSimServer server;
    std::vector<ModbusConnector::Point> pts;
    for (int i = 0; i < points; ++i) {
        server.addRegisters(i * stride, word32(uint32_t(i * 3 + 1)));
        pts.push_back(point(i, 0, i * stride));
    }
    QVERIFY(server.start());
    for (auto& p : pts)
        p.port = server.port();

    Recorder rec; // outlives the link that reports to it
    PassRequests perPass(server);
    ModbusConnector link;
    rec.attach(link);
    perPass.attach(link);
    quick(link, 20);
    link.setPoints(pts);
    link.start();
    QTRY_COMPARE(rec.totalReads(), points);
    for (int i : {0, points / 2, points - 1})
        QCOMPARE(rec.lastOf(i), word32(uint32_t(i * 3 + 1)));

    const std::vector<long> perPassCounts = perPass.next(3);
    link.stop();
    QCOMPARE(perPassCounts.size(), size_t(3));
    for (long n : perPassCounts)
        QVERIFY2(n > 0 && n <= maxRequests, qPrintable(QString("%1 requests for one pass").arg(n)));
    QVERIFY(server.stats().maxReadCount <= 125);
    QCOMPARE(link.nErrors.load(), 0);
}

void TestModbusLink::gapsOnStrictServer()
{
    // A controller that refuses registers it does not have: the gaps read along draw
    // exceptions, the link then reads without gaps; no point is lost and a healthy link
    // counts no error. A point whose register does not exist is refused alone: stale.
    PlcSimServer server;
    server.setStrict(true);
    std::vector<ModbusConnector::Point> pts;
    for (int i = 0; i < 20; ++i) {
        server.addRegisters(i * 3, word32(uint32_t(100 + i)));
        pts.push_back(point(i, 0, i * 3));
    }
    QVERIFY(server.start());
    for (auto& p : pts)
        p.port = server.port();

    Recorder rec; // outlives the link that reports to it
    ModbusConnector link;
    rec.attach(link);
    quick(link);
    link.setPoints(pts);
    link.start();
    QTRY_COMPARE(rec.totalReads(), 20);
    QCOMPARE(rec.lastOf(19), word32(119));
    QCOMPARE(link.nErrors.load(), 0);
    link.stop();

    pts.push_back(point(99, server.port(), 61)); // register 61 is not served
    server.addRegisters(63, word32(5));
    pts.push_back(point(100, server.port(), 63));
    Recorder rec2;
    ModbusConnector bad;
    rec2.attach(bad);
    quick(bad);
    bad.setPoints(pts);
    bad.start();
    QTRY_COMPARE(rec2.totalReads(), 21);
    QCOMPARE(rec2.count(99), 0);
    QCOMPARE(rec2.lastOf(100), word32(5));
    QTRY_COMPARE(rec2.stalenessOf(99), Staleness::Refused);
    QVERIFY(bad.connection(0)->online());
}

void TestModbusLink::registersAlwaysRefused_data()
{
    QTest::addColumn<bool>("strict"); // registers of no value refused
    QTest::addColumn<int>("refused"); // the value whose registers are refused, -1: none
    QTest::addColumn<long>("requests"); // per pass, once the link has found the refusals

    // The values three apart one by one, the others as before.
    QTest::newRow("gaps") << true << -1 << 32L;
    // The values before the refused one and after it across their gaps; the refused value
    // alone now and then.
    QTest::newRow("a value three apart") << false << 10 << 4L;
    QTest::newRow("a value three apart, gaps refused") << true << 10 << 31L;
    // The values side by side before the refused one and after it.
    QTest::newRow("a value side by side") << false << 35 << 4L;
}

void TestModbusLink::registersAlwaysRefused()
{
    // A controller that always refuses the same registers: the rest is read merged, pass
    // after pass, and every other value arrives; the refused registers are asked alone after
    // a pause that grows, and counted once: the error count goes back to 0.
    QFETCH(bool, strict);
    QFETCH(int, refused);
    QFETCH(long, requests);

    PlcSimServer server;
    serveLayout(server);
    server.setStrict(strict);
    if (refused >= 0)
        server.refuseReads(layoutAddress(refused), 2);
    QVERIFY(server.start());
    LayoutLink l(server);
    Recorder& rec = l.rec;
    PassRequests& perPass = l.perPass;
    ModbusConnector& link = l.link;
    QTRY_COMPARE(rec.totalReads(), kLayoutPoints - (refused >= 0 ? 1 : 0));
    perPass.next(10);
    QCOMPARE(perPass.next(8), std::vector<long>(8, requests));
    for (int i = 0; i < kLayoutPoints; ++i)
        QCOMPARE(rec.count(i), i == refused ? 0 : 1);
    QVERIFY(link.connection(0)->online());
    QTRY_COMPARE(link.nErrors.load(), 0);
    if (refused >= 0) {
        QCOMPARE(rec.stalenessOf(refused), Staleness::Refused);
        // Pauses of 1 s, 2 s, 4 s...: at most three more tries in three seconds (about 300
        // passes).
        const long before = server.readsOf(layoutAddress(refused));
        const int errorPasses = perPass.passesWithErrors();
        QTest::qWait(3000);
        const long asked = server.readsOf(layoutAddress(refused)) - before;
        QVERIFY2(asked >= 1 && asked <= 3, qPrintable(QString::number(asked)));
        QCOMPARE(link.nErrors.load(), 0);
        // Counted once: asking it again counts nothing, not even until the next pass.
        QCOMPARE(perPass.passesWithErrors(), errorPasses);
        // Served again: read after the pause under way, merged again, counted nowhere.
        server.refuseReads(layoutAddress(refused), 2, false);
        QTRY_VERIFY_WITH_TIMEOUT(rec.stalenessOf(refused) == Staleness::Fresh, 10000);
        QCOMPARE(rec.lastOf(refused), word32(uint32_t(100 + refused)));
    }
}

void TestModbusLink::busyControllerGetsMergedReadsBack()
{
    // A controller that refuses every read for a moment, as a busy or rebooting one does:
    // once it answers again the link reads as merged as before, and from the first pass
    // after a reconnect.
    PlcSimServer server("127.0.0.1", quietPort());
    serveLayout(server);
    QVERIFY(server.start());
    LayoutLink l(server);
    Recorder& rec = l.rec;
    PassRequests& perPass = l.perPass;
    ModbusConnector& link = l.link;
    QTRY_COMPARE(rec.totalReads(), kLayoutPoints);
    const std::vector<long> merged(5, kLayoutMerged);
    QCOMPARE(perPass.next(5), merged);

    server.setMode(PlcSimServer::Mode::Busy);
    server.setRegisters(layoutAddress(7), word32(777));
    const long refusedBefore = server.stats().exceptions;
    QCOMPARE(perPass.next(8).size(), size_t(8));
    QVERIFY(server.stats().exceptions >= refusedBefore + 8);
    QVERIFY(link.connection(0)->online()); // a refusal is an answer
    QVERIFY(link.nErrors.load() > 0);
    server.setMode(PlcSimServer::Mode::Serve);
    QTRY_COMPARE(rec.lastOf(7), word32(777));
    QTRY_COMPARE(link.nErrors.load(), 0);
    perPass.next(3); // the pass under way, and the link finding the refusals gone
    QCOMPARE(perPass.next(5), merged);

    // Busy again, and the connection is lost meanwhile.
    server.setMode(PlcSimServer::Mode::Busy);
    QCOMPARE(perPass.next(8).size(), size_t(8));
    server.stop();
    QTRY_VERIFY(!link.connection(0)->online());
    server.resetStats();
    perPass.restart();
    server.setMode(PlcSimServer::Mode::Serve);
    QVERIFY(server.start());
    QCOMPARE(perPass.next(5), merged);
    QCOMPARE(rec.lastOf(7), word32(777));
}

void TestModbusLink::busyControllerIsLeftToRecover_data()
{
    QTest::addColumn<int>("busyMs");
    QTest::addColumn<int>("perSecond"); // requests at most while busy
    QTest::addColumn<bool>("unread");   // every value turns stale meanwhile

    // The link polls every 10 ms, three requests a pass: about 300 requests a second.
    QTest::newRow("a moment") << 300 << 100 << false;
    QTest::newRow("long") << 3000 << 10 << true;
}

void TestModbusLink::busyControllerIsLeftToRecover()
{
    // A controller answering every read with "server device busy": the link waits before
    // each try, longer and longer, sends one request a try, keeps its blocks merged and logs
    // the episode once when it ends; values it cannot read within their period are stale.
    QFETCH(int, busyMs);
    QFETCH(int, perSecond);
    QFETCH(bool, unread);

    PlcSimServer server("127.0.0.1", quietPort());
    serveLayout(server);
    QVERIFY(server.start());
    StderrCapture log;
    LayoutLink l(server);
    Recorder& rec = l.rec;
    ModbusConnector& link = l.link;
    QTRY_COMPARE(rec.totalReads(), kLayoutPoints);
    QCOMPARE(l.perPass.next(5), std::vector<long>(5, kLayoutMerged));

    QElapsedTimer busy;
    server.setMode(PlcSimServer::Mode::Busy);
    busy.start();
    const long before = server.stats().readRequests;
    server.setRegisters(layoutAddress(7), word32(777));
    QTest::qWait(busyMs);
    if (unread)
        QTRY_VERIFY_WITH_TIMEOUT(rec.stalenessOf(0) == Staleness::Unread, 10000);
    const long requests = server.stats().readRequests - before;
    const qint64 ms = busy.elapsed();
    QVERIFY(requests > 0);
    // A pass under way when the controller turned busy may add its requests.
    QVERIFY2((requests - kLayoutMerged) * 1000 <= perSecond * ms,
             qPrintable(QString("%1 requests in %2 ms").arg(requests).arg(ms)));
    QVERIFY(link.connection(0)->online()); // a refusal is an answer
    QVERIFY(link.nErrors.load() > 0);
    for (int i = 0; i < kLayoutPoints; ++i)
        QCOMPARE(rec.stalenessOf(i), unread ? Staleness::Unread : Staleness::Fresh);
    QVERIFY(!log.peek().contains("busy for"));

    server.setMode(PlcSimServer::Mode::Serve);
    QTRY_COMPARE(rec.lastOf(7), word32(777));
    QTRY_COMPARE(link.nErrors.load(), 0);
    // Back at once to the merged reads, every value fresh.
    l.perPass.next(2);
    QCOMPARE(l.perPass.next(5), std::vector<long>(5, kLayoutMerged));
    for (int i = 0; i < kLayoutPoints; ++i) {
        QCOMPARE(rec.stalenessOf(i), Staleness::Fresh);
        QCOMPARE(rec.timesStale(i), unread ? 1 : 0);
    }
    const QByteArray text = log.text();
    QCOMPARE(text.count("busy for"), 1);
    QVERIFY2(text.contains("requests refused"), text.constData());
}

void TestModbusLink::refusedGapKeepsNoBlockUnread_data()
{
    QTest::addColumn<bool>("valueInGap"); // a value lives among the refused registers

    QTest::newRow("registers of no value") << false;
    QTest::newRow("a value among them") << true;
}

void TestModbusLink::refusedGapKeepsNoBlockUnread()
{
    // A controller that refuses registers 7013..7019 inside a block read across them
    // (7000..7067, read at the slow rate), while another block (8000.., fast) is read across
    // gaps it serves: each block's plan is its own. The refused block is read without the
    // gap every slow cycle, the other stays one request, and only a value among the
    // refused registers is stale.
    QFETCH(bool, valueInGap);

    PlcSimServer server;
    std::vector<int> addresses;
    for (int i = 0; i < 30; ++i)
        addresses.push_back(i < 6 ? 7000 + 2 * i : 7020 + 2 * (i - 6));
    const int inGap = valueInGap ? int(addresses.size()) : -1;
    if (valueInGap)
        addresses.push_back(7014);
    const int firstFast = int(addresses.size());
    for (int i = 0; i < 20; ++i)
        addresses.push_back(8000 + 3 * i); // a register of no value after each
    for (size_t i = 0; i < addresses.size(); ++i)
        server.addRegisters(addresses[i], word32(uint32_t(100 + i)));
    server.refuseReads(7013, 7);
    QVERIFY(server.start());

    Recorder rec; // outlives the link that reports to it
    ModbusConnector link;
    rec.attach(link);
    quick(link);
    std::mutex m;
    std::vector<long> gapReads; // reads of a register of no value in the fast block, per pass
    link.setPassHandler([&] {
        std::lock_guard<std::mutex> lk(m);
        gapReads.push_back(server.readsOf(8002));
    });
    Mivo::setPollRateFilter(link, [firstFast](int index) {
        return index < firstFast ? Mivo::PollRate::Slow : Mivo::PollRate::Fast;
    });
    Mivo::setSlowPollInterval(link, 100);
    std::vector<ModbusConnector::Point> pts;
    for (size_t i = 0; i < addresses.size(); ++i)
        pts.push_back(point(int(i), server.port(), addresses[i]));
    link.setPoints(pts);
    link.start();
    const int served = int(addresses.size()) - (valueInGap ? 1 : 0);
    QTRY_COMPARE(rec.totalReads(), served);

    // Every value changes: each is read again within a few slow cycles.
    for (size_t i = 0; i < addresses.size(); ++i)
        server.setRegisters(addresses[i], word32(uint32_t(500 + i)));
    for (int i = 0; i < int(addresses.size()); ++i)
        if (i != inGap)
            QTRY_COMPARE(rec.lastOf(i), word32(uint32_t(500 + i)));
    // The fast block: one request across its gaps in every pass.
    size_t from;
    {
        std::lock_guard<std::mutex> lk(m);
        from = gapReads.size();
    }
    QTRY_VERIFY([&] {
        std::lock_guard<std::mutex> lk(m);
        return gapReads.size() >= from + 9;
    }());
    {
        std::lock_guard<std::mutex> lk(m);
        for (size_t k = from + 1; k < from + 9; ++k)
            QCOMPARE(gapReads[k] - gapReads[k - 1], 1L);
    }
    for (int i = 0; i < int(addresses.size()); ++i) {
        QCOMPARE(rec.stalenessOf(i), i == inGap ? Staleness::Refused : Staleness::Fresh);
        QCOMPARE(rec.timesStale(i), i == inGap ? 1 : 0);
    }
    QCOMPARE(rec.count(inGap), 0);
    if (!valueInGap)
        QCOMPARE(link.nErrors.load(), 0); // a refused gap is no error
    QVERIFY(link.connection(0)->online());
}

void TestModbusLink::pollFilterSkipsPoints()
{
    PlcSimServer server;
    server.addRegisters(0, word32(1));
    server.addRegisters(500, word32(2));
    QVERIFY(server.start());

    std::atomic<bool> refreshSecond{true};
    Recorder rec; // outlives the link that reports to it
    ModbusConnector link;
    rec.attach(link);
    quick(link);
    link.setPollFilter([&](int index) { return index != 2 || refreshSecond.load(); });
    link.setPoints({point(1, server.port(), 0), point(2, server.port(), 500)});
    link.start();
    QTRY_COMPARE(rec.count(2), 1);

    refreshSecond = false;
    const int p = rec.passCount();
    QTRY_VERIFY(rec.passCount() > p + 1);
    server.resetStats();
    server.setRegisters(500, word32(3));
    server.setRegisters(0, word32(4));
    QTRY_COMPARE(rec.lastOf(1), word32(4));
    const int q = rec.passCount();
    QTRY_VERIFY(rec.passCount() > q + 3);
    QCOMPARE(rec.count(2), 1);
    QCOMPARE(server.stats().maxReadCount, 2); // register 500 is no longer asked for

    refreshSecond = true;
    QTRY_COMPARE(rec.lastOf(2), word32(3));
}

void TestModbusLink::serverKilledGoesOfflineWithoutBlocking()
{
    PlcSimServer server;
    server.addRegisters(0, Regs(10, 0));
    QVERIFY(server.start());

    Recorder rec; // outlives the link that reports to it
    ModbusConnector link;
    rec.attach(link);
    quick(link);
    link.setPoints({point(1, server.port(), 0), point(2, server.port(), 2)});
    link.start();
    QTRY_VERIFY(link.connection(1)->online());
    int a = 0, b = 0;
    QVERIFY(link.getOnlineStatus(a, b));
    QCOMPARE(a, 1);
    QCOMPARE(b, 1);
    QCOMPARE(link.nErrors.load(), 0);

    server.stop();
    QTRY_VERIFY(!link.connection(1)->online());
    QVERIFY(!link.getOnlineStatus(a, b));
    QCOMPARE(a, 0);
    QTRY_VERIFY(link.nErrors.load() > 0);
    QTRY_COMPARE(rec.onlineEvents(), std::vector<bool>({true, false}));
    QTRY_VERIFY(!link.connection(1)->connected());

    // Writes while offline return at once; each one is lost and counted.
    const int before = link.nErrors.load();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 100; ++i)
        link.write(1, word32(uint32_t(i)));
    QVERIFY(t.elapsed() < 100);
    QVERIFY(link.nErrors.load() >= before + 100);

    t.restart();
    link.stop();
    QVERIFY2(t.elapsed() < 500, qPrintable(QString::number(t.elapsed())));
    link.stop(); // idempotent
    QVERIFY(!link.running());
}

void TestModbusLink::serverRestartReconnectsAndReportsAgain()
{
    PlcSimServer server;
    server.addRegisters(0, word32(11));
    server.addRegisters(2, word32(22));
    QVERIFY(server.start());
    const int port = server.port();

    Recorder rec; // outlives the link that reports to it
    ModbusConnector link;
    rec.attach(link);
    quick(link);
    link.setPoints({point(1, port, 0), point(2, port, 2)});
    link.start();
    QTRY_COMPARE(rec.totalReads(), 2);

    server.stop();
    QTRY_VERIFY(!link.connection(1)->online());
    QTest::qWait(300); // a few failed attempts: the back-off grows
    server.setRegisters(2, word32(23));
    QVERIFY(server.start());
    QCOMPARE(server.port(), port);

    QTRY_VERIFY(link.connection(1)->online());
    // After the reconnect every point is reported again, changed or not.
    QTRY_COMPARE(rec.count(1), 2);
    QTRY_COMPARE(rec.count(2), 2);
    QCOMPARE(rec.lastOf(1), word32(11));
    QCOMPARE(rec.lastOf(2), word32(23));
    QCOMPARE(rec.onlineEvents(), std::vector<bool>({true, false, true}));

    // Writes work again, and the errors of the outage are forgotten.
    link.write(1, word32(12));
    QTRY_COMPARE(server.registers(0, 2), word32(12));
    QTRY_COMPARE(link.nErrors.load(), 0);
}

void TestModbusLink::droppedConnectionsBackOff()
{
    // A controller that accepts and drops every connection: the link fails, and waits
    // longer and longer between its attempts instead of hammering it.
    PlcSimServer server;
    server.addRegisters(0, word32(1));
    QVERIFY(server.start());

    ModbusConnector link;
    link.setPollInterval(10);
    link.setReconnectDelay(20, 160);
    link.setResponseTimeout(200);
    link.setPoints({point(1, server.port(), 0)});
    link.start();
    QTRY_VERIFY(link.connection(1)->online());

    server.setMode(PlcSimServer::Mode::Drop);
    QTRY_VERIFY(!link.connection(1)->online());
    server.resetStats();
    const int errors = link.nErrors.load();
    QTest::qWait(1000);
    // 20, 40, 80, 160, 160, ... ms: at most about 9 attempts in a second.
    QVERIFY2(server.stats().connections <= 10,
             qPrintable(QString::number(server.stats().connections)));
    QVERIFY(link.nErrors.load() > errors);

    server.setMode(PlcSimServer::Mode::Serve);
    QTRY_VERIFY(link.connection(1)->online());
    // The count tells the errors since the link was last healthy: back to 0 once it works.
    QTRY_COMPARE(link.nErrors.load(), 0);
}

void TestModbusLink::hangingServerTimesOutAndStopIsPrompt()
{
    PlcSimServer server;
    server.addRegisters(0, word32(1));
    QVERIFY(server.start());

    Recorder rec; // outlives the link that reports to it
    ModbusConnector link;
    rec.attach(link);
    link.setPollInterval(10);
    link.setReconnectDelay(20, 100);
    link.setResponseTimeout(1000);
    link.setPoints({point(1, server.port(), 0)});
    link.start();
    QTRY_VERIFY(link.connection(1)->online());

    server.setMode(PlcSimServer::Mode::Hang);
    QTRY_VERIFY(!link.connection(1)->online());
    QVERIFY(link.nErrors.load() > 0);

    // fetchNow and write never wait for the hung controller.
    Regs regs;
    QElapsedTimer t;
    t.start();
    QVERIFY(!link.fetchNow(1, regs, 2000));
    link.write(1, word32(2));
    QVERIFY(t.elapsed() < 100);

    // The link reconnects (the kernel completes the handshake) and its next request hangs:
    // stop() cuts it instead of waiting for the time-out.
    QTRY_VERIFY(link.connection(1)->connected());
    t.restart();
    link.stop();
    QVERIFY2(t.elapsed() < 500, qPrintable(QString::number(t.elapsed())));
    QVERIFY(!link.connection(1)->connected());
    server.setMode(PlcSimServer::Mode::Serve);
}

void TestModbusLink::fetchNowReadsFreshValue()
{
    PlcSimServer server;
    server.addRegisters(0, word32(1));
    server.addRegisters(40, Regs(20, 0x2020));
    QVERIFY(server.start());

    Recorder rec; // outlives the link that reports to it
    ModbusConnector link;
    rec.attach(link);
    link.setPollInterval(60000); // no pass after the first: only fetchNow reads
    link.setResponseTimeout(500);
    link.setPoints({point(1, server.port(), 0), point(2, server.port(), 40, 20)});
    link.start();
    QTRY_COMPARE(rec.totalReads(), 2);

    server.setRegisters(0, word32(77));
    Regs regs;
    QElapsedTimer t;
    t.start();
    QVERIFY(link.fetchNow(1, regs, 1000));
    QVERIFY(t.elapsed() < 200);
    QCOMPARE(regs, word32(77));
    QTest::qWait(50);
    QCOMPARE(rec.count(1), 1); // handed back to the caller, not reported a second time

    QVERIFY(link.fetchNow(2, regs));
    QCOMPARE(regs, Regs(20, 0x2020));
    QVERIFY(!link.fetchNow(12345, regs)); // not a point

    // A pending write is delivered before the fetch reads.
    link.write(1, word32(78));
    QVERIFY(link.fetchNow(1, regs));
    QCOMPARE(regs, word32(78));
}

void TestModbusLink::fetchNowOfflineReturnsAtOnce()
{
    PlcSimServer server;
    server.addRegisters(0, word32(1));
    QVERIFY(server.start());
    const int port = server.port();
    server.stop();

    ModbusConnector link;
    quick(link);
    link.setPoints({point(1, port, 0)});
    Regs regs;
    QVERIFY(!link.fetchNow(1, regs, 1000)); // not started
    link.start();
    QTRY_VERIFY(link.nErrors.load() > 0);
    QElapsedTimer t;
    t.start();
    QVERIFY(!link.fetchNow(1, regs, 2000));
    QVERIFY(t.elapsed() < 100);
}

void TestModbusLink::twoEndpoints()
{
    PlcSimServer one("127.0.0.1");
    PlcSimServer two("127.0.0.1");
    one.addRegisters(0, word32(1));
    two.addRegisters(0, word32(2));
    QVERIFY(one.start());
    QVERIFY(two.start());

    Recorder rec; // outlives the link that reports to it
    ModbusConnector link;
    rec.attach(link);
    quick(link);
    link.setPoints({point(1, one.port(), 0), point(2, two.port(), 0)});
    link.start();
    QTRY_COMPARE(rec.lastOf(1), word32(1));
    QTRY_COMPARE(rec.lastOf(2), word32(2));
    int a = 0, b = 0;
    QTRY_VERIFY(link.getOnlineStatus(a, b));
    QCOMPARE(b, 2);
    QVERIFY(link.connection(1) != link.connection(2));

    two.stop();
    QTRY_VERIFY(!link.connection(2)->online());
    QVERIFY(!link.getOnlineStatus(a, b));
    QCOMPARE(a, 1);
    QCOMPARE(b, 2);
    QVERIFY(link.connection(1)->online());
    QCOMPARE(rec.onlineEvents(), std::vector<bool>({true, false}));

    // The live endpoint keeps working.
    one.setRegisters(0, word32(3));
    QTRY_COMPARE(rec.lastOf(1), word32(3));
}

void TestModbusLink::handlesAreStable()
{
    ModbusConnector link;
    QVERIFY(link.connection(0)); // never null, even without points
    QVERIFY(!link.connection(0)->online());
    int a = 1, b = 1;
    QVERIFY(!link.getOnlineStatus(a, b));
    QCOMPARE(b, 0);

    PlcSimServer server;
    server.addRegisters(0, word32(1));
    QVERIFY(server.start());
    quick(link);
    link.setPoints({point(1, server.port(), 0)});
    const auto handle = link.connection(1);
    QCOMPARE(handle->host(), std::string("127.0.0.1"));
    QCOMPARE(handle->port(), server.port());
    QCOMPARE(link.connection(999), handle); // not a point: the first endpoint
    link.start();
    QTRY_VERIFY(handle->online());
    QVERIFY(handle->connected());
    // New points on the same endpoint keep the handle; the link restarts on them.
    server.addRegisters(10, word32(5));
    link.setPoints({point(1, server.port(), 0), point(2, server.port(), 10)});
    QCOMPARE(link.connection(2), handle);
    QVERIFY(link.running());
    QTRY_VERIFY(handle->online());
}

QTEST_GUILESS_MAIN(TestModbusLink)
#include "tst_modbuslink.moc"
