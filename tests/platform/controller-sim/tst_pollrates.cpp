// What the link reads at the fast rate and what at the slow rate, counted on the controller
// stand-in's server (loopback, free port): needed variables every pass, the rest once per
// slow interval, blocks by their refresh and count.
#include "plcsimserver.h"

#include <datastore.h>
#include <pollrates.h>

#include <QtTest>

#include <atomic>
#include <thread>

using ControllerSim::PlcSimServer;
using Regs = std::vector<uint16_t>;

namespace {

Regs word32(uint32_t v)
{
    return {uint16_t(v >> 16), uint16_t(v & 0xffff)};
}

// Registers 100 apart: no request reads one variable along with another.
std::string database(int port)
{
    return "connection plc host=127.0.0.1 port=" + std::to_string(port) + "\n"
           "block 6 refresh=-1 count=-1\n"
           "var Dummy int\n"
           "var Shown int remote=plc addr=100\n"
           "var Idle int default=5 remote=plc addr=200\n"
           "var Other int default=6 remote=plc addr=300\n"
           "begin block=6 remote=plc\n"
           "var Heat{0..2} int addr=400 step=100\n"
           "end\n";
}

struct Rig {
    PlcSimServer server;
    std::shared_ptr<Mivo::DataStore> store;
    std::atomic<long> passes{0};

    explicit Rig(int slowMs)
    {
        for (int a : {100, 200, 300, 400, 500, 600})
            server.addRegisters(a, {0, 0});
        server.setRegisters(200, word32(5));
        server.setRegisters(300, word32(6));
        if (!server.start())
            qFatal("cannot start the server");
        store = Mivo::DataStore::fromText(database(server.port()), "rates.cfg");
        Mivo::ModbusConnector& c = store->connector();
        c.setPollInterval(5);
        c.setReconnectDelay(20, 200);
        c.setPassHandler([this] { ++passes; });
        Mivo::setSlowPollInterval(c, slowMs);
    }
    ~Rig() { store->shutdown(); }
    int index(const char* name) const { return store->indexOf(name); }
    long reads(int address) const { return server.readsOf(address); }
    // Waits until `address` has been read `n` more times than now.
    bool readMore(int address, long n, int timeoutMs = 20000)
    {
        const long target = reads(address) + n;
        QElapsedTimer t;
        t.start();
        while (reads(address) < target) {
            if (t.elapsed() > timeoutMs)
                return false;
            QTest::qWait(5);
        }
        return true;
    }
    bool startAndSettle()
    {
        store->start();
        // The first pass reads everything; from the second on the rates apply.
        QElapsedTimer t;
        t.start();
        while (passes.load() < 2) {
            if (t.elapsed() > 10000)
                return false;
            QTest::qWait(5);
        }
        QCoreApplication::sendPostedEvents();
        return true;
    }
    int quietInt(const char* name) const
    {
        Mivo::QuietReads quiet;
        return store->getValueAsInt(name);
    }
};

constexpr int kLong = 60000; // a slow interval no test outlives

// Variables side by side: 60 at 2000 (120 registers, one request's worth) and 240 at 3000
// (480 registers: four requests' worth).
std::string adjacentDatabase(int port)
{
    return "connection plc host=127.0.0.1 port=" + std::to_string(port) + "\n"
           "var Dummy int\n"
           "begin remote=plc\n"
           "var Run{0..59} int addr=2000\n"
           "var Slow{0..239} int addr=3000\n"
           "end\n";
}

struct AdjacentRig {
    PlcSimServer server;
    std::shared_ptr<Mivo::DataStore> store;
    std::atomic<long> passes{0};

    explicit AdjacentRig(int slowMs)
    {
        server.addRegisters(2000, Regs(120, 0));
        server.addRegisters(3000, Regs(480, 0));
        server.setStrict(true);
        if (!server.start())
            qFatal("cannot start the server");
        store = Mivo::DataStore::fromText(adjacentDatabase(server.port()), "adjacent.cfg");
        Mivo::ModbusConnector& c = store->connector();
        c.setPollInterval(5);
        c.setPassHandler([this] { ++passes; });
        Mivo::setSlowPollInterval(c, slowMs);
    }
    ~AdjacentRig() { store->shutdown(); }
    bool waitPasses(long n)
    {
        const long target = passes.load() + n;
        QElapsedTimer t;
        t.start();
        while (passes.load() < target) {
            if (t.elapsed() > 20000)
                return false;
            QTest::qWait(5);
        }
        return true;
    }
};

} // namespace

class TestPollRates : public QObject {
    Q_OBJECT

private slots:
    void unneededVariableReadAtSlowRate();
    void watchedVariableGetsItsValueInTheNextPass();
    void readsOfTheGuiThreadKeepAVariableFast_data();
    void readsOfTheGuiThreadKeepAVariableFast();
    void blockRefreshAndCount_data();
    void blockRefreshAndCount();
    void slowRateRefreshesEverything();
    void watchCountsNest();
    void fastPointsAmongSlowOnesShareOneRequest();
    void slowPointsReadAsWholeBlocks();
};

