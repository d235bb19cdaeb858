// The store on a real Modbus TCP server on loopback: values both ways through the
// transforms, C strings, forced reads, block refresh and count, writes from other threads.
#include "datastore.h"
#include "modbustestserver.h"
#include "storenotifier.h"
#include "variableblock.h"

#include <QSignalSpy>
#include <QtTest>

#include <thread>

using namespace Mivo;

namespace {

// Returns a store that is set up but not started; the caller starts it. The server must be
// listening by then, as its port goes into the text. An int or a real takes two registers, so B0
// to B3 lie at 100, 102, 104 and 106, and the 6 bytes of Code take three.
std::shared_ptr<DataStore> linkedStore(const ModbusTestServer& server)
{
    const std::string db = "connection plc host=127.0.0.1 port=" + std::to_string(server.port()) + R"(
block 3 refresh=0 count=-1
block 4 refresh=-1
var Dummy int
var RemoteX int remote=plc addr=0 transform=double
var Code cstring len=6 remote=plc addr=10
var Speed real remote=plc addr=20
var B{0..3} int remote=plc addr=100 block=3
var Quiet int remote=plc addr=200 block=4
var Local int
)";
    auto store = DataStore::fromText(db, "link.cfg");
    store->connector().setPollInterval(10);
    store->connector().setReconnectDelay(20, 200);
    // The first function turns a register value into the store's, the second the store's into the
    // register's. Halving drops the remainder, so the tests use even register values; what the
    // store writes is even anyway and reads back exactly.
    store->registerSimpleTransformers("double", [](int v) { return v / 2; }, [](int v) { return v * 2; });
    return store;
}

// High word first: 642 gives {0, 642} and -400 gives {0xFFFF, 0xFE70}.
std::vector<uint16_t> word32(int32_t v)
{
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<uint16_t>(u >> 16), static_cast<uint16_t>(u & 0xFFFF)};
}

} // namespace

// Each test has a server and a store of its own, so none depends on another. The QTRY macros and
// qWait run the event loop while they wait.
class TestStoreLink : public QObject {
    Q_OBJECT

private slots:
    void valuesFlowBothWaysThroughTransforms();
    void forcedReadOfABlockThatIsNotRefreshed();
    void blockRefreshAndCount();
    void writeFromAnotherThreadIsForwarded();
    void writeInReactionToAChangeReachesTheControllerLast();
    void nothingIsForwardedAfterShutdown();
};

void TestStoreLink::valuesFlowBothWaysThroughTransforms()
{
    ModbusTestServer server;
    QVERIFY(server.listening());
    server.setRegisters(0, word32(200));
    server.setRegisters(10, {0x4869, 0x0000, 0x0000}); // "Hi"
    const auto store = linkedStore(server);
    QSignalSpy changed(store->notifier(), &StoreNotifier::valueChanged);
    const int x = store->indexOf("RemoteX");
    store->start();
    QTRY_VERIFY(store->isOnline());
    QVERIFY(store->getModbusConnection(x, 3, false)->online());
    QTRY_COMPARE(store->getValueAsInt(x), 100); // first: x/2
    QTRY_COMPARE(store->getValueAsString("Code"), std::string("Hi"));

    // A controller change reaches the store once.
    const int before = changed.count();
    server.setRegisters(0, word32(-400));
    QTRY_COMPARE(store->getValueAsInt(x), -200);
    // Leaves time for more polls: a value reported again without having changed would raise the
    // count further.
    QTest::qWait(100);
    QCOMPARE(changed.count(), before + 1);

    // Writes go out through second: x*2.
    store->setValue(x, 321);
    // The store holds the new value at once, before the controller has it.
    QCOMPARE(store->getValueAsInt(x), 321);
    QTRY_COMPARE(server.registers(0, 2), word32(642));
    QTest::qWait(100);
    QCOMPARE(store->getValueAsInt(x), 321); // read back through x/2: unchanged

    store->setCString("Code", "OK-12345");
    // Two characters a register, the first in the high byte. Of the 8 characters 5 fit beside the
    // closing zero, so "OK-12" arrives and the last register is "2" and zero.
    QTRY_COMPARE(server.registers(10, 3), (std::vector<uint16_t>{0x4F4B, 0x2D31, 0x3200}));
    store->setValue("Speed", 1.5f);
    QTRY_COMPARE(server.registers(20, 2), (std::vector<uint16_t>{0x3FC0, 0x0000}));
    QCOMPARE(store->modbusErrorCount(), 0);
    store->shutdown();
}

void TestStoreLink::forcedReadOfABlockThatIsNotRefreshed()
{
    ModbusTestServer server;
    QVERIFY(server.listening());
    const auto store = linkedStore(server);
    const int quiet = store->indexOf("Quiet");
    store->start();
    QTRY_VERIFY(store->isOnline());
    server.setRegisters(200, word32(55));
    QTest::qWait(150);
    QCOMPARE(store->getValueAsInt(quiet), 0); // refresh -1: not polled
    // The fetch returns once the value is in the store, so the next line needs no QTRY. A variable
    // without a remote address gives false.
    QVERIFY(store->fetchRemoteVariable(quiet));
    QCOMPARE(store->getValueAsInt(quiet), 55); // readable right after the call
    QVERIFY(!store->fetchRemoteVariable(store->indexOf("Local")));
    store->shutdown();
}

