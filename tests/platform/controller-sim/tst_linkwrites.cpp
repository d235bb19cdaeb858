// Writes against a controller that answers late or refuses them, on loopback: a write waits
// at most for the request under way, however long the poll pass; one refused for a moment is
// sent again until the controller takes it or its time runs out, and its fate is told once;
// a take-back the controller acknowledges but does not hold stays owed; one the controller
// cannot answer does not keep the rest from being read; tries against a controller busy at
// regular times do not stay in step with it; a slow block refused busy is asked again after
// its own pause.
#include "linktestsupport.h"
#include "quietport.h"
#include "stderrcapture.h"

#include <pollrates.h>

#include <QElapsedTimer>
#include <QtTest>

namespace {

using Refusal = PlcSimServer::Refusal;
using Fate = ModbusConnector::WriteFate;

constexpr int kIllegalAddress = 2;
constexpr int kBusy = 6;

} // namespace

Q_DECLARE_METATYPE(Fate)

class TestLinkWrites : public QObject {
    Q_OBJECT

private slots:
    void writeWaitsOnlyForTheRequestUnderWay_data();
    void writeWaitsOnlyForTheRequestUnderWay();
    void writeRefusedIsSentAgainUntilItsFate_data();
    void writeRefusedIsSentAgainUntilItsFate();
    void laterWriteReplacesARefusedOne();
    void takeBackTakenButNotHeldStaysOwed();
    void takeBackTheControllerCannotAnswer_data();
    void takeBackTheControllerCannotAnswer();
    void triesDoNotStayInStepWithABusyController();
    void busyWaitsCarryARandomPart();
    void slowBlockRefusedBusyIsAskedAfterItsPause();
};

void TestLinkWrites::writeWaitsOnlyForTheRequestUnderWay_data()
{
    QTest::addColumn<int>("answerMs");
    QTest::addColumn<bool>("owed"); // a take-back, or a plain write
    QTest::newRow("answers 5 ms late, a write") << 5 << false;
    QTest::newRow("answers 20 ms late, a write") << 20 << false;
    QTest::newRow("answers 20 ms late, a take-back") << 20 << true;
}

void TestLinkWrites::writeWaitsOnlyForTheRequestUnderWay()
{
    // Forty values apart from each other: a pass of forty requests, most of a second at 20 ms
    // an answer. A write given in the middle of it goes before the next request.
    QFETCH(int, answerMs);
    QFETCH(bool, owed);
    PlcSimServer server("127.0.0.1", quietPort());
    constexpr int kPoints = 40;
    std::vector<ModbusConnector::Point> pts;
    for (int i = 0; i < kPoints; ++i) {
        server.addRegisters(200 * i, word32(uint32_t(i)));
        pts.push_back(point(i, 0, 200 * i));
    }
    QVERIFY(server.start());
    for (auto& p : pts)
        p.port = server.port();
    Recorder rec;
    ModbusConnector link;
    rec.attach(link);
    quick(link);
    link.setResponseTimeout(1000);
    link.setPoints(pts);
    link.start();
    QTRY_COMPARE(rec.totalReads(), kPoints);
    server.setAnswerDelay(answerMs);

    for (int round = 0; round < 10; ++round) {
        // Somewhere in a pass.
        QThread::usleep(uint32_t(1000 * (answerMs * 3 + 7 * round)));
        const int at = 200 * (round % kPoints);
        const std::map<long, long> readsBefore = server.readsByClient();
        const size_t writesBefore = server.writeRequests().size();
        if (owed)
            link.owe(round % kPoints, word32(uint32_t(1000 + round)));
        else
            link.write(round % kPoints, word32(uint32_t(1000 + round)));
        QTRY_VERIFY(server.writeRequests().size() > writesBefore);
        const PlcSimServer::WriteRequest w = server.writeRequests()[writesBefore];
        QCOMPARE(w.address, at);
        // At most the read that was under way came before it.
        const auto sampled = readsBefore.find(w.client);
        const long between = w.readsBefore - (sampled == readsBefore.end() ? 0 : sampled->second);
        QVERIFY2(between <= 1, qPrintable(QString("%1 reads before the write").arg(between)));
        QTRY_VERIFY(!link.owes(round % kPoints));
    }
}

