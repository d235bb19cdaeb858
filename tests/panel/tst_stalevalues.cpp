// Values the controller refuses to serve (Modbus exceptions for a block) are marked stale in
// the store and shown faded by their bound widgets, while the values of the blocks it still
// serves stay fresh; once the controller serves the block again, the marks go. Values a busy
// controller leaves unread beyond their period are stale the same way, and the rules of a
// page do not act on them meanwhile.
#include "pageharness.h"
#include "plcsimserver.h"
#include "storewatch.h"
#include "writegate.h"

#include "datastore.h"
#include "storenotifier.h"

#include <mivo/widgets/label.h>

#include <QGraphicsOpacityEffect>
#include <QSignalSpy>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

const char* const kFixture = R"(connection plc host=@PLC_HOST@ port=@PLC_PORT@
block 30 refresh=0
var Dummy int
var Served int remote=plc addr=100
begin block=30 remote=plc
var Heater0 int addr=500
var Heater1 int addr=502
end
)";

} // namespace

class TestStaleValues : public QObject {
    Q_OBJECT

private slots:
    void refusedBlockIsMarkedStale()
    {
        PageHarness h(kFixture, PageHarness::WithController);
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        QVERIFY(h.setControllerInt("Served", 11));
        QVERIFY(h.setControllerInt("Heater0", 210));
        QVERIFY(h.setControllerInt("Heater1", 220));
        QVERIFY(h.waitOnline());
        QVERIFY(h.waitForStoreInt("Heater1", 220));
        Mivo::DataStore& store = *h.store();
        auto* page = new QWidget;
        auto* heater = new Mivo::Widgets::Label(page);
        heater->setObjectName("heater");
        heater->setVariableName("Heater0");
        auto* served = new Mivo::Widgets::Label(page);
        served->setVariableName("Served");
        h.adopt(page);
        QCOMPARE(store.staleCount(), 0);
        QVERIFY(!heater->showsStale());

        QSignalSpy staleChanged(store.notifier(), &Mivo::StoreNotifier::staleChanged);
        h.controller()->refuseReads(500, 4);
        QVERIFY(h.setControllerInt("Heater0", 999)); // never seen: refused
        QTRY_COMPARE(store.staleCount(), 2);
        QVERIFY(store.isStale(store.indexOf("Heater0")));
        QVERIFY(store.isStale(store.indexOf("Heater1")));
        QVERIFY(!store.isStale(store.indexOf("Served")));
        QCOMPARE(staleChanged.count(), 2);
        // The last value stays, faded.
        QCOMPARE(heater->text(), QStringLiteral("210"));
        QVERIFY(heater->showsStale());
        QCOMPARE(heater->property("stale").toBool(), true);
        auto* look = qobject_cast<QGraphicsOpacityEffect*>(heater->graphicsEffect());
        QVERIFY(look);
        QVERIFY(look->opacity() < 1.0);
        QVERIFY(!served->showsStale());
        QVERIFY(!h.saveScreen(page, QStringLiteral("StaleValues")).isEmpty());
        // The store's values of the served block still follow the controller.
        QVERIFY(h.setControllerInt("Served", 12));
        QVERIFY(h.waitForStoreInt("Served", 12));
        QCOMPARE(store.staleCount(), 2);
        // A widget bound now shows the mark at once.
        auto* later = new Mivo::Widgets::Label(page);
        later->setVariableName("Heater1");
        QVERIFY(later->showsStale());

        // Served again: fresh, with the controller's value.
        h.controller()->refuseReads(500, 4, false);
        QTRY_COMPARE(store.staleCount(), 0);
        QTRY_COMPARE(heater->text(), QStringLiteral("999"));
        QVERIFY(!heater->showsStale());
        QVERIFY(!heater->graphicsEffect());
        QVERIFY(!later->showsStale());
    }

    void busyControllerLeavesValuesStale()
    {
        PageHarness h(kFixture, PageHarness::WithController);
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        QVERIFY(h.setControllerInt("Served", 11));
        QVERIFY(h.setControllerInt("Heater0", 210));
        QVERIFY(h.waitOnline());
        QVERIFY(h.waitForStoreInt("Served", 11));
        QVERIFY(h.waitForStoreInt("Heater0", 210));
        Mivo::DataStore& store = *h.store();
        auto* page = new QWidget;
        auto* heater = new Mivo::Widgets::Label(page);
        heater->setVariableName("Heater0");
        auto* served = new Mivo::Widgets::Label(page);
        served->setVariableName("Served");
        served->move(0, 30);
        page->resize(120, 60);
        h.adopt(page);
        // A rule of the page on a controller value and a panel value.
        int runs = 0;
        StoreWatch::follow(page, store, {"Served", "Dummy"}, [&] { ++runs; });
        QCOMPARE(runs, 1);
        QCOMPARE(store.staleCount(), 0);

        h.controller()->setMode(ControllerSim::PlcSimServer::Mode::Busy);
        QVERIFY(h.setControllerInt("Served", 12)); // not seen while busy
        QTRY_VERIFY_WITH_TIMEOUT(heater->showsStale() && served->showsStale(), 10000);
        QVERIFY(store.isStale(store.indexOf("Served")));
        QCOMPARE(served->text(), QStringLiteral("11"));
        QVERIFY(qobject_cast<QGraphicsOpacityEffect*>(served->graphicsEffect()));
        QVERIFY(!h.saveScreen(page, QStringLiteral("StaleValuesUnread")).isEmpty());
        // The rule does not act on the stale value, nor does a panel signal.
        store.setValue("Dummy", 7);
        QCOMPARE(runs, 1);
        QString why;
        QVERIFY(!WriteGate::signal(store, "Served", 5, &why));
        QVERIFY2(why.contains("Served"), qPrintable(why));
        QCOMPARE(h.controller()->registers(100, 2), std::vector<uint16_t>({0, 12}));

        h.controller()->setMode(ControllerSim::PlcSimServer::Mode::Serve);
        QTRY_COMPARE(served->text(), QStringLiteral("12"));
        QTRY_COMPARE(store.staleCount(), 0);
        QVERIFY(!heater->showsStale());
        QVERIFY(!served->showsStale());
        QVERIFY(!served->graphicsEffect());
        QVERIFY(runs >= 2); // read again: the rule runs
    }
};

QTEST_MAIN(TestStaleValues)
#include "tst_stalevalues.moc"