void TestStoreLink::blockRefreshAndCount()
{
    ModbusTestServer server;
    QVERIFY(server.listening());
    const auto store = linkedStore(server);
    const auto block = store->getBlock(3);
    const int b0 = store->indexOf("B0");
    store->start();
    QTRY_VERIFY(store->isOnline());

    block->setRefresh(20); // turned on: every variable within the count at the fast rate
    block->setCount(2);
    // The count has to be in force before the registers change. With the whole block still being
    // read, B2 and B3 could pick up 12 and 13 and fail the checks for 0.
    QTest::qWait(100);
    for (int k = 0; k < 4; ++k)
        server.setRegisters(100 + 2 * k, word32(10 + k));
    QTRY_COMPARE(store->getValueAsInt(b0 + 1), 11);
    QCOMPARE(store->getValueAsInt(b0), 10);
    QTest::qWait(150);
    QCOMPARE(store->getValueAsInt(b0 + 2), 0); // beyond the count
    QCOMPARE(store->getValueAsInt(b0 + 3), 0);

    block->setRefresh(-1);
    // Lets a read already under way finish before 99 is set; otherwise it could bring the new
    // value in with the refresh off.
    QTest::qWait(100);
    server.setRegisters(100, word32(99));
    QTest::qWait(150);
    QCOMPARE(store->getValueAsInt(b0), 10);

    block->setRefresh(20);
    // A count of -1 takes in the whole block again, so B3 gets the 13 set earlier.
    block->setCount(-1);
    QTRY_COMPARE(store->getValueAsInt(b0), 99);
    QTRY_COMPARE(store->getValueAsInt(b0 + 3), 13);
    store->shutdown();
}

void TestStoreLink::writeFromAnotherThreadIsForwarded()
{
    ModbusTestServer server;
    QVERIFY(server.listening());
    const auto store = linkedStore(server);
    const int x = store->indexOf("RemoteX");
    store->start();
    QTRY_VERIFY(store->isOnline());
    std::thread worker([&] { store->setValue("RemoteX", 21); });
    // This blocks the thread that does the forwarding, so setValue() must not wait for that
    // thread, or both would hang.
    worker.join();
    QCOMPARE(store->getValueAsInt(x), 21);
    QTRY_COMPARE(server.registers(0, 2), word32(42)); // forwarded by the GUI thread
    store->shutdown();
}

void TestStoreLink::writeInReactionToAChangeReachesTheControllerLast()
{
    // A page that keeps a value in bounds rewrites it while the change is reported: the
    // controller must end with the rewritten value, as the store does.
    ModbusTestServer server;
    QVERIFY(server.listening());
    const auto store = linkedStore(server);
    const int x = store->indexOf("RemoteX");
    store->start();
    QTRY_VERIFY(store->isOnline());
    // The guard answers the local write only, not the values read back.
    QObject guard;
    bool guarded = false;
    QObject::connect(store->notifier(), &StoreNotifier::valueChanged, &guard, [&](int index) {
        if (index == x && !guarded && store->getValueAsInt(x) > 100) {
            // Set before the write, because setValue() reports the change from within this slot
            // and so enters it again.
            guarded = true;
            store->setValue(x, 99);
        }
    });
    store->setValue(x, 150);
    // The slot runs inside setValue(150), so 99 is there on its return. The controller must end
    // with 198; had the outer write gone out last, it would hold 300 and the store would read back
    // 150.
    QCOMPARE(store->getValueAsInt(x), 99);
    QTRY_COMPARE(server.registers(0, 2), word32(198));
    // The right value may be there for a moment and then be overwritten, so it is checked again
    // after more polls.
    QTest::qWait(150);
    QCOMPARE(server.registers(0, 2), word32(198));
    QCOMPARE(store->getValueAsInt(x), 99);
    store->shutdown();
}

void TestStoreLink::nothingIsForwardedAfterShutdown()
{
    ModbusTestServer server;
    QVERIFY(server.listening());
    const auto store = linkedStore(server);
    store->start();
    QTRY_VERIFY(store->isOnline());
    store->shutdown();
    // A second shutdown has to do no harm.
    store->shutdown();
    store->setValue("RemoteX", 5);
    QCOMPARE(store->getValueAsInt("RemoteX"), 5);
    QTest::qWait(100);
    // The store still takes the 5 for itself; had it been forwarded, the register would hold 10.
    QCOMPARE(server.registers(0, 2), word32(0));
    QVERIFY(!store->isOnline());
}

QTEST_GUILESS_MAIN(TestStoreLink)
#include "tst_storelink.moc"
