// What the link sends in which order against a controller that answers late or refuses, on
// loopback: a release ends its press even when the press is refused on the wire; writes
// refused for a moment land in the order they were made; another key's press does not wait
// for a take-back's read-back; the values on show are asked in every pass however many slow
// values there are, and one not read in time is stale; the controller's own changes end a
// write waiting for it and settle a take-back; a refused take-back goes again as soon as its
// pause is over; a write the controller refuses is no link error.
#include "linktestsupport.h"
#include "quietport.h"
#include "stderrcapture.h"

#include <pollrates.h>

#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

using Refusal = PlcSimServer::Refusal;
using Fate = ModbusConnector::WriteFate;
using WriteRequest = PlcSimServer::WriteRequest;

constexpr int kIllegalAddress = 2;
constexpr int kBusy = 6;

uint32_t valueOf(const WriteRequest& w, int address)
{
    const size_t at = size_t(address - w.address);
    return uint32_t(w.values[at]) << 16 | w.values[at + 1];
}

// Waits until the server has seen a write of the register pair, looking every 0.2 ms: a
// write seen so is still on the wire when the server answers late.
bool writeArrived(const PlcSimServer& server, int address)
{
    QElapsedTimer t;
    t.start();
    while (writesOf(server, address).empty()) {
        if (t.elapsed() > 5000)
            return false;
        QThread::usleep(200);
    }
    return true;
}

// Points far apart from each other: one request each.
struct ApartLink {
    Recorder rec;
    Fates fates;
    ModbusConnector link;

    ApartLink(PlcSimServer& server, int points, int spacing = 200)
    {
        std::vector<ModbusConnector::Point> pts;
        for (int i = 0; i < points; ++i) {
            server.addRegisters(spacing * i, word32(uint32_t(i)));
            pts.push_back(point(i, server.port(), spacing * i));
        }
        rec.attach(link);
        fates.attach(link);
        quick(link);
        link.setResponseTimeout(1000);
        link.setPoints(pts);
    }
};

} // namespace

class TestLinkOrder : public QObject {
    Q_OBJECT

private slots:
    void releaseWhileThePressIsRefused_data();
    void releaseWhileThePressIsRefused();
    void refusedWritesLandInTheOrderMade();
    void pressRightAfterAReleaseWaitsNoReadBack();
    void valuesOnShowAreAskedInEveryPass();
    void controllerChangeEndsAWaitingWrite();
    void readShowingTheTakeBackSettlesIt();
    void refusedTakeBackGoesWhenItsPauseIsOver();
    void refusedWriteIsNoLinkError_data();
    void refusedWriteIsNoLinkError();
};

void TestLinkOrder::releaseWhileThePressIsRefused_data()
{
    QTest::addColumn<int>("answerMs");
    QTest::newRow("answers at once") << 0;
    QTest::newRow("answers 5 ms late") << 5;
    QTest::newRow("answers 20 ms late") << 20;
}

void TestLinkOrder::releaseWhileThePressIsRefused()
{
    // The controller refuses the press's 1 as busy for a while; the release comes while the 1
    // is out on the wire (or waits to be sent again). The 0 reaches the controller, and no 1
    // after it: the movement stays released.
    QFETCH(int, answerMs);
    PlcSimServer server("127.0.0.1", quietPort());
    ApartLink l(server, 20);
    QVERIFY(server.start());
    l.link.start();
    QTRY_COMPARE(l.rec.totalReads(), 20);
    server.setAnswerDelay(answerMs);
    const int cmd = 5;
    const int address = 200 * cmd;

    for (int round = 0; round < 5; ++round) {
        server.resetStats();
        Refusal press = writesOfPoint(address, kBusy);
        press.values = word32(1);
        press.forMs = 400;
        const int rule = server.addRefusal(press);
        l.link.write(cmd, word32(1), uint64_t(100 + round));
        QVERIFY(writeArrived(server, address));
        l.link.owe(cmd, word32(0)); // released: the 1 is on the wire, or refused and waiting
        QTRY_VERIFY_WITH_TIMEOUT(!l.link.owes(cmd), 3000);
        QTest::qWait(600); // past the refusal: a 1 sent again would land now
        server.removeRefusal(rule);
        QCOMPARE(server.registers(address, 2), word32(0));
        const std::vector<WriteRequest> writes = writesOf(server, address);
        bool released = false;
        for (const WriteRequest& w : writes) {
            released = released || valueOf(w, address) == 0;
            QVERIFY2(!(released && valueOf(w, address) == 1),
                     qPrintable(QString("round %1: a 1 went after the 0").arg(round)));
        }
        QCOMPARE(l.fates.of(uint64_t(100 + round)), std::vector<Fate>{Fate::Replaced});
    }
}

