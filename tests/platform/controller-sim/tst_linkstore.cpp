// The store and its controller link end to end: a database whose remote variables live
// on the controller stand-in's server, on loopback, on a free port.
#include "dbregisterloader.h"
#include "plcsimserver.h"
#include "stderrcapture.h"

#include <datastore.h>
#include <pollrates.h>
#include <storenotifier.h>
#include <variablevalue.h>

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QtTest>

#include <atomic>
#include <cstring>
#include <thread>

using ControllerSim::DbRegisterLoader;
using ControllerSim::PlcSimServer;
using Regs = std::vector<uint16_t>;

namespace {

Regs word32(uint32_t v)
{
    return {uint16_t(v >> 16), uint16_t(v & 0xffff)};
}

uint32_t floatBits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

std::string database(int port)
{
    return "connection plc host=127.0.0.1 port=" + std::to_string(port) + "\n"
           "var Dummy int\n"
           "var Speed int dec=1 default=12.5 remote=plc addr=100\n"
           "var Offset int default=-2 remote=plc addr=102\n"
           "var Ratio real default=1.5 remote=plc addr=104\n"
           "var Count uint default=4000000000 remote=plc addr=106\n"
           "var Short int regs=1 default=7 remote=plc addr=108\n"
           "var Order cstring len=8 default=\"AB\" remote=plc addr=110\n"
           "var Scaled int default=10 remote=plc addr=120 transform=twice\n"
           "var LocalOnly int default=3\n";
}

// A store on a running server that holds the database's registers with their defaults.
struct Rig {
    PlcSimServer server;
    std::shared_ptr<Mivo::DataStore> store;

    explicit Rig(int pollMs = 10, const std::string& moreVariables = std::string())
    {
        if (!server.start())
            qFatal("cannot start the server");
        store = Mivo::DataStore::fromText(database(server.port()) + moreVariables, "link.cfg");
        DbRegisterLoader::load(server, *store, {});
        // Values cross the link doubled on the controller side.
        store->registerSimpleTransformers("twice", [](int v) { return v / 2; },
                                          [](int v) { return v * 2; });
        Mivo::ModbusConnector& c = store->connector();
        c.setPollInterval(pollMs);
        c.setReconnectDelay(20, 200);
        c.setResponseTimeout(200);
    }
    ~Rig() { store->shutdown(); }
    int index(const char* name) const { return store->indexOf(name); }
    int addr(const char* name) const
    {
        return store->getDescriptionCopy(name).remoteInfo.address();
    }
};

} // namespace

class TestLinkStore : public QObject {
    Q_OBJECT

private slots:
    void defaultsServedAsDocumented();
    void storeWritesReachRegisters_data();
    void storeWritesReachRegisters();
    void controllerChangesReachStore();
    void fetchRemoteVariableReadsAtOnce();
    void serverKilledAndRestarted();
    void takeBackIsTheFirstWriteWhenTheLinkReturns_data();
    void takeBackIsTheFirstWriteWhenTheLinkReturns();
    void takeBackRefusedIsToldOnceUntilHeld();
    void valuesWrittenAsOneGoInOneRequest_data();
    void valuesWrittenAsOneGoInOneRequest();
};

void TestLinkStore::defaultsServedAsDocumented()
{
    Rig rig;
    // High word first; a float as its IEEE-754 bits; one register for regs=1; a C string
    // two bytes per register, first byte high, NUL-padded to its length.
    QCOMPARE(rig.server.registers(rig.addr("Speed"), 2), word32(125));
    QCOMPARE(rig.server.registers(rig.addr("Offset"), 2), Regs({0xffff, 0xfffe}));
    QCOMPARE(rig.server.registers(rig.addr("Ratio"), 2), word32(floatBits(1.5f)));
    QCOMPARE(rig.server.registers(rig.addr("Count"), 2), word32(4000000000u));
    QCOMPARE(rig.server.registers(rig.addr("Short"), 1), Regs({7}));
    QCOMPARE(rig.server.registers(rig.addr("Order"), 4), Regs({0x4142, 0, 0, 0}));
    // 7 remote variables in 2+2+2+2+1+4+2 registers.
    QCOMPARE(rig.server.declaredCount(), 15);
}