void TestLinkWrites::writeRefusedIsSentAgainUntilItsFate_data()
{
    QTest::addColumn<int>("exception");
    QTest::addColumn<int>("refusedMs"); // -1: for as long as the test
    QTest::addColumn<int>("retryMs");   // the write's time
    QTest::addColumn<Fate>("fate");
    QTest::newRow("busy for 1.5 s, taken") << kBusy << 1500 << 10000 << Fate::Taken;
    QTest::newRow("server failure for 1 s, taken") << 4 << 1000 << 10000 << Fate::Taken;
    QTest::newRow("busy beyond its time") << kBusy << -1 << 1200 << Fate::Busy;
    QTest::newRow("refused for good") << kIllegalAddress << -1 << 10000 << Fate::Refused;
}

void TestLinkWrites::writeRefusedIsSentAgainUntilItsFate()
{
    QFETCH(int, exception);
    QFETCH(int, refusedMs);
    QFETCH(int, retryMs);
    QFETCH(Fate, fate);
    PlcSimServer server("127.0.0.1", quietPort());
    serveLayout(server);
    QVERIFY(server.start());
    Fates fates;
    LayoutLink l(server);
    l.link.stop();
    fates.attach(l.link);
    l.link.start();
    QTRY_COMPARE(l.rec.totalReads(), kLayoutPoints);
    StderrCapture log;

    const int address = layoutAddress(8);
    Refusal rule = writesOfPoint(address, exception);
    rule.forMs = refusedMs;
    const int id = server.addRefusal(rule);
    QElapsedTimer t;
    t.start();
    l.link.write(8, word32(4242), 77, retryMs);
    QTRY_VERIFY_WITH_TIMEOUT(!fates.of(77).empty(), retryMs + 5000);
    QCOMPARE(fates.of(77), std::vector<Fate>{fate});
    const size_t tries = writesOf(server, address).size();
    if (fate == Fate::Taken) {
        QCOMPARE(server.registers(address, 2), word32(4242));
        QVERIFY(t.elapsed() >= refusedMs * 9 / 10);
        QVERIFY2(tries >= 3, qPrintable(QString::number(tries))); // at each pass, not once
        QTRY_COMPARE(l.rec.lastOf(8), word32(4242));
    } else {
        QCOMPARE(server.registers(address, 2), word32(108));
        if (fate == Fate::Refused)
            QCOMPARE(tries, size_t(1)); // a wrong request is not sent again
        else
            QVERIFY(t.elapsed() >= retryMs * 9 / 10);
    }
    // Told once, sent no more.
    QTest::qWait(300);
    QCOMPARE(fates.of(77).size(), size_t(1));
    QCOMPARE(writesOf(server, address).size(), tries);
    if (fate != Fate::Taken) {
        QCOMPARE(l.rec.lastOf(8), word32(108)); // the controller's value reported again
        server.removeRefusal(id);
    }
    QTRY_COMPARE(l.link.nErrors.load(), 0);
    // One line for an episode of writes refused for a moment, however many tries.
    if (exception != kIllegalAddress)
        QCOMPARE(log.peek().count("refuses writes for a moment"), 1);
}

void TestLinkWrites::laterWriteReplacesARefusedOne()
{
    // Busy for a moment: the operator's next entry takes the place of the refused one, which
    // is told replaced; only the later one reaches the controller.
    PlcSimServer server("127.0.0.1", quietPort());
    serveLayout(server);
    QVERIFY(server.start());
    Fates fates;
    LayoutLink l(server);
    l.link.stop();
    fates.attach(l.link);
    l.link.start();
    QTRY_COMPARE(l.rec.totalReads(), kLayoutPoints);
    const int address = layoutAddress(9);
    Refusal rule = writesOfPoint(address, kBusy);
    rule.forMs = 800;
    server.addRefusal(rule);
    l.link.write(9, word32(1), 1);
    QTRY_VERIFY(!writesOf(server, address).empty());
    l.link.write(9, word32(2), 2);
    QTRY_COMPARE_WITH_TIMEOUT(fates.of(2), std::vector<Fate>{Fate::Taken}, 5000);
    QCOMPARE(fates.of(1), std::vector<Fate>{Fate::Replaced});
    QCOMPARE(server.registers(address, 2), word32(2));
    for (const auto& w : writesOf(server, address))
        if (w.exception == 0)
            QCOMPARE(w.values, word32(2));
}