void TestLinkOrder::refusedWritesLandInTheOrderMade()
{
    // Ten entries on ten fields while the controller answers every write busy: they land, and
    // are told taken, in the order they were made.
    PlcSimServer server("127.0.0.1", quietPort());
    ApartLink l(server, 12);
    QVERIFY(server.start());
    l.link.start();
    QTRY_COMPARE(l.rec.totalReads(), 12);
    Refusal busy = writesOfPoint(0, kBusy);
    busy.count = 65536;
    busy.forMs = 1200;
    server.addRefusal(busy);
    for (int i = 0; i < 10; ++i) {
        l.link.write(i + 1, word32(uint32_t(500 + i)), uint64_t(i + 1));
        QTest::qWait(60);
    }
    QTRY_VERIFY_WITH_TIMEOUT(l.fates.all().size() >= 10, 5000);
    std::vector<uint32_t> landed;
    for (const WriteRequest& w : server.writeRequests())
        if (w.exception == 0)
            landed.push_back(valueOf(w, w.address));
    std::vector<uint32_t> made;
    std::vector<std::pair<uint64_t, Fate>> taken;
    for (int i = 0; i < 10; ++i) {
        made.push_back(uint32_t(500 + i));
        taken.push_back({uint64_t(i + 1), Fate::Taken});
    }
    QCOMPARE(landed, made);
    QCOMPARE(l.fates.all(), taken);
}

void TestLinkOrder::pressRightAfterAReleaseWaitsNoReadBack()
{
    // Release one key, and 2 ms later press another: the press goes right after the release,
    // before the release's read-back (at most the request under way before it).
    PlcSimServer server("127.0.0.1", quietPort());
    ApartLink l(server, 20);
    QVERIFY(server.start());
    l.link.start();
    QTRY_COMPARE(l.rec.totalReads(), 20);
    server.setAnswerDelay(20);
    for (int round = 0; round < 6; ++round) {
        const int released = 2 + round;
        const int pressed = 12 + round;
        server.setRegisters(200 * released, word32(1));
        QTest::qWait(50 + 7 * round); // somewhere in a pass
        server.resetStats();
        l.link.owe(released, word32(0));
        QThread::usleep(2000);
        l.link.write(pressed, word32(1), uint64_t(round + 1));
        QTRY_COMPARE(writesOf(server, 200 * pressed).size(), size_t(1));
        const WriteRequest release = writesOf(server, 200 * released).at(0);
        const WriteRequest press = writesOf(server, 200 * pressed).at(0);
        QCOMPARE(press.client, release.client);
        QVERIFY2(press.readsBefore - release.readsBefore <= 0,
                 qPrintable(QString("%1 reads between the release and the press")
                                .arg(press.readsBefore - release.readsBefore)));
        QTRY_VERIFY(!l.link.owes(released));
    }
}