void TestLinkStore::storeWritesReachRegisters_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text"); // written with setValue(index, text)
    QTest::addColumn<QVector<quint16>>("regs");

    QTest::newRow("int") << "Speed" << "70000" << QVector<quint16>{0x0001, 0x1170};
    QTest::newRow("negative") << "Offset" << "-70000" << QVector<quint16>{0xfffe, 0xee90};
    QTest::newRow("real") << "Ratio" << "-2.25"
                          << QVector<quint16>{quint16(floatBits(-2.25f) >> 16),
                                              quint16(floatBits(-2.25f))};
    QTest::newRow("uint") << "Count" << "3000000001" << QVector<quint16>{0xb2d0, 0x5e01};
    QTest::newRow("16-bit") << "Short" << "-1" << QVector<quint16>{0xffff};
    QTest::newRow("c string") << "Order" << "Mold-1" << QVector<quint16>{0x4d6f, 0x6c64, 0x2d31, 0};
    QTest::newRow("transformed") << "Scaled" << "21" << QVector<quint16>{0, 42};
}

void TestLinkStore::storeWritesReachRegisters()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QVector<quint16>, regs);

    Rig rig;
    rig.store->start();
    QTRY_VERIFY(rig.store->isOnline());
    const int i = rig.index(name.toUtf8().constData());
    QElapsedTimer t;
    t.start();
    QVERIFY(rig.store->setValue(i, text.toStdString()));
    QVERIFY(t.elapsed() < 100); // the caller never waits on the network
    const Regs want(regs.begin(), regs.end());
    QTRY_COMPARE(rig.server.registers(rig.addr(name.toUtf8().constData()), int(want.size())), want);
    QCOMPARE(rig.store->modbusErrorCount(), 0);
}

void TestLinkStore::controllerChangesReachStore()
{
    Rig rig;
    QSignalSpy changed(rig.store->notifier(), &Mivo::StoreNotifier::valueChanged);
    QSignalSpy online(rig.store->notifier(), &Mivo::StoreNotifier::onlineChanged);
    rig.store->start();
    QTRY_VERIFY(rig.store->isOnline());
    QTRY_COMPARE(online.count(), 1);
    QCOMPARE(online.first().first().toBool(), true);

    const int speed = rig.index("Speed");
    rig.store->clearDirty(speed);
    changed.clear();
    rig.server.setRegisters(rig.addr("Speed"), word32(777));
    QTRY_COMPARE(rig.store->getValueAsInt(speed), 777);
    QVERIFY(rig.store->isDirty(speed));
    QTRY_VERIFY(changed.contains(QVariantList{speed}));
    // Nothing else changed on the controller: no other variable is reported.
    QTest::qWait(100);
    for (const QVariantList& args : changed)
        QCOMPARE(args.first().toInt(), speed);

    rig.server.setRegisters(rig.addr("Order"), {0x5859, 0x5a00, 0, 0}); // "XYZ"
    QTRY_COMPARE(rig.store->getValueAsString("Order"), std::string("XYZ"));
    QCOMPARE(rig.store->getCString("Order"), std::string("XYZ\0\0\0\0\0", 8));

    rig.server.setRegisters(rig.addr("Scaled"), word32(50)); // the controller's 50 is our 25
    QTRY_COMPARE(rig.store->getValueAsInt("Scaled"), 25);
    rig.server.setRegisters(rig.addr("Ratio"), word32(floatBits(0.25f)));
    QTRY_COMPARE(rig.store->getValueAsFloat("Ratio"), 0.25f);
    QCOMPARE(rig.store->modbusErrorCount(), 0);
}

void TestLinkStore::fetchRemoteVariableReadsAtOnce()
{
    Rig rig(60000); // no poll pass after the first one
    rig.store->start();
    QTRY_VERIFY(rig.store->isOnline());
    const int offset = rig.index("Offset");
    QTRY_COMPARE(rig.store->getValueAsInt(offset), -2);

    rig.server.setRegisters(rig.addr("Offset"), word32(31));
    QVERIFY(rig.store->fetchRemoteVariable(offset));
    QCOMPARE(rig.store->getValueAsInt(offset), 31); // readable right after the call
    QVERIFY(!rig.store->fetchRemoteVariable(rig.index("LocalOnly")));
}

