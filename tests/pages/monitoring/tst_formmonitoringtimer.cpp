// Cycle comparison page on the shipped fragment: every label finds its variable, the previous
// and latest values follow the controller stand-in, the two placeholder texts, the heat
// box's unit, no widget that takes input, and a picture.
#include "formmonitoringtimer.h"

#include "pageharness.h"
#include "shippeddb.h"

#include <mivo/widgets/boundwidget.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/unitlabel.h>

#include <QLineEdit>
#include <QtTest>

using PressconTest::PageHarness;

namespace {
QString fixture()
{
    return PressconTest::fragmentFixture({QStringLiteral("76-alarms.cfg")}, QStringLiteral(R"(
var RvPrdClsT int dec=2 unit=sec
var RvPrdOpnT int dec=2 unit=sec
var RvPrdInjT int dec=2 unit=sec
var RvPrdHldMinPos int dec=2 unit=mm
var RvPrdTCycT int dec=3
var EnGavazzi bool
var KWhGaPrdCo int dec=1
var MSOpClPrt bool
var MSEj_Enb bool
var MSTableCP1 bool
var STDNghAlr int dec=2
var ETDNghAlr int dec=2
)"));
}
} // namespace

class TestFormMonitoringTimer : public QObject {
    Q_OBJECT

private slots:
    void bindingsAndValues()
    {
        PageHarness h(fixture(), PageHarness::WithController);
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<formMonitoringTimer>();
        int bound = 0;
        for (QWidget* w : page->findChildren<QWidget*>()) {
            if (auto* b = dynamic_cast<Mivo::Widgets::BoundWidget*>(w)) {
                QVERIFY2(b->isBound(), qPrintable(w->objectName()));
                ++bound;
            }
            // Display only: nothing takes focus or opens a keypad.
            QVERIFY2(!qobject_cast<QLineEdit*>(w), qPrintable(w->objectName()));
        }
        QCOMPARE(bound, 31);
        // The two placeholders stand until the next value is written.
        QCOMPARE(page->findChild<QLabel*>("mivoLabel_13")->text(), QString("0.00"));
        QCOMPARE(page->findChild<QLabel*>("mivoLabel_23")->text(), QString("0.00"));
        QCOMPARE(page->findChild<Mivo::Widgets::UnitLabel*>("mivoUnitLabel")->text(), QString::fromUtf8("\xC2\xB0""C"));
        QCOMPARE(page->findChild<Mivo::Widgets::UnitLabel*>("mivoUnitLabel_3")->text(), QString("mm"));

        QVERIFY(h.waitOnline());
        QVERIFY(h.setControllerInt("RPvCDosP", 4512));
        QVERIFY(h.setControllerInt("RvPrdDosP", 4498));
        QVERIFY(h.setControllerInt("RvPrdTeZ0", 2305));
        QTRY_COMPARE(page->findChild<QLabel*>("mivoLabel_13")->text(), QString("45.12"));
        QTRY_COMPARE(page->findChild<QLabel*>("mivoLabel_27")->text(), QString("44.98"));
        QTRY_COMPARE(page->findChild<QLabel*>("mivoLabel_11")->text(), QString("230.5"));
        QCOMPARE(page->findChild<QLabel*>("label_17")->text(), QString("Dosing time (sec)"));
        QVERIFY(!PageHarness::saveScreen(page, "formMonitoringTimer").isEmpty());
    }
};

QTEST_MAIN(TestFormMonitoringTimer)
#include "tst_formmonitoringtimer.moc"
