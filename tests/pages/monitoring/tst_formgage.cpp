// Gauge page: value scaling per gauge and unit system (the pressure in the unit shown under
// it), the dosing range switch of gauge 1, the ranges by machine size, the pump gauge's
// presence, and the page's picture.
#include "formgage.h"
#include "manometer.h"

#include "pageharness.h"
#include "processvalues.h"

#include "datastore.h"
#include "displayunitmanager.h"

#include <QLabel>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

// The tests assign this to PanelState::statusFlags to put the page in the dosing state, and assign
// 0 to leave it.
const int kDosing = 0x800000;

// The pressures are raw tenths of MPa, so the default maxInj of 150.0 means 15.0 MPa and gives
// gauge 1 the range 12, 15, 18. Setting hwCfg to 3 brings the pump gauge onto the page.
QString fixture(int hwCfg, int model = 0, double maxInj = 150.0, double maxBack = 20.0, double maxPump = 120.0)
{
    // Each arg() call fills the lowest numbered place still open, so the calls must stay in the
    // order of the placeholders. Swapping two of them would put a value into the wrong variable
    // without any error.
    return QStringLiteral("var Dummy int\n"
                          "var RActPrsInj int dec=1 unit=MPa default=0\n"
                          "var RActStrG int dec=1 default=0\n"
                          "var LAI_Tab5 int dec=1 default=0\n"
                          "var HwCfgInjU int default=%1\n"
                          "var MachineModel int default=%2\n"
                          "var MaxPrsSInj real default=%3\n"
                          "var MaxDosBkPrs real default=%4\n"
                          "var MaxLAI_Tab5 int default=%5\n")
        .arg(hwCfg).arg(model).arg(maxInj).arg(maxBack).arg(maxPump);
}

// Three marks of one gauge's scale, in the order in which the expected values are written in
// braces throughout the tests.
struct Range {
    double nominal, critical, maximum;
};

// Takes a copy of the marks, so a Range read earlier does not follow later changes of the gauge.
Range rangeOf(ManoMeter* g)
{
    return {g->nominal(), g->critical(), g->maximum()};
}

// Equal to the tenth shown (converted ranges are given to two decimals).
bool same(const Range& a, const Range& b)
{
    // The limit of 0.01 leaves room for expected figures rounded to two decimals: 200 MPa is
    // 2039.432 Kg/cm2 and is written as 2039.43. A mark that is off by a tenth still fails.
    return qAbs(a.nominal - b.nominal) < 0.01 && qAbs(a.critical - b.critical) < 0.01
        && qAbs(a.maximum - b.maximum) < 0.01;
}

// The unit system as the main window sets it from ConvUnitSel.
void useUnits(int system)
{
    // The unit system is held in two places, and both are set together so that the page and the
    // display units cannot disagree. In these tests 0 is MPa, 1 is psi and 2 is Kg/cm2.
    PanelState::unitSystem = system;
    Mivo::DisplayUnitManager::setDefaultsForSystem(system);
}

} // namespace

// Each test builds its own harness and page, so variables and ranges start fresh. The setters
// count gauges from 1 and gauge() counts from 0: setGage1Value() moves gauge(0).
class TestFormGage : public QObject {
    Q_OBJECT

private slots:
    // The unit system and the status flags are process-wide and outlive the page, so each test and
    // each data row starts from MPa and not dosing.
    void init()
    {
        useUnits(0);
        PanelState::statusFlags = 0;
    }
    // A failed check returns from the test function at once, so a reset at the end of a test could
    // be skipped. QtTest calls this one in that case too.
    void cleanup()
    {
        useUnits(0);
        PanelState::statusFlags = 0;
    }