void TestLinkStore::serverKilledAndRestarted()
{
    Rig rig;
    QSignalSpy online(rig.store->notifier(), &Mivo::StoreNotifier::onlineChanged);
    rig.store->start();
    QTRY_VERIFY(rig.store->isOnline());
    const int speed = rig.index("Speed");
    const auto handle = rig.store->getModbusConnection(speed, 3, false);
    QVERIFY(handle->online());
    QCOMPARE(rig.store->modbusErrorCount(), 0);

    rig.server.stop();
    QTRY_VERIFY(!rig.store->isOnline());
    QVERIFY(!handle->online());
    QTRY_VERIFY(rig.store->modbusErrorCount() > 0);
    QTRY_COMPARE(online.count(), 2);
    QCOMPARE(online.last().first().toBool(), false);

    // The store stays usable and never waits; the controller keeps its value.
    QElapsedTimer t;
    t.start();
    QVERIFY(rig.store->setValue(speed, 5));
    QVERIFY(!rig.store->fetchRemoteVariable(speed));
    QVERIFY(t.elapsed() < 100);
    QCOMPARE(rig.store->getValueAsInt(speed), 5);

    // Back up: the store takes the controller's values again, changed meanwhile or not.
    rig.server.setRegisters(rig.addr("Offset"), word32(99));
    QVERIFY(rig.server.start());
    QTRY_VERIFY(rig.store->isOnline());
    QVERIFY(handle->online());
    QTRY_COMPARE(rig.store->getValueAsInt("Offset"), 99);
    QTRY_COMPARE(rig.store->getValueAsInt(speed), 125);
    rig.store->setValue(speed, 6);
    QTRY_COMPARE(rig.server.registers(rig.addr("Speed"), 2), word32(6));

    // shutdown() stops the link at once and may run twice.
    t.restart();
    rig.store->shutdown();
    rig.store->shutdown();
    QVERIFY(t.elapsed() < 500);
    QVERIFY(!handle->connected());
}

void TestLinkStore::takeBackIsTheFirstWriteWhenTheLinkReturns_data()
{
    QTest::addColumn<bool>("inFlight");
    QTest::newRow("taken back while the link is down") << false;
    QTest::newRow("taken back as the link dies") << true;
}

// A command taken back while the link is down, or on a link that dies before the controller
// reported it, is the first write when the link returns; a set-point written meanwhile is not
// kept. Once the controller reported it, a later drop sends it no more.
void TestLinkStore::takeBackIsTheFirstWriteWhenTheLinkReturns()
{
    QFETCH(bool, inFlight);
    Rig rig(10, "var Cmd bool regs=1 remote=plc addr=130\n");
    rig.store->start();
    QTRY_VERIFY(rig.store->isOnline());
    const int cmd = rig.index("Cmd");
    const int speed = rig.index("Speed");
    const Mivo::VariableValue off = Mivo::VariableValue::fromNumber(Mivo::PLC_BOOL, 0);
    QVERIFY(rig.store->setValue(cmd, 1)); // the command the panel raised
    QTRY_COMPARE(rig.server.registers(rig.addr("Cmd"), 1), Regs({1}));
    QTRY_COMPARE(rig.store->getValueAsInt(cmd), 1);

    if (inFlight) {
        // The controller stops answering: the take-back goes to a link that is dying.
        rig.server.setMode(PlcSimServer::Mode::Hang);
        QVERIFY(rig.store->isOnline());
        QVERIFY(rig.store->takeBack(cmd, off));
        QTRY_VERIFY(!rig.store->isOnline());
        // Whatever reached the dead connection is never read.
        rig.server.setMode(PlcSimServer::Mode::Drop);
    } else {
        rig.server.setMode(PlcSimServer::Mode::Drop);
        QTRY_VERIFY(!rig.store->isOnline());
        QVERIFY(rig.store->takeBack(cmd, off));
    }
    QCOMPARE(rig.store->getValueAsInt(cmd), 0);
    QVERIFY(rig.store->setValue(speed, 33));
    QCOMPARE(rig.store->pendingTakeBacks(), 1);
    QTest::qWait(100);
    QCOMPARE(rig.server.registers(rig.addr("Cmd"), 1), Regs({1}));

    rig.server.resetStats();
    rig.server.setMode(PlcSimServer::Mode::Serve);
    QTRY_VERIFY(rig.store->isOnline());
    QTRY_COMPARE(rig.server.registers(rig.addr("Cmd"), 1), Regs({0}));
    QTRY_COMPARE(rig.store->pendingTakeBacks(), 0);
    QTRY_COMPARE(rig.store->getValueAsInt(speed), 125); // the controller's, not the one refused
    const auto writes = rig.server.writeRequests();
    QVERIFY(!writes.empty());
    QCOMPARE(writes.front().address, rig.addr("Cmd"));
    QCOMPARE(writes.front().values, Regs({0}));
    for (const auto& write : writes)
        QVERIFY(write.address != rig.addr("Speed"));

    // Reported by the controller: nothing is kept for the next drop.
    rig.server.setMode(PlcSimServer::Mode::Drop);
    QTRY_VERIFY(!rig.store->isOnline());
    rig.server.resetStats();
    rig.server.setMode(PlcSimServer::Mode::Serve);
    QTRY_VERIFY(rig.store->isOnline());
    QTest::qWait(200);
    QCOMPARE(rig.server.writeRequests().size(), size_t(0));
}

