// What pages derive from controller values follows the store: at once, at every change, and
// at the controller's first report also when it equals the value held (which no change
// signal reports); a once-watch waits for all its variables; a watch ends with its owner.
#include "storewatch.h"

#include "pageharness.h"
#include "plcsimserver.h"

#include "datastore.h"

#include <QtTest>

#include <memory>

using PressconTest::PageHarness;

namespace {

const char* const kFixture = R"(connection plc host=@PLC_HOST@ port=@PLC_PORT@
var Dummy int
var Units int default=0 remote=plc addr=100
var Serial cstring len=16 remote=plc addr=110
var Other int default=5 remote=plc addr=130
var Local int default=1
)";

} // namespace

class TestStoreWatch : public QObject {
    Q_OBJECT

private slots:
    void followsFirstReportAndChanges()
    {
        PageHarness h(kFixture, PageHarness::WithController | PageHarness::ControllerDown);
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        QVERIFY(h.setControllerInt("Units", 0)); // the controller's equals the default
        QVERIFY(h.setControllerInt("Other", 7));
        Mivo::DataStore& store = *h.store();
        QObject owner;
        int runs = 0;
        int seen = -1;
        StoreWatch::follow(&owner, store, {"Units", "NoSuchVariable"}, [&] {
            ++runs;
            seen = store.getValueAsInt("Units");
        });
        QCOMPARE(runs, 1); // at once
        int laterRuns = 0;
        StoreWatch::follow(&owner, store, {"Other"}, [&] { ++laterRuns; }, StoreWatch::Later);
        QCOMPARE(laterRuns, 0);

        h.controller()->setMode(ControllerSim::PlcSimServer::Mode::Serve);
        QVERIFY(h.waitOnline());
        // The first report of an unchanged value still counts.
        QTRY_VERIFY(runs >= 2);
        QCOMPARE(seen, 0);
        QTRY_VERIFY(laterRuns >= 1);
        QCOMPARE(store.getValueAsInt("Other"), 7);

        const int before = runs;
        QVERIFY(h.setControllerInt("Units", 2));
        QTRY_COMPARE(seen, 2);
        QVERIFY(runs > before);
        store.setValue("Units", 1); // any source
        QCOMPARE(seen, 1);
    }

    void onceWhenAllAreKnown()
    {
        PageHarness h(kFixture, PageHarness::WithController | PageHarness::ControllerDown);
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        QVERIFY(h.setControllerCString("Serial", "SN-1"));
        Mivo::DataStore& store = *h.store();
        QObject owner;
        int runs = 0;
        QString serial;
        StoreWatch::whenKnown(&owner, store, {"Serial", "Units", "Local"}, [&] {
            ++runs;
            serial = QString::fromStdString(store.getValueAsString("Serial"));
        });
        QCOMPARE(runs, 0);
        QVERIFY(!StoreWatch::known(store, {"Serial", "Local"}));
        QVERIFY(StoreWatch::known(store, {"Local"})); // not the controller's: always known
        h.controller()->setMode(ControllerSim::PlcSimServer::Mode::Serve);
        QVERIFY(h.waitOnline());
        QTRY_COMPARE(runs, 1);
        QCOMPARE(serial, QStringLiteral("SN-1"));
        QVERIFY(h.setControllerInt("Units", 3));
        QVERIFY(h.waitForStoreInt("Units", 3));
        QCOMPARE(runs, 1);
        // Known already: at once.
        StoreWatch::whenKnown(&owner, store, {"Serial"}, [&] { runs += 10; });
        QCOMPARE(runs, 11);
    }

    void endsWithItsOwner()
    {
        PageHarness h(kFixture, PageHarness::WithController);
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        Mivo::DataStore& store = *h.store();
        int runs = 0;
        auto owner = std::make_unique<QObject>();
        StoreWatch::follow(owner.get(), store, {"Local"}, [&] { ++runs; }, StoreWatch::Later);
        store.setValue("Local", 2);
        QCOMPARE(runs, 1);
        owner.reset();
        store.setValue("Local", 3);
        QCOMPARE(runs, 1);
        // A watch made inside another's run sees the next change.
        QObject second;
        StoreWatch::follow(&second, store, {"Local"}, [&] {
            ++runs;
            StoreWatch::follow(&second, store, {"Local"}, [&] { runs += 100; }, StoreWatch::Later);
        }, StoreWatch::Later);
        store.setValue("Local", 4);
        QCOMPARE(runs, 2);
        store.setValue("Local", 5);
        QCOMPARE(runs, 103);
    }
};

QTEST_MAIN(TestStoreWatch)
#include "tst_storewatch.moc"
