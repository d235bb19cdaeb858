// The controller link against a controller that refuses for a moment, on loopback: writes
// owed to the controller (a command's take-back) reach it whatever refused them, per
// connection; reads it answers "busy" now and then, or always for one block, hold up only
// themselves; a value it never serves is asked after a growing pause.
#include "linktestsupport.h"
#include "quietport.h"
#include "stderrcapture.h"

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>

namespace {

using Refusal = PlcSimServer::Refusal;

// Modbus exception codes.
constexpr int kIllegalAddress = 2;
constexpr int kServerFailure = 4;
constexpr int kBusy = 6;

// The values a point's register pair took at the controller, write after write, leaving out
// the writes it refused.
std::vector<uint32_t> heldValues(const PlcSimServer& server, int address)
{
    std::vector<uint32_t> out;
    for (const PlcSimServer::WriteRequest& w : server.writeRequests())
        if (w.exception == 0 && w.address <= address && w.address + w.count >= address + 2) {
            const size_t at = size_t(address - w.address);
            out.push_back(uint32_t(w.values[at]) << 16 | w.values[at + 1]);
        }
    return out;
}

// Counts the owed writes the link settled, per index.
struct Settled {
    std::mutex m;
    std::map<int, int> count;
    void attach(ModbusConnector& link)
    {
        link.setOwedHandler([this](int index) {
            std::lock_guard<std::mutex> lk(m);
            ++count[index];
        });
    }
    int of(int index)
    {
        std::lock_guard<std::mutex> lk(m);
        return count[index];
    }
};

} // namespace

Q_DECLARE_METATYPE(Refusal)

class TestLinkRefusals : public QObject {
    Q_OBJECT

private slots:
    void owedWriteReachesTheController_data();
    void owedWriteReachesTheController();
    void owedWriteRefusedForGoodHoldsNothingUp();
    void owedWriteAfterAWriteUnderWay();
    void eachConnectionSendsWhatItOwes();
    void someReadsRefusedBusy_data();
    void someReadsRefusedBusy();
};

void TestLinkRefusals::owedWriteReachesTheController_data()
{
    QTest::addColumn<Refusal>("refusal");
    QTest::addColumn<int>("refusedMs"); // how long the controller refuses
    QTest::addColumn<bool>("drop");     // the connection is lost meanwhile

    const int address = layoutAddress(7);
    auto writes = [&](int exception, long times, int forMs) {
        Refusal r;
        r.kind = Refusal::Writes;
        r.address = address;
        r.count = 2;
        r.exception = exception;
        r.times = times;
        r.forMs = forMs;
        return r;
    };
    Refusal everything = writes(kBusy, -1, 1500);
    everything.address = 0;
    everything.count = 65536;
    Refusal reads = everything;
    reads.kind = Refusal::Reads;
    QTest::newRow("busy once") << writes(kBusy, 1, -1) << 0 << false;
    QTest::newRow("busy for 1.5 s") << writes(kBusy, -1, 1500) << 1500 << false;
    QTest::newRow("every write busy for 1.5 s") << everything << 1500 << false;
    QTest::newRow("every read busy for 1.5 s") << reads << 1500 << false;
    QTest::newRow("server failure once") << writes(kServerFailure, 1, -1) << 0 << false;
    // Refused as a wrong request: sent again after a pause (a second).
    QTest::newRow("illegal address once") << writes(kIllegalAddress, 1, -1) << 1000 << false;
    QTest::newRow("busy, then the link drops") << writes(kBusy, -1, -1) << 0 << true;
}

void TestLinkRefusals::owedWriteReachesTheController()
{
    // A write owed to the controller goes again at each pass until it holds it, whatever
    // refused it; once a read after it came back it is settled, once.
    QFETCH(Refusal, refusal);
    QFETCH(int, refusedMs);
    QFETCH(bool, drop);

    PlcSimServer server("127.0.0.1", quietPort());
    serveLayout(server);
    QVERIFY(server.start());
    LayoutLink l(server);
    Settled settled;
    l.link.stop();
    settled.attach(l.link);
    l.link.start();
    QTRY_COMPARE(l.rec.totalReads(), kLayoutPoints);
    const int address = layoutAddress(7);
    server.setRegisters(address, word32(1)); // the command is on
    QTRY_COMPARE(l.rec.lastOf(7), word32(1));

    server.resetStats();
    const int rule = server.addRefusal(refusal);
    QElapsedTimer t;
    t.start();
    l.link.owe(7, word32(0));
    QVERIFY(l.link.owes(7));
    QTRY_VERIFY(server.refusedBy(rule) > 0);
    if (drop) {
        QTRY_COMPARE(l.link.owedRefusal(7), std::string("busy"));
        server.setMode(PlcSimServer::Mode::Drop);
        QTRY_VERIFY(!l.link.connection(7)->online());
        QTest::qWait(100);
        QCOMPARE(server.registers(address, 2), word32(1));
        QVERIFY(l.link.owes(7));
        QCOMPARE(l.link.owedRefusal(7), std::string("the link is down"));
        server.removeRefusal(rule);
        server.setMode(PlcSimServer::Mode::Serve);
    } else if (refusedMs > 0) {
        QTest::qWait(refusedMs / 2);
        // Refused, or taken but not read back yet: still owed.
        QVERIFY(l.link.owes(7));
        if (refusal.kind == Refusal::Writes) {
            QCOMPARE(server.registers(address, 2), word32(1));
            QVERIFY(!l.link.owedRefusal(7).empty());
        }
    }
    // At the controller a moment after it answers again (a few 10 ms passes; a wrong request
    // after its pause).
    QTRY_COMPARE_WITH_TIMEOUT(server.registers(address, 2), word32(0), refusedMs + 1000);
    QTRY_VERIFY(!l.link.owes(7));
    QCOMPARE(settled.of(7), 1);
    QCOMPARE(l.link.owedCount(), 0);
    QCOMPARE(l.rec.lastOf(7), word32(0));
    // Written no more once held.
    const size_t writes = server.writeRequests().size();
    QTest::qWait(200);
    QCOMPARE(server.writeRequests().size(), writes);
    QCOMPARE(heldValues(server, address), std::vector<uint32_t>{0});
}