void TestLinkWrites::takeBackTakenButNotHeldStaysOwed()
{
    // The controller answers the 0 as done but keeps its 1: the take-back stays owed and goes
    // again after a pause that grows (not at every pass), until a read shows the 0.
    PlcSimServer server("127.0.0.1", quietPort());
    serveLayout(server);
    QVERIFY(server.start());
    LayoutLink l(server);
    QTRY_COMPARE(l.rec.totalReads(), kLayoutPoints);
    const int address = layoutAddress(7);
    server.setRegisters(address, word32(1));
    QTRY_COMPARE(l.rec.lastOf(7), word32(1));
    StderrCapture log;
    Refusal kept = writesOfPoint(address, 0);
    kept.answer = Refusal::Ignore;
    const int id = server.addRefusal(kept);

    l.link.owe(7, word32(0));
    QTRY_VERIFY(!writesOf(server, address).empty());
    QTest::qWait(2000);
    QVERIFY(l.link.owes(7));
    QVERIFY(!l.link.owedTaken(7));
    QCOMPARE(l.link.owedRefusal(7), std::string("the controller keeps its value"));
    QCOMPARE(server.registers(address, 2), word32(1));
    QCOMPARE(l.rec.lastOf(7), word32(1));
    // Sent again after 0.25, 0.5, 1 s ...: a few times in 2 s, not at each 10 ms pass.
    const size_t tries = writesOf(server, address).size();
    QVERIFY2(tries >= 2 && tries <= 6, qPrintable(QString::number(tries)));
    QCOMPARE(log.peek().count("keeps its value"), 1);

    server.removeRefusal(id);
    QTRY_VERIFY_WITH_TIMEOUT(!l.link.owes(7), 5000);
    QCOMPARE(server.registers(address, 2), word32(0));
    QCOMPARE(l.rec.lastOf(7), word32(0));
}

void TestLinkWrites::takeBackTheControllerCannotAnswer_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("a malformed reply") << int(Refusal::Malformed);
    QTest::newRow("no answer") << int(Refusal::Silent);
    QTest::newRow("two bytes too many, breaking the read-back") << int(Refusal::Padded);
}

void TestLinkWrites::takeBackTheControllerCannotAnswer()
{
    // The writes of one register cost the connection while its 0 is owed: the rest of the
    // link is read after each reconnect; the 0 goes after a full pass, after a pause that
    // grows, and reaches the controller once it answers it.
    QFETCH(int, answer);
    PlcSimServer server("127.0.0.1", quietPort());
    serveLayout(server);
    QVERIFY(server.start());
    LayoutLink l(server);
    QTRY_COMPARE(l.rec.totalReads(), kLayoutPoints);
    const int address = layoutAddress(7);
    server.setRegisters(address, word32(1));
    QTRY_COMPARE(l.rec.lastOf(7), word32(1));
    Refusal broken = writesOfPoint(address, 0);
    broken.answer = Refusal::Answer(answer);
    const int id = server.addRefusal(broken);

    l.link.owe(7, word32(0));
    QTRY_VERIFY(!writesOf(server, address).empty());
    // Meanwhile the other values are read: a change reaches the link.
    server.setRegisters(layoutAddress(40), word32(4040));
    QTRY_COMPARE_WITH_TIMEOUT(l.rec.lastOf(40), word32(4040), 4000);
    server.setRegisters(layoutAddress(3), word32(303));
    QTRY_COMPARE_WITH_TIMEOUT(l.rec.lastOf(3), word32(303), 4000);
    QVERIFY(l.link.owes(7));
    QCOMPARE(l.link.owedRefusal(7), std::string("no answer"));
    // Tried again after pauses, not at each reconnect (every 20 ms here).
    const size_t tries = writesOf(server, address).size();
    QVERIFY2(tries <= 8, qPrintable(QString::number(tries)));

    server.removeRefusal(id);
    QTRY_VERIFY_WITH_TIMEOUT(!l.link.owes(7), 8000);
    QCOMPARE(server.registers(address, 2), word32(0));
}

void TestLinkWrites::triesDoNotStayInStepWithABusyController()
{
    // Every read is answered busy in every other 100 ms: the link's tries, at the panel's
    // 50 ms poll interval and its doubling waits, fall in the windows it answers too, so the
    // values are read on.
    PlcSimServer server("127.0.0.1", quietPort());
    serveLayout(server);
    QVERIFY(server.start());
    LayoutLink l(server, 50);
    QTRY_COMPARE(l.rec.totalReads(), kLayoutPoints);

    Refusal busy;
    busy.exception = kBusy;
    busy.everyMs = 200;
    busy.onMs = 100;
    server.addRefusal(busy);
    QTest::qWait(1000); // the link's waits have grown
    const long answeredBefore = server.stats().readRequests - server.stats().exceptions;
    for (int round = 0; round < 4; ++round) {
        server.setRegisters(layoutAddress(3), word32(uint32_t(700 + round)));
        QTRY_COMPARE_WITH_TIMEOUT(l.rec.lastOf(3), word32(uint32_t(700 + round)), 8000);
    }
    const PlcSimServer::Stats stats = server.stats();
    QVERIFY2(stats.readRequests - stats.exceptions - answeredBefore >= 4,
             qPrintable(QString("%1 reads, %2 refused").arg(stats.readRequests).arg(stats.exceptions)));
}