void TestLinkOrder::valuesOnShowAreAskedInEveryPass()
{
    // A page of 8 values on show among 100 slow ones, every answer 20 ms late: a value on show
    // is asked at least every (its page's requests x 20 ms + 0.3 s), and never turns stale;
    // one the controller stops serving for a while turns stale within its limit.
    PlcSimServer server("127.0.0.1", quietPort());
    constexpr int kShown = 8;
    constexpr int kPoints = 108;
    Recorder rec;
    ModbusConnector link;
    rec.attach(link);
    quick(link, 50);
    link.setResponseTimeout(1000);
    Mivo::setSlowPollInterval(link, 1000);
    Mivo::setPollRateFilter(link, [](int index) { return index < kShown ? Mivo::PollRate::Fast : Mivo::PollRate::Slow; });
    std::vector<ModbusConnector::Point> pts;
    for (int i = 0; i < kPoints; ++i) {
        server.addRegisters(200 * i, word32(uint32_t(i)));
        pts.push_back(point(i, server.port(), 200 * i));
    }
    QVERIFY(server.start());
    link.setPoints(pts);
    link.start();
    QTRY_VERIFY_WITH_TIMEOUT(rec.totalReads() >= kPoints, 10000);
    server.setAnswerDelay(20);
    QTest::qWait(1500); // the first passes at 20 ms an answer have gone by

    // Sampled every few ms: the longest time between two reads of each value on show.
    std::vector<long> seen(kShown);
    std::vector<QElapsedTimer> since(kShown);
    std::vector<qint64> longest(kShown, 0);
    for (int i = 0; i < kShown; ++i) {
        seen[size_t(i)] = server.readsOf(200 * i);
        since[size_t(i)].start();
    }
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 5000) {
        for (int i = 0; i < kShown; ++i) {
            const long now = server.readsOf(200 * i);
            if (now != seen[size_t(i)]) {
                longest[size_t(i)] = std::max(longest[size_t(i)], since[size_t(i)].elapsed());
                since[size_t(i)].restart();
                seen[size_t(i)] = now;
            }
        }
        QThread::usleep(2000);
    }
    const qint64 limit = kShown * 20 + 300;
    for (int i = 0; i < kShown; ++i) {
        QVERIFY2(longest[size_t(i)] <= limit,
                 qPrintable(QString("value %1 asked after %2 ms (limit %3 ms)").arg(i).arg(longest[size_t(i)]).arg(limit)));
        QCOMPARE(rec.timesStale(i), 0);
    }
    // The slow values are read too, and none is stale.
    const long slowBefore = server.readsOf(200 * (kPoints - 1));
    QTRY_VERIFY_WITH_TIMEOUT(server.readsOf(200 * (kPoints - 1)) > slowBefore, 10000);
    for (int i = kShown; i < kPoints; ++i)
        QCOMPARE(rec.timesStale(i), 0);

    // A value on show the controller refuses busy for a while: stale by the time since the
    // read that brought it, fresh again once read.
    Refusal busy;
    busy.address = 200 * 3;
    busy.count = 2;
    busy.exception = kBusy;
    busy.forMs = 4000;
    server.addRefusal(busy);
    QElapsedTimer refused;
    refused.start();
    QTRY_COMPARE_WITH_TIMEOUT(rec.stalenessOf(3), Staleness::Unread, 4000);
    QVERIFY(refused.elapsed() < 3500);
    QTRY_COMPARE_WITH_TIMEOUT(rec.stalenessOf(3), Staleness::Fresh, 8000);
    for (int i = 0; i < kShown; ++i)
        if (i != 3)
            QCOMPARE(rec.timesStale(i), 0);
}

void TestLinkOrder::controllerChangeEndsAWaitingWrite()
{
    // An entry waits on a controller that answers its write busy; meanwhile the controller sets
    // the value itself: the entry does not overwrite it, its wait ends (told Changed) and the
    // controller's value is reported.
    PlcSimServer server("127.0.0.1", quietPort());
    ApartLink l(server, 6);
    QVERIFY(server.start());
    l.link.start();
    QTRY_COMPARE(l.rec.totalReads(), 6);
    const int address = 200 * 4;
    server.setRegisters(address, word32(789));
    QTRY_COMPARE(l.rec.lastOf(4), word32(789));
    Refusal busy = writesOfPoint(address, kBusy);
    busy.forMs = 1500;
    server.addRefusal(busy);
    l.link.write(4, word32(222), 7);
    QTRY_VERIFY(!writesOf(server, address).empty());
    server.setRegisters(address, word32(500)); // set at the controller
    QTRY_COMPARE_WITH_TIMEOUT(l.fates.of(7), std::vector<Fate>{Fate::Changed}, 3000);
    QTRY_COMPARE(l.rec.lastOf(4), word32(500));
    QTest::qWait(1800); // past the refusal
    QCOMPARE(server.registers(address, 2), word32(500));
    for (const WriteRequest& w : writesOf(server, address))
        QVERIFY(w.exception != 0);
}