void TestPollRates::unneededVariableReadAtSlowRate()
{
    Rig rig(kLong);
    Mivo::watchVariable(*rig.store, rig.index("Shown"));
    QVERIFY(rig.startAndSettle());
    QCOMPARE(rig.reads(200), 1L); // the first pass after the connect
    QVERIFY(rig.readMore(100, 40));
    QVERIFY2(rig.reads(200) <= 2, qPrintable(QString::number(rig.reads(200))));
    QCOMPARE(rig.reads(400), 0L); // a block switched off is not read at all
    QCOMPARE(Mivo::pollRate(*rig.store, rig.index("Shown")), Mivo::PollRate::Fast);
    QCOMPARE(Mivo::pollRate(*rig.store, rig.index("Idle")), Mivo::PollRate::Slow);
    QCOMPARE(Mivo::pollRate(*rig.store, rig.index("Heat0")), Mivo::PollRate::Skip);
}

void TestPollRates::watchedVariableGetsItsValueInTheNextPass()
{
    Rig rig(kLong);
    Mivo::watchVariable(*rig.store, rig.index("Shown"));
    QVERIFY(rig.startAndSettle());
    QCOMPARE(rig.quietInt("Idle"), 5);
    rig.server.setRegisters(200, word32(77));
    QVERIFY(rig.readMore(100, 10)); // fast passes go by: nobody needs Idle
    QCoreApplication::sendPostedEvents();
    QCOMPARE(rig.quietInt("Idle"), 5);

    Mivo::watchVariable(*rig.store, rig.index("Idle"));
    // A pass that began after the watch reads it: two passes on, the value is in the store.
    const long p0 = rig.passes.load();
    QTRY_VERIFY_WITH_TIMEOUT(rig.passes.load() >= p0 + 2, 10000);
    QCoreApplication::sendPostedEvents();
    QCOMPARE(rig.quietInt("Idle"), 77);

    // Let go: back to the slow rate.
    Mivo::unwatchVariable(*rig.store, rig.index("Idle"));
    QVERIFY(rig.readMore(100, 2));
    const long before = rig.reads(200);
    QVERIFY(rig.readMore(100, 40));
    QVERIFY(rig.reads(200) - before <= 1);
}

void TestPollRates::readsOfTheGuiThreadKeepAVariableFast_data()
{
    QTest::addColumn<QString>("reader");
    QTest::addColumn<bool>("fast");
    QTest::newRow("gui thread") << "gui" << true;
    QTest::newRow("gui thread, quiet") << "quiet" << false;
    QTest::newRow("other thread") << "thread" << false;
}

void TestPollRates::readsOfTheGuiThreadKeepAVariableFast()
{
    QFETCH(QString, reader);
    QFETCH(bool, fast);
    Rig rig(kLong);
    Mivo::setReadWindow(*rig.store, kLong);
    Mivo::watchVariable(*rig.store, rig.index("Shown"));
    QVERIFY(rig.startAndSettle());
    int seen = 0;
    if (reader == "gui") {
        seen = rig.store->getValueAsInt("Other");
    } else if (reader == "quiet") {
        Mivo::QuietReads quiet;
        seen = rig.store->getValueAsInt("Other");
    } else {
        std::thread t([&] { seen = rig.store->getValueAsInt("Other"); });
        t.join();
    }
    QCOMPARE(seen, 6);
    QVERIFY(rig.readMore(100, 2));
    const long before = rig.reads(300);
    QVERIFY(rig.readMore(100, 30));
    const long got = rig.reads(300) - before;
    if (fast)
        QVERIFY2(got >= 25, qPrintable(QString::number(got)));
    else
        QVERIFY2(got <= 1, qPrintable(QString::number(got)));
}

void TestPollRates::blockRefreshAndCount_data()
{
    QTest::addColumn<int>("refresh");
    QTest::addColumn<int>("count");
    QTest::addColumn<QVector<bool>>("fast"); // Heat0..Heat2
    QTest::newRow("on, all") << 20 << -1 << QVector<bool>{true, true, true};
    QTest::newRow("on, first one") << 20 << 1 << QVector<bool>{true, false, false};
    QTest::newRow("on, none") << 10 << 0 << QVector<bool>{false, false, false};
    QTest::newRow("off") << -1 << -1 << QVector<bool>{false, false, false};
    QTest::newRow("by need") << 0 << -1 << QVector<bool>{false, false, false};
}

void TestPollRates::blockRefreshAndCount()
{
    QFETCH(int, refresh);
    QFETCH(int, count);
    QFETCH(QVector<bool>, fast);
    Rig rig(kLong);
    Mivo::watchVariable(*rig.store, rig.index("Shown"));
    QVERIFY(rig.startAndSettle());
    auto block = rig.store->getDescriptionPtr("Heat0")->block;
    QVERIFY(block);
    block->setCount(count);
    block->setRefresh(refresh);
    QVERIFY(rig.readMore(100, 2));
    const long before[3] = {rig.reads(400), rig.reads(500), rig.reads(600)};
    QVERIFY(rig.readMore(100, 30));
    for (int k = 0; k < 3; ++k) {
        const long got = rig.reads(400 + 100 * k) - before[k];
        if (fast[k])
            QVERIFY2(got >= 25, qPrintable(QStringLiteral("Heat%1: %2").arg(k).arg(got)));
        else
            QVERIFY2(got <= 1, qPrintable(QStringLiteral("Heat%1: %2").arg(k).arg(got)));
    }
}

