// Values the controller refuses to serve (Modbus exceptions for a block) are marked stale in
// the store and shown faded by their bound widgets, while the values of the blocks it still
// serves stay fresh; once the controller serves the block again, the marks go. Values a busy
// controller leaves unread beyond their period are stale the same way, and the rules of a
// page do not act on them meanwhile. A rule of the panel refused while its value is stale
// (or the link down) acts once the value is read again, unless its condition no longer
// holds or the variable was written otherwise since.
#include "pageharness.h"
#include "panelrule.h"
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

// How Heater0's value stops being the controller's, and what happens before it is read again.
enum Cause { Refused, Busy, Drop };
enum Meanwhile { Nothing, ConditionEnds, OperatorEntry, LaterRule, OwnerGone };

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

    void panelRuleActsOnceReadAgain_data()
    {
        QTest::addColumn<int>("cause");     // how Heater0's value stops being the controller's
        QTest::addColumn<int>("meanwhile"); // what happens before it is read again
        QTest::addColumn<int>("expected");  // the controller's Heater0 in the end
        QTest::addColumn<int>("writes");    // write requests of Heater0
        QTest::newRow("a refused read") << int(Refused) << int(Nothing) << 5 << 1;
        QTest::newRow("a busy controller") << int(Busy) << int(Nothing) << 5 << 1;
        QTest::newRow("a link drop") << int(Drop) << int(Nothing) << 5 << 1;
        QTest::newRow("its condition ends meanwhile") << int(Refused) << int(ConditionEnds) << 210 << 0;
        QTest::newRow("the operator's entry meanwhile") << int(Refused) << int(OperatorEntry) << 7 << 1;
        QTest::newRow("a later rule of the variable") << int(Refused) << int(LaterRule) << 6 << 1;
        QTest::newRow("its owner gone") << int(Refused) << int(OwnerGone) << 210 << 0;
    }

    void panelRuleActsOnceReadAgain()
    {
        QFETCH(int, cause);
        QFETCH(int, meanwhile);
        QFETCH(int, expected);
        QFETCH(int, writes);
        using Mode = ControllerSim::PlcSimServer::Mode;
        PageHarness h(kFixture, PageHarness::WithController);
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        QVERIFY(h.setControllerInt("Served", 11));
        QVERIFY(h.setControllerInt("Heater0", 210));
        QVERIFY(h.waitOnline());
        QVERIFY(h.waitForStoreInt("Served", 11));
        QVERIFY(h.waitForStoreInt("Heater0", 210));
        Mivo::DataStore& store = *h.store();
        const int heater = store.indexOf("Heater0");
        auto* owner = new QObject;
        h.controller()->resetStats();

        if (cause == Refused)
            h.controller()->refuseReads(500, 4);
        else
            h.controller()->setMode(cause == Busy ? Mode::Busy : Mode::Drop);
        if (cause == Drop)
            QTRY_VERIFY_WITH_TIMEOUT(!store.isOnline(), 10000);
        else
            QTRY_VERIFY_WITH_TIMEOUT(store.isStale(heater), 10000);
        // The rule's condition: Served is still 11.
        QVERIFY(!PanelRule::signal(owner, store, "Heater0", 5, [&] { return store.getValueAsInt("Served") == 11; },
                                   {"Served"}));
        QVERIFY(PanelRule::kept(store, "Heater0"));
        switch (meanwhile) {
        case ConditionEnds:
            QVERIFY(h.setControllerInt("Served", 12));
            QVERIFY(h.waitForStoreInt("Served", 12));
            break;
        case OperatorEntry:
            store.accessLevel(1);
            QVERIFY(WriteGate::set(store, "Heater0", 7, WriteGate::Origin::Operator));
            break;
        case LaterRule:
            QVERIFY(!PanelRule::signal(owner, store, "Heater0", 6));
            break;
        case OwnerGone:
            delete owner;
            owner = nullptr;
            break;
        default:
            break;
        }
        // Nothing goes while the value is not the controller's.
        QTest::qWait(200);
        QCOMPARE(h.controllerInt("Heater0"), meanwhile == OperatorEntry ? 7 : 210);

        if (cause == Refused)
            h.controller()->refuseReads(500, 4, false);
        else
            h.controller()->setMode(Mode::Serve);
        QTRY_VERIFY_WITH_TIMEOUT(store.isOnline() && !store.isStale(heater), 10000);
        QTRY_VERIFY(!PanelRule::kept(store, "Heater0"));
        QTRY_COMPARE(h.controllerInt("Heater0"), expected);
        QTest::qWait(200);
        QCOMPARE(h.controllerInt("Heater0"), expected);
        QCOMPARE(store.getValueAsInt(heater), expected);
        int heaterWrites = 0;
        for (const auto& w : h.controller()->writeRequests())
            heaterWrites += w.address == 500 ? 1 : 0;
        QCOMPARE(heaterWrites, writes);
        delete owner;
    }
};

QTEST_MAIN(TestStaleValues)
#include "tst_stalevalues.moc"