    // The raw value 1234 is 123.4 MPa. Times 10.19716 that is 1258.33 Kg/cm2, and times 145.0377
    // it is 17897.65 psi. The expected values are these rounded to one decimal, so the page has to
    // round after converting.
    void valueScaling_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<double>("g1");
        // 123.4 MPa as the header shows it.
        QTest::newRow("metric MPa") << 0 << 123.4;
        QTest::newRow("metric Kg/cm2") << 2 << 1258.3;
        QTest::newRow("inch (psi)") << 1 << 17897.7;
    }
    // The units are set after the page is built, so this also checks that the setter uses the unit
    // system in force at the call. Gauge 2 takes the raw number as it is, gauges 3 and 4 divide by
    // ten, and the unit system touches gauge 1 alone.
    void valueScaling()
    {
        QFETCH(int, units);
        QFETCH(double, g1);
        PageHarness h(fixture(3));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<formGage>();
        useUnits(units);
        page->setGage1Value(1234);
        page->setGage2Value(1234);
        page->setGage3Value(1234);
        page->setGage4Value(1234);
        QCOMPARE(page->gauge(0)->value(), g1);
        QCOMPARE(page->gauge(1)->value(), 1234.0);
        QCOMPARE(page->gauge(2)->value(), 123.4);
        QCOMPARE(page->gauge(3)->value(), 123.4);
    }

    // Follows gauge 1 into dosing and out again. The back pressure maximum of 20.0 gives 1.6, 2.0,
    // 2.4 and the injection maximum of 150.0 gives 12, 15, 18, so the two sets cannot be mistaken
    // for each other.
    void dosingSwitchesGauge1Once()
    {
        PageHarness h(fixture(1, 0, 150.0, 20.0));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<formGage>();
        auto* caption = page->findChild<QLabel*>("label");
        ManoMeter* g1 = page->gauge(0);
        QCOMPARE(caption->text(), QString("Injection pressure\n"));

        // Assigning the flag is followed by a new pressure value, because the page is expected to
        // change range and caption when a value comes in. The value 5.0 lies beyond the scale's
        // end of 2.4 and is still reported unclipped.
        PanelState::statusFlags = kDosing;
        page->setGage1Value(50);
        QVERIFY(same(rangeOf(g1), {1.6, 2.0, 2.4}));
        QCOMPARE(caption->text(), QString("Dosing backpressure\n"));
        QCOMPARE(g1->value(), 5.0);

        // While dosing only the needle moves: a range set from outside stays.
        g1->setCritical(99);
        page->setGage1Value(60);
        QCOMPARE(g1->critical(), 99.0);
        QCOMPARE(g1->value(), 6.0);

        // Leaving dosing has to write all three marks again: the critical mark, still at 99 from
        // the step before, must come back as 15.
        PanelState::statusFlags = 0;
        page->setGage1Value(700);
        QVERIFY(same(rangeOf(g1), {12.0, 15.0, 18.0}));
        QCOMPARE(caption->text(), QString("Injection pressure\n"));
    }

    // With both maxima at 100 the two sets are the same, 8, 10, 12. There is no other range to go
    // to, so the caption stays on injection even while dosing.
    void equalNominalsNeverSwitch()
    {
        PageHarness h(fixture(1, 0, 100.0, 100.0));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<formGage>();
        auto* caption = page->findChild<QLabel*>("label");
        page->setGage1Value(10);
        PanelState::statusFlags = kDosing;
        page->setGage1Value(10);
        QCOMPARE(caption->text(), QString("Injection pressure\n"));
    }

    // The range sets follow the unit shown: 0.08 / 0.1 / 0.12 of the maximum pressures.
    void rangeSetsInTheUnitShown_data()
    {
        QTest::addColumn<int>("units");
        QTest::addColumn<QVector<double>>("injection"); // MaxPrsSInj 200.0 MPa
        QTest::addColumn<QVector<double>>("back");      // MaxDosBkPrs 20.0 MPa
        QTest::addColumn<double>("value");              // 100.0 MPa
        QTest::newRow("MPa") << 0 << QVector<double>{160, 200, 240} << QVector<double>{16, 20, 24} << 100.0;
        QTest::newRow("Kg/cm2") << 2 << QVector<double>{1631.55, 2039.43, 2447.32}
                                << QVector<double>{163.15, 203.94, 244.73} << 1019.7;
        QTest::newRow("psi") << 1 << QVector<double>{23206.03, 29007.54, 34809.05}
                             << QVector<double>{2320.60, 2900.75, 3480.90} << 14503.8;
    }
    // Here the units are set before the page is built, the other order from valueScaling(). The
    // fixture's 2000.0 and 200.0 are tenths, that is 200.0 and 20.0 MPa.
    void rangeSetsInTheUnitShown()
    {
        QFETCH(int, units);
        QFETCH(QVector<double>, injection);
        QFETCH(QVector<double>, back);
        QFETCH(double, value);
        PageHarness h(fixture(1, 0, 2000.0, 200.0));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        useUnits(units);
        auto* page = h.build<formGage>();
        ManoMeter* g1 = page->gauge(0);
        page->setGage1Value(1000);
        QVERIFY(same(rangeOf(g1), {injection[0], injection[1], injection[2]}));
        QCOMPARE(g1->value(), value);
        // The needle and the scale must be in the same unit. A reading of 14503.8 psi against an
        // unconverted scale ending at 240 would fail here.
        QVERIFY(g1->value() < g1->maximum());
        PanelState::statusFlags = kDosing;
        page->setGage1Value(100);
        QVERIFY(same(rangeOf(g1), {back[0], back[1], back[2]}));
    }

    // The unit system changes while the pressure stands still: the needle and the scale
    // are shown again in the new unit.
    void unitChangeShowsThePressureAgain()
    {
        // The shared fixture has no ConvUnitSel, so it is put in front. Its change is what tells
        // the page about the new unit.
        PageHarness h(QStringLiteral("var ConvUnitSel int default=0\n") + fixture(1, 0, 2000.0, 200.0));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<formGage>();
        ManoMeter* g1 = page->gauge(0);
        page->setGage1Value(1000);
        QCOMPARE(g1->value(), 100.0);
        // The units must be switched before the variable is written, since the page converts while
        // it handles that change. No new pressure is sent, and the result is checked without
        // waiting.
        useUnits(2);
        QVERIFY(h.store()->setValue("ConvUnitSel", 2));
        QCOMPARE(g1->value(), 1019.7);
        QVERIFY(same(rangeOf(g1), {1631.55, 2039.43, 2447.32}));
    }

    // A row gives tonnage, screw, units and the expected marks of gauges 1 to 3. Some Kg/cm2
    // figures are a set of their own: 170/36 expects 2295, where converting 225 MPa would give
    // 2294.4. The rows named "converted" do follow the factor: 235 MPa becomes 2396.33.
    void machineSize_data()
    {
        QTest::addColumn<QString>("tons");
        QTest::addColumn<QString>("screw");
        QTest::addColumn<int>("units");
        QTest::addColumn<QVector<double>>("g1");
        QTest::addColumn<QVector<double>>("g2");
        QTest::addColumn<QVector<double>>("g3");
        const QVector<double> def1{103.7, 150, 180}, def2{200, 450, 520}, def3{25, 75, 100};
        QTest::newRow("170/36 metric") << "170" << "36" << 0 << QVector<double>{112.5, 225, 300}
                                       << QVector<double>{175, 350, 470} << QVector<double>{150, 170, 190};
        QTest::newRow("170/36 Kg") << "170" << "36" << 2 << QVector<double>{1147.2, 2295, 3060}
                                   << QVector<double>{175, 350, 470} << QVector<double>{150, 170, 190};
        QTest::newRow("170/36 inch keeps gauge 1") << "170" << "36" << 1 << QVector<double>{25, 75, 100}
                                                   << QVector<double>{175, 350, 470} << QVector<double>{150, 170, 190};
        // The screw changes gauge 1 alone. Screw 36 has its critical mark at 225 and screw 45 at
        // 145, while gauges 2 and 3 keep the ranges of the tonnage.
        QTest::newRow("170/45 metric") << "170" << "45" << 0 << QVector<double>{72.5, 145, 200}
                                       << QVector<double>{175, 350, 470} << QVector<double>{150, 170, 190};
        QTest::newRow("220/45") << "220" << "45" << 0 << def1 << def2 << QVector<double>{200, 240, 220};
        QTest::newRow("300/50 Kg converted") << "300" << "50" << 2 << QVector<double>{1198.17, 2396.33, 3263.09}
                                             << QVector<double>{125, 250, 340} << QVector<double>{280, 300, 320};
        QTest::newRow("300/50 psi converted") << "300" << "50" << 1 << QVector<double>{17041.93, 34083.86, 46412.06}
                                              << QVector<double>{125, 250, 340} << QVector<double>{280, 300, 320};
        QTest::newRow("220/45 Kg defaults") << "220" << "45" << 2 << QVector<double>{1057.4, 1529.6, 2040} << def2
                                            << QVector<double>{200, 240, 220};
        QTest::newRow("220/45 psi defaults converted") << "220" << "45" << 1
                                                       << QVector<double>{15040.41, 21755.66, 26106.79} << def2
                                                       << QVector<double>{200, 240, 220};
        QTest::newRow("300/60") << "300" << "60" << 0 << QVector<double>{82.5, 165, 220}
                                << QVector<double>{125, 250, 340} << QVector<double>{280, 300, 320};
        // Sizes are matched as text, not as numbers, so "170.0" and " 170" fall through to the
        // defaults although both read as 170.
        QTest::newRow("170.0 matches nothing") << "170.0" << "36" << 0 << def1 << def2 << def3;
        QTest::newRow(" 170 matches nothing") << " 170" << "36" << 0 << def1 << def2 << def3;
    }
    void machineSize()
    {
        QFETCH(QString, tons);
        QFETCH(QString, screw);
        QFETCH(int, units);
        QFETCH(QVector<double>, g1);
        QFETCH(QVector<double>, g2);
        QFETCH(QVector<double>, g3);
        PageHarness h(fixture(1));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<formGage>();
        // Start from ranges no row gives, so "unchanged" and "defaults" are told apart.
        for (int i = 0; i < 3; ++i) {
            // The row "170/36 inch keeps gauge 1" expects exactly these numbers back, so they must
            // stay the same as in that row.
            page->gauge(i)->setNominal(25);
            page->gauge(i)->setCritical(75);
            page->gauge(i)->setMaximum(100);
        }
        // The units are set before setGageInit(), which picks gauge 1's range by the unit system
        // at the time of the call.
        useUnits(units);
        page->setGageInit(tons, screw);
        QVERIFY(same(rangeOf(page->gauge(0)), {g1[0], g1[1], g1[2]}));
        QVERIFY(same(rangeOf(page->gauge(1)), {g2[0], g2[1], g2[2]}));
        QVERIFY(same(rangeOf(page->gauge(2)), {g3[0], g3[1], g3[2]}));
    }

    void pumpGaugeOnlyWithConfig3_data()
    {
        QTest::addColumn<int>("hwCfg");
        QTest::addColumn<bool>("present");
        QTest::newRow("3") << 3 << true;
        QTest::newRow("1") << 1 << false;
    }
    // The range is expected with the gauge hidden as well: the default pump maximum of 120 gives
    // 3, 9, 12 in both rows.
    void pumpGaugeOnlyWithConfig3()
    {
        QFETCH(int, hwCfg);
        QFETCH(bool, present);
        PageHarness h(fixture(hwCfg));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<formGage>();
        QCOMPARE(page->gauge(3)->isVisible(), present);
        QCOMPARE(page->findChild<QLabel*>("label_4")->isVisible(), present);
        // Range computed either way.
        QVERIFY(same(rangeOf(page->gauge(3)), {3, 9, 12}));
        h.store()->setValue("LAI_Tab5", 456);
        h.store()->setValue("RActStrG", 789);
        // Gauge 3 is fed in both rows, so its new value shows that the updates have come through.
        // The extra 50 ms then give the pump gauge time to move, so that 0.0 means it is not fed
        // and not merely late.
        QTRY_COMPARE(page->gauge(2)->value(), 78.9);
        QTest::qWait(50);
        QCOMPARE(page->gauge(3)->value(), present ? 45.6 : 0.0);
    }

    // A pump maximum of 0 takes the nominal and critical marks to 0, but the scale's end must stay
    // above 0, as a scale from 0 to 0 has no span to place a needle on.
    void zeroPumpMaximumKeepsPreviousMaximum()
    {
        PageHarness h(fixture(3, 0, 150, 20, 0));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<formGage>();
        QCOMPARE(page->gauge(3)->nominal(), 0.0);
        QCOMPARE(page->gauge(3)->critical(), 0.0);
        QVERIFY(page->gauge(3)->maximum() > 0.0);
    }

    void picture()
    {
        // The one test with a machine model other than 0. It checks that a picture was saved, not
        // what is in it.
        PageHarness h(fixture(3, 8));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<formGage>();
        page->setGage1Value(823);
        page->setGage2Value(180);
        page->setGage3Value(905);
        page->setGage4Value(412);
        QVERIFY(!PageHarness::saveScreen(page, "formGage").isEmpty());
    }
};

// The test class is declared in this source file, so the moc output has to be included here, or
// its meta-object code would be missing at link time.
QTEST_MAIN(TestFormGage)
#include "tst_formgage.moc"