void TestLinkRefusals::owedWriteRefusedForGoodHoldsNothingUp()
{
    // A register the controller never takes: the owed write is sent again after a pause that
    // grows, counted once, and other writes go on meanwhile.
    PlcSimServer server("127.0.0.1", quietPort());
    serveLayout(server);
    QVERIFY(server.start());
    LayoutLink l(server);
    QTRY_COMPARE(l.rec.totalReads(), kLayoutPoints);
    StderrCapture log;
    Refusal never;
    never.kind = Refusal::Writes;
    never.address = layoutAddress(7);
    never.count = 2;
    never.exception = kIllegalAddress;
    const int rule = server.addRefusal(never);
    l.link.owe(7, word32(0));
    QTRY_COMPARE(server.refusedBy(rule), 1L);
    l.link.write(8, word32(88));
    QTRY_COMPARE(server.registers(layoutAddress(8), 2), word32(88));
    // Sent again after 1 s, then after 2 s.
    QElapsedTimer t;
    t.start();
    QTRY_COMPARE(server.refusedBy(rule), 2L);
    QVERIFY(t.elapsed() >= 800);
    QTest::qWait(1500);
    QCOMPARE(server.refusedBy(rule), 2L);
    QTRY_COMPARE(l.link.nErrors.load(), 0);
    QVERIFY(l.link.owes(7));
    QCOMPARE(l.link.owedRefusal(7), std::string("exception 2"));
    QCOMPARE(log.peek().count("refuses the write of register"), 1);
    // A later write of the point that the controller takes settles it.
    server.clearRefusals();
    l.link.write(7, word32(5));
    QTRY_VERIFY(!l.link.owes(7));
    QCOMPARE(server.registers(layoutAddress(7), 2), word32(5));
}

void TestLinkRefusals::owedWriteAfterAWriteUnderWay()
{
    // A held key's repeat still on its way when the key is let go: the take-back comes after
    // it, and the repeat does not count as a later write that settles it.
    PlcSimServer server("127.0.0.1", quietPort());
    serveLayout(server);
    QVERIFY(server.start());
    LayoutLink l(server);
    QTRY_COMPARE(l.rec.totalReads(), kLayoutPoints);
    const int address = layoutAddress(7);
    for (int round = 0; round < 100; ++round) {
        l.link.write(7, word32(1));
        if (round % 2)
            QThread::usleep(uint32_t(round * 3)); // the repeat caught at another step
        l.link.owe(7, word32(0));
        QTRY_VERIFY2(!l.link.owes(7), qPrintable(QString("round %1").arg(round)));
        QCOMPARE(server.registers(address, 2), word32(0));
    }
}

void TestLinkRefusals::eachConnectionSendsWhatItOwes()
{
    // Two connections, both lost; the first comes back while the second stays down: what it
    // owes goes out at once, not when the link as a whole is back.
    PlcSimServer one("127.0.0.1", quietPort());
    PlcSimServer two("127.0.0.1", quietPort());
    one.addRegisters(0, word32(1));
    two.addRegisters(0, word32(1));
    QVERIFY(one.start());
    QVERIFY(two.start());
    Recorder rec;
    ModbusConnector link;
    rec.attach(link);
    quick(link);
    link.setPoints({point(1, one.port(), 0), point(2, two.port(), 0)});
    link.start();
    QTRY_COMPARE(rec.lastOf(1), word32(1));
    QTRY_COMPARE(rec.lastOf(2), word32(1));

    one.setMode(PlcSimServer::Mode::Drop);
    two.stop();
    QTRY_VERIFY(!link.connection(1)->online());
    QTRY_VERIFY(!link.connection(2)->online());
    link.owe(1, word32(0));
    link.owe(2, word32(0));
    QTest::qWait(100);
    QCOMPARE(one.registers(0, 2), word32(1));
    one.setMode(PlcSimServer::Mode::Serve);
    QTRY_COMPARE(one.registers(0, 2), word32(0));
    QTRY_VERIFY(!link.owes(1));
    QVERIFY(link.owes(2));
    int a = 0, b = 0;
    QVERIFY(!link.getOnlineStatus(a, b));
    QCOMPARE(two.registers(0, 2), word32(1));
    QVERIFY(two.start());
    QTRY_COMPARE(two.registers(0, 2), word32(0));
    QTRY_VERIFY(!link.owes(2));
}