void TestPollRates::slowRateRefreshesEverything()
{
    Rig rig(1000);
    // The store keeps its slow interval within 2 s.
    Mivo::setSlowPollInterval(*rig.store, 5000);
    QCOMPARE(Mivo::slowPollInterval(rig.store->connector()), 2000);
    Mivo::setSlowPollInterval(*rig.store, 1000);
    QVERIFY(rig.startAndSettle());
    rig.server.setRegisters(200, word32(81));
    rig.server.setRegisters(300, word32(82));
    // Two slow reads later both values are in the store, nobody having asked for them.
    QVERIFY(rig.readMore(200, 2));
    QVERIFY(rig.readMore(300, 2));
    QCoreApplication::sendPostedEvents();
    QCOMPARE(rig.quietInt("Idle"), 81);
    QCOMPARE(rig.quietInt("Other"), 82);
    QCOMPARE(rig.store->modbusErrorCount(), 0);
}

void TestPollRates::watchCountsNest()
{
    Rig rig(kLong);
    const int idle = rig.index("Idle");
    Mivo::watchVariable(*rig.store, idle);
    Mivo::watchVariable(*rig.store, idle);
    Mivo::unwatchVariable(*rig.store, idle);
    QCOMPARE(Mivo::watchCount(*rig.store, idle), 1);
    QCOMPARE(Mivo::pollRate(*rig.store, idle), Mivo::PollRate::Fast);
    Mivo::unwatchVariable(*rig.store, idle);
    Mivo::unwatchVariable(*rig.store, idle); // never below 0
    QCOMPARE(Mivo::watchCount(*rig.store, idle), 0);
    Mivo::watchVariable(*rig.store, -1); // ignored
    Mivo::watchVariable(*rig.store, 1000);
    QCOMPARE(Mivo::pollRate(*rig.store, idle), Mivo::PollRate::Slow);
    QCOMPARE(Mivo::pollRate(*rig.store, rig.index("Dummy")), Mivo::PollRate::Skip); // local
}

void TestPollRates::fastPointsAmongSlowOnesShareOneRequest()
{
    // Every sixth variable is needed: 10 registers of unneeded ones lie between two needed
    // ones. They are read along, so one request a pass reads all ten.
    AdjacentRig rig(kLong);
    for (int k = 0; k < 60; k += 6)
        Mivo::watchVariable(*rig.store, rig.store->indexOf("Run" + std::to_string(k)));
    rig.store->start();
    QVERIFY(rig.waitPasses(3));
    rig.server.resetStats();
    const long p0 = rig.passes.load();
    QVERIFY(rig.waitPasses(40));
    const long passes = rig.passes.load() - p0;
    const PlcSimServer::Stats st = rig.server.stats();
    // One request a pass (the pass under way at either end may add one), and the four
    // blocks of the slow variables at most once.
    QVERIFY2(st.readRequests <= passes + 2 + 4,
             qPrintable(QStringLiteral("%1 requests in %2 passes").arg(st.readRequests).arg(passes)));
    QVERIFY(st.readRequests >= passes - 1);
    QVERIFY(st.maxReadCount <= 125);
    QCOMPARE(st.exceptions, 0L);
    for (int k = 0; k < 60; k += 6)
        QVERIFY(rig.server.readsOf(2000 + 2 * k) >= passes - 1);
}

void TestPollRates::slowPointsReadAsWholeBlocks()
{
    // Nothing is needed: every variable is read once per slow interval, and a slice of a
    // slow cycle is a whole request: five requests (one of 120 registers, four of the
    // 480) carry a whole cycle, however many passes it spans.
    const int slowMs = 200;
    AdjacentRig rig(slowMs);
    rig.server.setRegisters(3478, word32(4242)); // Slow239
    rig.store->start();
    QVERIFY(rig.waitPasses(3));
    rig.server.resetStats();
    QElapsedTimer t;
    t.start();
    QTest::qWait(3 * slowMs);
    const PlcSimServer::Stats st = rig.server.stats();
    const double cycles = double(t.elapsed()) / slowMs;
    QVERIFY2(st.readRequests <= long((cycles + 2) * 5),
             qPrintable(QStringLiteral("%1 requests in %2 slow cycles").arg(st.readRequests).arg(cycles)));
    QVERIFY(st.maxReadCount <= 125);
    QCOMPARE(st.exceptions, 0L);
    // Every variable was read in each cycle.
    for (int a : {2000, 2118, 3000, 3246, 3478})
        QVERIFY2(rig.server.readsOf(a) >= 2, qPrintable(QString::number(a)));
    QCoreApplication::sendPostedEvents();
    Mivo::QuietReads quiet;
    QCOMPARE(rig.store->getValueAsInt("Slow239"), 4242);
}

QTEST_GUILESS_MAIN(TestPollRates)
#include "tst_pollrates.moc"