void TestLinkOrder::readShowingTheTakeBackSettlesIt()
{
    // The controller refuses the 0 of a release as busy, but sets the 0 itself: the first read
    // that shows it settles the take-back, whoever wrote it; nothing more is sent.
    PlcSimServer server("127.0.0.1", quietPort());
    ApartLink l(server, 6);
    QVERIFY(server.start());
    l.link.start();
    QTRY_COMPARE(l.rec.totalReads(), 6);
    const int address = 200 * 2;
    server.setRegisters(address, word32(1));
    QTRY_COMPARE(l.rec.lastOf(2), word32(1));
    const int rule = server.addRefusal(writesOfPoint(address, kBusy));
    l.link.owe(2, word32(0));
    QTRY_VERIFY(!writesOf(server, address).empty());
    QTest::qWait(100);
    QVERIFY(l.link.owes(2));
    server.setRegisters(address, word32(0));
    QTRY_VERIFY_WITH_TIMEOUT(!l.link.owes(2), 1000);
    const size_t tries = writesOf(server, address).size();
    QTest::qWait(300);
    QCOMPARE(writesOf(server, address).size(), tries);
    server.removeRefusal(rule);
}

void TestLinkOrder::refusedTakeBackGoesWhenItsPauseIsOver()
{
    // A long pass (40 requests at 20 ms an answer) while the controller refuses writes: once
    // it takes them again, the owed 0 goes before the pass's next requests, not at its start.
    PlcSimServer server("127.0.0.1", quietPort());
    ApartLink l(server, 40);
    QVERIFY(server.start());
    l.link.start();
    QTRY_COMPARE(l.rec.totalReads(), 40);
    server.setAnswerDelay(20);
    const int address = 200 * 9;
    server.setRegisters(address, word32(1));
    QTRY_COMPARE_WITH_TIMEOUT(l.rec.lastOf(9), word32(1), 3000);
    Refusal busy = writesOfPoint(address, kBusy);
    busy.forMs = 500;
    server.addRefusal(busy);
    l.link.owe(9, word32(0));
    QTRY_VERIFY_WITH_TIMEOUT(!l.link.owes(9), 4000);
    // The first write of the 0 after the refusal ended came with a read or two before it.
    const std::vector<WriteRequest> writes = writesOf(server, address);
    QVERIFY(writes.size() >= 2);
    const WriteRequest& taken = writes.back();
    const WriteRequest& refused = writes[writes.size() - 2];
    QCOMPARE(taken.exception, 0);
    QVERIFY(refused.exception != 0);
    QVERIFY2(taken.readsBefore - refused.readsBefore <= 2,
             qPrintable(QString("%1 reads between the last refusal and the 0")
                            .arg(taken.readsBefore - refused.readsBefore)));
}

void TestLinkOrder::refusedWriteIsNoLinkError_data()
{
    QTest::addColumn<int>("exception");
    QTest::addColumn<int>("forMs");
    QTest::newRow("refused for good") << kIllegalAddress << -1;
    QTest::newRow("refused for a moment") << kBusy << 300;
}

void TestLinkOrder::refusedWriteIsNoLinkError()
{
    // The link stays up through the refusal: no pass ends with errors counted.
    QFETCH(int, exception);
    QFETCH(int, forMs);
    PlcSimServer server("127.0.0.1", quietPort());
    serveLayout(server);
    QVERIFY(server.start());
    LayoutLink l(server);
    QTRY_COMPARE(l.rec.totalReads(), kLayoutPoints);
    QTRY_COMPARE(l.link.nErrors.load(), 0);
    const int before = l.perPass.passesWithErrors();
    // The count as the main window would see it at any moment.
    std::atomic<bool> sampling{true};
    std::atomic<int> most{0};
    std::thread sampler([&] {
        while (sampling.load()) {
            most.store(std::max(most.load(), l.link.nErrors.load()));
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        }
    });
    // A write and a take-back, both refused.
    Refusal rule = writesOfPoint(layoutAddress(8), exception);
    rule.count = layoutAddress(10) - layoutAddress(8);
    rule.forMs = forMs;
    server.addRefusal(rule);
    l.link.write(8, word32(4242), 1);
    l.link.owe(9, word32(0));
    QTRY_VERIFY(!writesOf(server, layoutAddress(8)).empty());
    QTest::qWait(600);
    sampling.store(false);
    sampler.join();
    QCOMPARE(l.perPass.passesWithErrors(), before);
    QCOMPARE(most.load(), 0);
}

QTEST_MAIN(TestLinkOrder)
#include "tst_linkorder.moc"