// A take-back the controller answers "busy" is sent again until it holds it; still refused
// a moment later, it is logged and told once, and told again once held.
void TestLinkStore::takeBackRefusedIsToldOnceUntilHeld()
{
    Rig rig(10, "var Cmd bool regs=1 remote=plc addr=130\n");
    rig.store->start();
    QTRY_VERIFY(rig.store->isOnline());
    const int cmd = rig.index("Cmd");
    QVERIFY(rig.store->setValue(cmd, 1));
    QTRY_COMPARE(rig.server.registers(rig.addr("Cmd"), 1), Regs({1}));
    QTRY_COMPARE(rig.store->getValueAsInt(cmd), 1);

    PlcSimServer::Refusal busy;
    busy.kind = PlcSimServer::Refusal::Writes;
    busy.address = rig.addr("Cmd");
    busy.count = 1;
    busy.exception = 6;
    busy.forMs = Mivo::DataStore::kTakeBackLateMs + 800;
    const int rule = rig.server.addRefusal(busy);
    QSignalSpy told(rig.store->notifier(), &Mivo::StoreNotifier::takeBackOwed);
    StderrCapture log;
    QElapsedTimer t;
    t.start();
    QVERIFY(rig.store->takeBack(cmd, Mivo::VariableValue::fromNumber(Mivo::PLC_BOOL, 0)));
    QVERIFY(!rig.store->takeBackTaken(cmd));
    QTRY_COMPARE_WITH_TIMEOUT(told.count(), 1, Mivo::DataStore::kTakeBackLateMs + 500);
    QVERIFY(t.elapsed() >= Mivo::DataStore::kTakeBackLateMs * 9 / 10); // a coarse timer may fire 5 % early
    QCOMPARE(told.at(0).at(0).toInt(), cmd);
    QCOMPARE(told.at(0).at(1).toBool(), true);
    QCOMPARE(rig.server.registers(rig.addr("Cmd"), 1), Regs({1}));
    // Sent again at every pass meanwhile.
    QVERIFY(rig.server.refusedBy(rule) > 10);

    QTRY_COMPARE_WITH_TIMEOUT(rig.server.registers(rig.addr("Cmd"), 1), Regs({0}), 2000);
    QTRY_COMPARE(told.count(), 2);
    QCOMPARE(told.at(1).at(1).toBool(), false);
    QCOMPARE(rig.store->pendingTakeBacks(), 0);
    QCOMPARE(rig.store->getValueAsInt(cmd), 0);
    const QByteArray text = log.text();
    QCOMPARE(text.count("Cmd not taken back yet by the controller (busy)"), 1);
    QCOMPARE(text.count("Cmd taken back by the controller"), 1);
}