void TestLinkRefusals::someReadsRefusedBusy_data()
{
    QTest::addColumn<double>("share");    // of the reads refused as busy
    QTest::addColumn<int>("refusedBlock"); // a value whose block is always refused so, -1: none

    QTest::newRow("5 % of reads at random") << 0.05 << -1;
    QTest::newRow("1 % of reads at random") << 0.01 << -1;
    QTest::newRow("one block always") << 1.0 << 40;
}

void TestLinkRefusals::someReadsRefusedBusy()
{
    // A controller that answers some reads "busy": each refused request waits a pause of its
    // own while the rest of the pass goes on; values stay fresh but those it keeps refusing;
    // the requests stay near the idle rate and the episode is logged once.
    QFETCH(double, share);
    QFETCH(int, refusedBlock);

    PlcSimServer server("127.0.0.1", quietPort());
    serveLayout(server);
    QVERIFY(server.start());
    StderrCapture log;
    LayoutLink l(server);
    QTRY_COMPARE(l.rec.totalReads(), kLayoutPoints);
    const std::vector<long> idle = l.perPass.next(20);
    QCOMPARE(idle, std::vector<long>(20, kLayoutMerged));

    Refusal busy;
    busy.exception = kBusy;
    busy.share = share;
    if (refusedBlock >= 0) {
        busy.address = layoutAddress(refusedBlock);
        busy.count = 2;
    }
    const int rule = server.addRefusal(busy);
    const long readsBefore = server.stats().readRequests;
    const long blockReadsBefore = refusedBlock >= 0 ? server.readsOf(layoutAddress(refusedBlock)) : 0;
    const int passesBefore = l.perPass.count();
    // A change in every block meanwhile.
    for (int i : {3, 33, 50})
        server.setRegisters(layoutAddress(i), word32(uint32_t(1000 + i)));
    QElapsedTimer t;
    t.start();
    QTest::qWait(3000);
    const long reads = server.stats().readRequests - readsBefore;
    const int passes = l.perPass.count() - passesBefore;
    QVERIFY(server.refusedBy(rule) > 0);
    QVERIFY(l.link.connection(0)->online());

    // The pass goes on past a refusal: every block is read, the changes arrive (but in a
    // block always refused).
    // The side-by-side values 30..49 are one block.
    auto alwaysRefused = [&](int i) { return refusedBlock >= 30 && refusedBlock < 50 && i >= 30 && i < 50; };
    for (int i : {3, 33, 50})
        QCOMPARE(l.rec.lastOf(i), word32(uint32_t(alwaysRefused(i) ? 100 + i : 1000 + i)));
    // Fresh, but the values of a block always refused.
    for (int i = 0; i < kLayoutPoints; ++i)
        QCOMPARE(l.rec.stalenessOf(i), alwaysRefused(i) ? Staleness::Unread : Staleness::Fresh);
    // Passes keep their pace, no more requests than the merged blocks ask.
    QVERIFY2(passes >= t.elapsed() / 100, qPrintable(QString::number(passes)));
    QVERIFY2(reads <= passes * kLayoutMerged + 2, qPrintable(QString("%1 reads in %2 passes").arg(reads).arg(passes)));
    if (refusedBlock >= 0) { // asked after pauses of 0.1, 0.2, 0.4, 0.8, 1.6 s
        const long blockReads = server.readsOf(layoutAddress(refusedBlock)) - blockReadsBefore;
        QVERIFY2(blockReads <= 7, qPrintable(QString::number(blockReads)));
    }
    // One line for the episode, however many refusals.
    const QByteArray text = log.peek();
    QCOMPARE(text.count("refuses some requests as busy"), 1);
    QCOMPARE(text.count("busy for"), 0);
    // The error count tells a healthy link.
    QTRY_COMPARE(l.link.nErrors.load(), 0);

    server.clearRefusals();
    QTRY_VERIFY_WITH_TIMEOUT(l.rec.stalenessOf(40) == Staleness::Fresh, 5000);
}

QTEST_MAIN(TestLinkRefusals)
#include "tst_linkrefusals.moc"
