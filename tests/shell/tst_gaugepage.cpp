// The gauge page in the main window against a controller in kg/cm², in both start orders:
// the pressure gauge reads what the header reads, on a scale in the same unit; a pressure
// the controller refuses to serve is faded on the gauge as in the header, and fresh again
// on both once it is served (the clamp force gauge likewise).
#include "mainwindowfixture.h"

#include "formgage.h"
#include "manometer.h"
#include "storewatch.h"

#include <datastore.h>
#include <mivo/widgets/label.h>

#include <QGraphicsOpacityEffect>
#include <QtTest>

namespace {

// A machine in kg/cm² with a maximum injection pressure of 200.0 MPa (the database's is
// 147.2): its injection range is 160 / 200 / 240 MPa.
const std::pair<const char*, int> kMachine[] = {{"ConvUnitSel", 2}, {"MaxPrsSInj", 2000}};

bool faded(QWidget* w)
{
    auto* look = qobject_cast<QGraphicsOpacityEffect*>(w->graphicsEffect());
    return w->property("stale").toBool() && look && look->opacity() < 1.0;
}

} // namespace

class TestGaugePage : public QObject {
    Q_OBJECT

private slots:
    void pressureInTheUnitShown_data()
    {
        ShellTest::MainWindowFixture::startOrders();
    }
    void pressureInTheUnitShown()
    {
        QFETCH(bool, linkAfterPages);
        PanelState::statusFlags = 0;
        ShellTest::MainWindowFixture f;
        QVERIFY2(f.setUpHolding(kMachine, linkAfterPages), qPrintable(f.error));
        // Every value the scales are drawn from has come: none resets them later.
        QVERIFY(PressconTest::PageHarness::waitUntil(
            [&] {
                return StoreWatch::known(*f.w->dataStore, {"MachineModel", "MaxPrsSInj", "MaxDosBkPrs",
                                                           "MaxLAI_Tab5", "ConvUnitSel", "HwCfgInjU"});
            },
            10000));
        auto* header = f.w->findChild<Mivo::Widgets::Label*>("actForce");
        auto* page = f.w->findChild<formGage*>();
        QVERIFY(header && page);
        ManoMeter* gauge = page->gauge(0);

        // 100.0 MPa.
        QVERIFY(f.harness->setControllerInt("RActPrsInj", 1000));
        QVERIFY(f.harness->waitForStoreInt("RActPrsInj", 1000));
        QTRY_COMPARE(header->text(), QStringLiteral("1019.7"));
        QCOMPARE(gauge->value(), 1019.7);
        // The scale in kg/cm² too: 160 / 200 / 240 MPa.
        const QString scale = QStringLiteral("%1 / %2 / %3").arg(gauge->nominal()).arg(gauge->critical()).arg(gauge->maximum());
        QVERIFY2(qAbs(gauge->nominal() - 1631.5) < 0.1, qPrintable(scale));
        QVERIFY2(qAbs(gauge->critical() - 2039.4) < 0.1, qPrintable(scale));
        QVERIFY2(qAbs(gauge->maximum() - 2447.3) < 0.1, qPrintable(scale));
        QVERIFY(!faded(gauge));
        QVERIFY(!PressconTest::PageHarness::saveScreen(page, QStringLiteral("formGage-kgcm2")).isEmpty());

        // The controller refuses the pressure's read: the gauge is marked like the header.
        f.harness->controller()->refuseReads(10008, 2);
        QTRY_VERIFY(header->showsStale());
        QVERIFY(faded(header));
        QVERIFY(faded(gauge));
        QVERIFY(!PressconTest::PageHarness::saveScreen(page, QStringLiteral("formGage-stale")).isEmpty());
        f.harness->controller()->refuseReads(10008, 2, false);
        QTRY_VERIFY(!header->showsStale());
        QVERIFY(!gauge->property("stale").toBool());
        QVERIFY(!gauge->graphicsEffect());
        // The clamp force gauge follows its own value the same way.
        auto* force = page->findChild<Mivo::Widgets::Label*>("realTon");
        QVERIFY(force);
        f.harness->controller()->refuseReads(20278, 2);
        QTRY_VERIFY(force->showsStale());
        QVERIFY(faded(page->gauge(2)));
        QVERIFY(!faded(gauge));
        f.harness->controller()->refuseReads(20278, 2, false);
        QTRY_VERIFY(!force->showsStale());
        QVERIFY(!page->gauge(2)->graphicsEffect());
        f.tearDown();
    }
};

QTEST_MAIN(TestGaugePage)
#include "tst_gaugepage.moc"