void TestLinkStore::valuesWrittenAsOneGoInOneRequest_data()
{
    QTest::addColumn<int>("exception"); // the controller's answer to the request: 0 taken
    QTest::addColumn<bool>("downwards"); // given the higher register first
    QTest::newRow("taken") << 0 << false;
    QTest::newRow("taken, the higher register given first") << 0 << true;
    QTest::newRow("refused for one of them") << 2 << false;
    QTest::newRow("busy until their time runs out") << 6 << false;
}

void TestLinkStore::valuesWrittenAsOneGoInOneRequest()
{
    // Two limits side by side (Offset at 102, Ratio at 104) written as one: one request, the
    // controller takes both or neither, and a reader of the store never sees one new and one
    // old of them.
    QFETCH(int, exception);
    QFETCH(bool, downwards);
    Rig rig;
    rig.store->start();
    QTRY_VERIFY(rig.store->isOnline());
    const int offset = rig.index("Offset");
    const int ratio = rig.index("Ratio");
    QTRY_VERIFY(rig.store->hasControllerValue(offset) && rig.store->hasControllerValue(ratio));
    if (exception) {
        PlcSimServer::Refusal r;
        r.kind = PlcSimServer::Refusal::Writes;
        r.address = rig.addr("Ratio"); // one of the two
        r.count = 2;
        r.exception = exception;
        rig.server.addRefusal(r);
    }
    rig.server.resetStats();
    // Read from another thread while the write goes: always both old, or both new.
    std::atomic<bool> reading{true};
    std::atomic<int> mixed{0};
    std::thread reader([&] {
        while (reading.load()) {
            Mivo::QuietReads quiet;
            const std::vector<Mivo::VariableValue> both = rig.store->getValues({offset, ratio});
            const bool newOffset = both[0].asInt() == -9;
            const bool newRatio = both[1].asFloat() == 2.5f;
            if (newOffset != newRatio)
                ++mixed;
        }
    });
    Mivo::WriteScope scope(exception == 6 ? 300 : -1);
    const std::pair<int, Mivo::VariableValue> lower{offset, Mivo::VariableValue::fromInt(-9)};
    const std::pair<int, Mivo::VariableValue> higher{ratio, Mivo::VariableValue::fromFloat(2.5f)};
    QVERIFY(rig.store->setValues(downwards ? std::vector<std::pair<int, Mivo::VariableValue>>{higher, lower}
                                           : std::vector<std::pair<int, Mivo::VariableValue>>{lower, higher}));
    QCOMPARE(scope.all().size(), size_t(2));
    for (const auto& ticket : scope.all())
        QTRY_VERIFY_WITH_TIMEOUT(ticket->done(), 3000);
    QTest::qWait(50);
    reading.store(false);
    reader.join();
    QCOMPARE(mixed.load(), 0);
    const std::vector<PlcSimServer::WriteRequest> writes = rig.server.writeRequests();
    QVERIFY(!writes.empty());
    for (const auto& w : writes) {
        QCOMPARE(w.address, rig.addr("Offset"));
        QCOMPARE(w.count, 4);
    }
    const Mivo::WriteTicket::Fate fate = exception == 0 ? Mivo::WriteTicket::Fate::Taken
        : exception == 2                                ? Mivo::WriteTicket::Fate::Refused
                                                        : Mivo::WriteTicket::Fate::Busy;
    for (const auto& ticket : scope.all())
        QCOMPARE(ticket->fate(), fate);
    if (exception == 0) {
        QCOMPARE(rig.server.registers(rig.addr("Offset"), 2), word32(uint32_t(-9)));
        QCOMPARE(rig.server.registers(rig.addr("Ratio"), 2), word32(floatBits(2.5f)));
    } else {
        QCOMPARE(rig.server.registers(rig.addr("Offset"), 2), word32(uint32_t(-2)));
        QTRY_COMPARE(rig.store->getValueAsInt(offset), -2);
        QTRY_COMPARE(rig.store->getValueAsFloat(ratio), 1.5f);
    }
}

QTEST_GUILESS_MAIN(TestLinkStore)
#include "tst_linkstore.moc"