void TestLinkWrites::busyWaitsCarryARandomPart()
{
    // A controller that refuses every read as busy: the link's tries come after waits that
    // grow, each with a random part, not at exact doublings that a controller busy at
    // regular times would keep in step with.
    PlcSimServer server("127.0.0.1", quietPort());
    serveLayout(server);
    QVERIFY(server.start());
    LayoutLink l(server, 50);
    QTRY_COMPARE(l.rec.totalReads(), kLayoutPoints);
    std::mutex m;
    std::vector<std::chrono::steady_clock::time_point> tries;
    l.link.stop();
    l.link.setPassHandler([&] {
        std::lock_guard<std::mutex> lk(m);
        tries.push_back(std::chrono::steady_clock::now());
    });
    l.link.start();
    QTRY_VERIFY(l.link.connection(0)->online());
    server.setMode(PlcSimServer::Mode::Busy);
    size_t from;
    {
        std::lock_guard<std::mutex> lk(m);
        from = tries.size();
    }
    // Waits of about 0.05, 0.1, 0.2 ... 1.6 s: seven tries in a little over 3 s.
    QTest::qWait(3500);
    server.setMode(PlcSimServer::Mode::Serve);
    l.link.stop(); // before the tries it tells go
    std::vector<double> waits;
    {
        std::lock_guard<std::mutex> lk(m);
        for (size_t i = from + 2; i < tries.size(); ++i)
            waits.push_back(std::chrono::duration<double, std::milli>(tries[i] - tries[i - 1]).count());
    }
    QVERIFY2(waits.size() >= 4, qPrintable(QString::number(waits.size())));
    // Exact doublings give ratios of 2 (a request's own time aside); the random part moves them.
    int off = 0;
    QStringList seen;
    for (size_t i = 1; i < waits.size(); ++i) {
        const double ratio = waits[i] / waits[i - 1];
        seen << QString::number(ratio, 'f', 2);
        if (ratio < 1.8 || ratio > 2.2)
            ++off;
    }
    QVERIFY2(off >= 1, qPrintable(seen.join(' ')));
}

void TestLinkWrites::slowBlockRefusedBusyIsAskedAfterItsPause()
{
    // A block read at the slow rate (every 20 s here) refused busy once: asked again after
    // its own pause, long before its next slow cycle.
    PlcSimServer server("127.0.0.1", quietPort());
    serveLayout(server);
    QVERIFY(server.start());
    Recorder rec;
    ModbusConnector link;
    rec.attach(link);
    quick(link);
    Mivo::setSlowPollInterval(link, 20000);
    Mivo::setPollRateFilter(link, [](int index) { return index >= 30 ? Mivo::PollRate::Slow : Mivo::PollRate::Fast; });
    std::vector<ModbusConnector::Point> pts;
    for (int i = 0; i < kLayoutPoints; ++i)
        pts.push_back(point(i, server.port(), layoutAddress(i)));
    link.setPoints(pts);
    link.start();
    QTRY_COMPARE(rec.totalReads(), kLayoutPoints);
    // The first slow cycle under way: its first slices are read.
    QTest::qWait(200);
    Refusal once;
    once.exception = kBusy;
    once.address = layoutAddress(30);
    once.count = 40;
    once.times = 1;
    const int id = server.addRefusal(once);
    server.setRegisters(layoutAddress(35), word32(3535));
    // The slow block comes round within its cycle: refused once, then asked after its pause.
    QTRY_COMPARE_WITH_TIMEOUT(server.refusedBy(id), 1L, 25000);
    QTRY_COMPARE_WITH_TIMEOUT(rec.lastOf(35), word32(3535), 5000);
    QCOMPARE(rec.stalenessOf(35), Staleness::Fresh);
}

QTEST_MAIN(TestLinkWrites)
#include "tst_linkwrites.moc"
