// Injection and dosing axis set-up pages: the drive scaling values, screw radius, nominal
// pressure, machine stroke and dose volume derived from the drive's mechanical data as the
// controller reports it, the dosing scaling values, and their drive status lines.
#include "axistracescales.h"
#include "datastore.h"
#include "dosingprofile.h"
#include "drivealarmindicator.h"
#include "engineerdosingsetup.h"
#include "engineerinjectionsetup.h"
#include "processvalues.h"

#include "pageharness.h"
#include "writegate.h"
#include "shippeddb.h"

#include <mivo/widgets/label.h>
#include <mivo/widgets/pushbutton.h>

#include <QLabel>
#include <QTimer>
#include <QtTest>

#include <cmath>
#include <cstring>

using PressconTest::PageHarness;

// Runs the injection and dosing set-up pages against a test controller and checks what they derive
// from its values. A test normally puts raw values into the controller, waits until the store
// holds them, builds a page, then compares labels, store values and the global axisTraceScales and
// PanelState. Those globals outlive a page, so init and cleanup put the unit system back to 0, and
// tests that rely on particular scales set their inputs first. Later changes come either from the
// controller or through WriteGate as an operator's entry, and the pages react differently to the
// two.
class TestInjDosSetup : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void frame_data();
    void frame();
    void pressureFromMechanics_data();
    void pressureFromMechanics();
    void zeroDivisorsKeepTheLastScale_data();
    void zeroDivisorsKeepTheLastScale();
    void strokeAndVolume_data();
    void strokeAndVolume();
    void pressureScaleFollowsTheUnitSystem();
    void maxSpeedReadOnce();
    void nominalTorqueShowsTheDrivesValue();
    void encoderAloneRecomputesNothing();
    void dosingScalingValues();
    void statusLines();
    void pictures();

private:
    // Sets controller values and waits until the store has them.
    bool setAll(const QList<QPair<const char*, int>>& values);
    // Holds the harness of the running test; init replaces it for each test function and each data
    // row, so controller values do not carry over from one row to the next.
    std::unique_ptr<PageHarness> h;
};

// Qt Test calls this before every test function and data row. A failed check here makes it skip
// that test body, so the bodies use h without testing it.
void TestInjDosSetup::init()
{
    PanelState::unitSystem = 0;
    h = std::make_unique<PageHarness>(PressconTest::shippedDbForTestController(), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
}

// Runs after a failed test too. The harness goes first, so the unit system is put back to 0 only
// once the controller connection that can change it is gone.
void TestInjDosSetup::cleanup()
{
    h.reset();
    PanelState::unitSystem = 0;
}

bool TestInjDosSetup::setAll(const QList<QPair<const char*, int>>& values)
{
    // Everything is sent before anything is awaited. A page built after this call therefore starts
    // from the complete set, not from a mix of old and new values.
    for (const auto& v : values)
        if (!h->setControllerInt(v.first, v.second))
            return false;
    for (const auto& v : values)
        if (!h->waitForStoreInt(v.first, v.second))
            return false;
    return true;
}

void TestInjDosSetup::frame_data()
{
    QTest::addColumn<bool>("injection");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("titles");
    // The padding spaces are part of the tab texts, and the amount differs by page: "Setup" has 11
    // spaces before it on the injection page and 10 on the dosing page.
    const QString b10(10, QLatin1Char(' '));
    const QString b11(11, QLatin1Char(' '));
    const QString b8(8, QLatin1Char(' '));
    QTest::newRow("injection") << true << QSize(696, 640)
                               << QStringList{b11 + "Setup" + b10, b10 + "Homing" + b10, b10 + "Motor" + b10,
                                              b8 + "Visualization" + b8};
    QTest::newRow("dosing") << false << QSize(696, 630)
                            << QStringList{b10 + "Setup" + b10, b11 + "Homing" + b11, b10 + "Motor" + b10};
}

void TestInjDosSetup::frame()
{
    QFETCH(bool, injection);
    QFETCH(QSize, size);
    QFETCH(QStringList, titles);
    // The casts give both branches the common type QTabWidget*, which the conditional operator
    // needs.
    QTabWidget* page = injection ? static_cast<QTabWidget*>(new engineerInjectionSetup)
                                 : static_cast<QTabWidget*>(new engineerDosingSetup);
    h->adopt(page, false);
    QCOMPARE(page->objectName(), QLatin1String(injection ? "engineerInjectionSetup" : "engineerDosingSetup"));
    QCOMPARE(page->size(), size);
    QCOMPARE(page->currentIndex(), 0);
    QCOMPARE(page->count(), titles.size());
    for (int i = 0; i < titles.size(); ++i)
        QCOMPARE(page->tabText(i), titles[i]);
    // The page is not shown and no refresh has run, so this is still the form's own text; the
    // first refresh with no alarm writes "Drive OK" instead.
    QCOMPARE(page->findChild<QLabel*>("alarmDetail")->text(), QStringLiteral("DRIVE OK"));
    if (injection) {
        // The button has to stay disabled and bound to no variable.
        auto* reset = page->findChild<Mivo::Widgets::PushButton*>("pbLoadcellReset");
        QVERIFY(reset && !reset->isEnabled() && reset->variableName().isEmpty());
    }
}

// The expected 40.0 can be checked by hand: gear 3.00, lead 20 mm and efficiency 0.9 give 2π × 75
// × 3 × 0.9 / 0.02 = 63617, and over the area of a 22.5 mm radius (1590.4 mm²) that is 40.0. Unit
// system 2 multiplies it by 10.19716, giving 407.886. Torque enters linearly, so 150 gives 80.0,
// while 0 and negative torques are replaced by 75.
void TestInjDosSetup::pressureFromMechanics_data()
{
    QTest::addColumn<int>("unitSystem");
    QTest::addColumn<int>("torque");
    QTest::addColumn<int>("expectedTorque");
    QTest::addColumn<QString>("text");
    QTest::addColumn<float>("pressNom");
    QTest::newRow("metric") << 0 << 75 << 75 << "40.0 con rendimento 0,9" << 40.0f;
    QTest::newRow("Kg/cm2") << 2 << 75 << 75 << "407.9 con rendimento 0,9" << 407.886414f;
    QTest::newRow("torque 0 uses 75") << 0 << 0 << 75 << "40.0 con rendimento 0,9" << 40.0f;
    QTest::newRow("negative torque uses 75") << 0 << -4 << 75 << "40.0 con rendimento 0,9" << 40.0f;
    QTest::newRow("torque 150") << 0 << 150 << 150 << "80.0 con rendimento 0,9" << 80.0f;
}

void TestInjDosSetup::pressureFromMechanics()
{
    QFETCH(int, unitSystem);
    QFETCH(int, torque);
    QFETCH(int, expectedTorque);
    QFETCH(QString, text);
    QFETCH(float, pressNom);
    // The unit system is the controller's.
    QVERIFY(setAll({{"MNomTrqInj", torque}, {"MoShfRevInj", 300}, {"DrShfRevInj", 200000},
                    {"ScrPlDmtInj", 45}, {"EncPlRevInj", 65536}, {"SpdMaxMInj", 3000}, {"ConvUnitSel", unitSystem}}));
    auto* page = h->build<engineerInjectionSetup>();
    const AxisTraceScales& s = axisTraceScales;
    QCOMPARE(page->findChild<QLabel*>("forceCalculated")->text(), text);
    QCOMPARE(s.press_nom, pressNom);
    QCOMPARE(s.nom_trq_inj, expectedTorque);
    // Diameter 45 halves to 22.5 and is kept divided by ten, hence 2.25. Lead and gear are raw
    // values divided by 100.
    QCOMPARE(PanelState::screwRadius, 2.25f);
    QCOMPARE(s.drv_shf_rev_inj, 2000.0f);
    QCOMPARE(s.mot_shf_rev_inj, 3.0f);
    QCOMPARE(s.mot_max_spd_inj, 3000);
    // With these inputs the position scale is 20 / 196608, about 0.0001017, and the speed scale
    // below it about 0.02035. Both have the gear as a divisor.
    QCOMPARE(s.bit2mmInj, float(2000.0 * 0.01 / (3.0 * 65536.0)));
    QCOMPARE(s.bit2mmsecInj, float(3000.0 * 2000.0 / (3.0 * 16384.0 * 6000.0)));
    QCOMPARE(h->store()->getValueAsInt("MNomTrqInj"), torque); // the variable keeps its value
}

// A zero lead or diameter leaves no pressure to show, so the text becomes question marks. The gear
// multiplies the force, so gear 0 gives a valid 0.0, yet it still divides the two scales. The
// encoder pulses play no part in the pressure, so that row shows 80.0 from the doubled torque.
void TestInjDosSetup::zeroDivisorsKeepTheLastScale_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<bool>("torqueAfter"); // a torque change makes the page compute again
    QTest::addColumn<QString>("text");
    const QString unknown = QStringLiteral("??????");
    QTest::newRow("screw lead 0") << "DrShfRevInj" << false << unknown;
    QTest::newRow("screw diameter 0") << "ScrPlDmtInj" << false << unknown;
    QTest::newRow("gear 0") << "MoShfRevInj" << false << "0.0 con rendimento 0,9";
    QTest::newRow("encoder pulses 0") << "EncPlRevInj" << true << "80.0 con rendimento 0,9";
}

void TestInjDosSetup::zeroDivisorsKeepTheLastScale()
{
    QFETCH(QString, variable);
    QFETCH(bool, torqueAfter);
    QFETCH(QString, text);
    QVERIFY(setAll({{"MNomTrqInj", 75}, {"MoShfRevInj", 300}, {"DrShfRevInj", 200000}, {"ScrPlDmtInj", 45},
                    {"EncPlRevInj", 65536}, {"SpdMaxMInj", 3000}, {"PosSbkLim", 35000}}));
    auto* page = h->build<engineerInjectionSetup>();
    auto* label = page->findChild<QLabel*>("forceCalculated");
    QCOMPARE(label->text(), QStringLiteral("40.0 con rendimento 0,9"));
    // A copy of the whole structure, taken while all inputs are valid, is the reference for what
    // must survive the zero.
    const AxisTraceScales before = axisTraceScales;
    const float radius = PanelState::screwRadius;
    const float dose = h->controllerFloat("InjMachineDosVol");

    // The temporary byte array lives until the end of the full expression, so the name pointer
    // stays valid throughout setAll.
    QVERIFY(setAll({{variable.toLatin1().constData(), 0}}));
    if (torqueAfter)
        QVERIFY(setAll({{"MNomTrqInj", 150}}));
    QTRY_COMPARE(label->text(), text);
    const AxisTraceScales& s = axisTraceScales;
    // Equality with the old values alone would also pass if these had been zero or infinite from
    // the start, so that is ruled out separately.
    for (float v : {s.bit2mmInj, s.bit2mmsecInj, s.drv_shf_rev_inj, s.mot_shf_rev_inj, PanelState::screwRadius})
        QVERIFY2(std::isfinite(v) && v != 0.0f, qPrintable(QString::number(double(v))));
    QVERIFY(std::isfinite(s.press_nom));
    QCOMPARE(s.bit2mmInj, before.bit2mmInj);
    QCOMPARE(s.bit2mmsecInj, before.bit2mmsecInj);
    QCOMPARE(s.drv_shf_rev_inj, before.drv_shf_rev_inj);
    QCOMPARE(s.mot_shf_rev_inj, before.mot_shf_rev_inj);
    QCOMPARE(PanelState::screwRadius, radius);
    // Only the unknown text goes with a kept pressure. In the gear and encoder rows press_nom
    // changes, to 0 and to 80.
    if (label->text() == QLatin1String("??????"))
        QCOMPARE(s.press_nom, before.press_nom);
    // The dose volume keeps following a valid radius: no infinite or lost value reaches
    // the controller.
    QTest::qWait(200);
    // Without the wait above, this could pass before a wrong value had had time to reach the
    // controller.
    QCOMPARE(h->controllerFloat("InjMachineDosVol"), dose);
}

void TestInjDosSetup::strokeAndVolume_data()
{
    // Positions are raw hundredths: limit 35000 is 350.00 mm, the stroke 34800 is 348.00 mm, and
    // the volume is 348 × 0.001 × π × 2.25², about 5.535.
    QTest::addColumn<int>("limitRaw");
    QTest::addColumn<int>("strokeRaw");
    QTest::addColumn<double>("volume");
    // The stroke lies 200 (2.00 mm) inside the limit; one below 0 is not written (the stroke
    // and the volume stay).
    QTest::newRow("350") << 35000 << 34800 << 348 * 0.001 * 3.141592653589793 * 2.25 * 2.25;
    // 150 - 200 would be -50. The -1 only marks the row as "nothing written", and its volume of
    // 0.0 is never compared.
    QTest::newRow("1.50 gives -0.50") << 150 << -1 << 0.0;
}

void TestInjDosSetup::strokeAndVolume()
{
    QFETCH(int, limitRaw);
    QFETCH(int, strokeRaw);
    QFETCH(double, volume);
    // Stroke 18000 deliberately differs from the 19800 that limit 20000 would yield, so an
    // unwanted write while building shows up.
    QVERIFY(setAll({{"ScrPlDmtInj", 45}, {"PosSbkLim", 20000}, {"InjMachineStroke", 18000}}));
    h->build<engineerInjectionSetup>();
    // Building the page, or a limit from the controller, writes nothing.
    QVERIFY(setAll({{"PosSbkLim", 30000}}));
    QTest::qWait(100);
    QCOMPARE(h->store()->getValueAsInt("InjMachineStroke"), 18000);
    const float volumeBefore = h->store()->getValueAsFloat("InjMachineDosVol");
    // The operator's limit sets the stroke and the dose volume.
    QVERIFY(WriteGate::set(*h->store(), "PosSbkLim", limitRaw, WriteGate::Origin::Operator));
    if (strokeRaw < 0) {
        QCOMPARE(h->store()->getValueAsInt("InjMachineStroke"), 18000);
        QCOMPARE(h->store()->getValueAsFloat("InjMachineDosVol"), volumeBefore);
        return;
    }
    QCOMPARE(h->store()->getValueAsInt("InjMachineStroke"), strokeRaw);
    QVERIFY(qAbs(h->store()->getValueAsFloat("InjMachineDosVol") - float(volume)) < 1e-5f);
    // The store is compared at once above, but the controller gets the value later, so this one
    // has to be polled.
    QTRY_COMPARE(h->controllerInt("InjMachineStroke"), strokeRaw);
    // The operator's new screw diameter recomputes the radius and the volume.
    QVERIFY(WriteGate::set(*h->store(), "ScrPlDmtInj", 50, WriteGate::Origin::Operator));
    QCOMPARE(PanelState::screwRadius, 2.5f);
    // Radius 2.5 with the unchanged stroke of 348.00 mm gives about 6.833. The stroke depends on
    // the limit alone, as the last check confirms.
    QVERIFY(qAbs(h->store()->getValueAsFloat("InjMachineDosVol")
                 - float(strokeRaw / 100.0 * 0.001 * 3.141592653589793 * 6.25)) < 1e-5f);
    QCOMPARE(h->store()->getValueAsInt("InjMachineStroke"), strokeRaw);
}

// The unit system changed at run time: the pressure scale and its text follow at once
// (kg/cm2 in the unit system 2), not only when a drive constant changes.
void TestInjDosSetup::pressureScaleFollowsTheUnitSystem()
{
    QVERIFY(setAll({{"MNomTrqInj", 75}, {"MoShfRevInj", 300}, {"DrShfRevInj", 200000}, {"ScrPlDmtInj", 45},
                    {"EncPlRevInj", 65536}, {"SpdMaxMInj", 3000}, {"ConvUnitSel", 0}}));
    auto* page = h->build<engineerInjectionSetup>();
    auto* text = page->findChild<QLabel*>("forceCalculated");
    QCOMPARE(axisTraceScales.press_nom, 40.0f);
    QVERIFY(setAll({{"ConvUnitSel", 2}}));
    QTRY_COMPARE(axisTraceScales.press_nom, 407.886414f);
    // A plain comparison is enough here: the text must already be right once the scale has
    // changed.
    QCOMPARE(text->text(), QStringLiteral("407.9 con rendimento 0,9"));
    QVERIFY(setAll({{"ConvUnitSel", 0}}));
    QTRY_COMPARE(axisTraceScales.press_nom, 40.0f);
}

// The maximum injection speed is taken when the page is built and later changes are ignored, even
// when another value triggers a recomputation.
void TestInjDosSetup::maxSpeedReadOnce()
{
    QVERIFY(setAll({{"SpdMaxMInj", 2500}}));
    h->build<engineerInjectionSetup>();
    QCOMPARE(axisTraceScales.mot_max_spd_inj, 2500);
    const float before = axisTraceScales.bit2mmsecInj;
    QVERIFY(setAll({{"SpdMaxMInj", 1200}}));
    // A later gear change recomputes, still with the speed read at construction.
    QVERIFY(h->setControllerInt("MoShfRevInj", 600));
    QTRY_COMPARE(axisTraceScales.mot_shf_rev_inj, 6.0f);
    QCOMPARE(axisTraceScales.mot_max_spd_inj, 2500);
    // The speed scale is inversely proportional to the gear, so half the value means the gear was
    // 3.00 before; that comes from the harness's starting values, not from this test. Had the new
    // speed 1200 been used, the factor would be 0.24 instead of 0.5.
    QCOMPARE(axisTraceScales.bit2mmsecInj, before / 2);
}

void TestInjDosSetup::nominalTorqueShowsTheDrivesValue()
{
    // The Motor tab's nominal torque: the form's translated "0" gives way to the value.
    QVERIFY(setAll({{"RActNomTrqInjT", 88}}));
    auto* page = h->build<engineerInjectionSetup>();
    auto* torque = page->findChild<QLabel*>("actNomTrq");
    QVERIFY(torque);
    QCOMPARE(torque->text(), QStringLiteral("88"));
    QVERIFY(setAll({{"RActNomTrqInjT", 90}}));
    QTRY_COMPARE(torque->text(), QStringLiteral("90"));
}

// New encoder pulses are not a trigger by themselves, but the next recomputation uses them: the
// lead change to 4000.0 must divide by 2000 pulses, not by the 1000 present at construction.
void TestInjDosSetup::encoderAloneRecomputesNothing()
{
    QVERIFY(setAll({{"EncPlRevInj", 1000}}));
    h->build<engineerInjectionSetup>();
    const float before = axisTraceScales.bit2mmInj;
    QVERIFY(setAll({{"EncPlRevInj", 2000}}));
    QCOMPARE(axisTraceScales.bit2mmInj, before);
    QVERIFY(h->setControllerInt("DrShfRevInj", 400000));
    // The gear is taken from the current scales because this test does not set it.
    QTRY_COMPARE(axisTraceScales.bit2mmInj, float(4000.0 * 0.01 / (double(axisTraceScales.mot_shf_rev_inj) * 2000.0)));
}

void TestInjDosSetup::dosingScalingValues()
{
    // Earlier tests may have left other values in the global, so it is reset before the defaults
    // are checked.
    axisTraceScales = AxisTraceScales();
    QCOMPARE(axisTraceScales.mot_max_spd_dos, 3000);
    QCOMPARE(axisTraceScales.drv_shf_rev_dos, 1.0f);
    QCOMPARE(axisTraceScales.mot_shf_rev_dos, 4.0f);
    QVERIFY(setAll({{"SpdMaxMDos", 2200}, {"DrShfRevDos", 250}, {"MoShfRevDos", 0}}));
    h->build<engineerDosingSetup>();
    QCOMPARE(axisTraceScales.mot_max_spd_dos, 2200);
    QCOMPARE(axisTraceScales.drv_shf_rev_dos, 2.5f);
    QCOMPARE(axisTraceScales.mot_shf_rev_dos, 0.0f); // no substitute for 0
    const AxisTraceScales before = axisTraceScales;
    QVERIFY(setAll({{"SpdAccDos", 1234}, {"EncPlRevDos", 4096}}));
    // The byte comparison covers the injection fields as well, so neither variable may touch any
    // scale.
    QVERIFY(std::memcmp(&before, &axisTraceScales, sizeof before) == 0);
    // Unlike the injection speed, the dosing speed follows the controller while the page is open,
    // and a negative value passes through unchanged.
    QVERIFY(h->setControllerInt("SpdMaxMDos", -5));
    QTRY_COMPARE(axisTraceScales.mot_max_spd_dos, -5);
}

void TestInjDosSetup::statusLines()
{
    // Hidden while ticked by hand: their own timers stay stopped.
    auto* inj = new engineerInjectionSetup;
    auto* dos = new engineerDosingSetup;
    h->adopt(inj, false);
    h->adopt(dos, false);
    QVERIFY(setAll({{"AlrDrInj", 0x5}, {"AlrDrDos", 0}, {"AlrDrInjS", 0x10}}));
    auto* injLine = inj->findChild<QLabel*>("alarmDetail");
    auto* dosLine = dos->findChild<QLabel*>("alarmDetail");
    // Each refresh shows one active alarm and moves on to the next. 0x5 has bits 0 and 2 set, so
    // the first call shows A00 and the second A02, skipping the clear bit 1.
    QVERIFY(QMetaObject::invokeMethod(inj, "refreshDriveAlarms", Qt::DirectConnection));
    QVERIFY(QMetaObject::invokeMethod(dos, "refreshDriveAlarms", Qt::DirectConnection));
    QCOMPARE(injLine->text(), QStringLiteral("A00 MOTOR ANISOTROPY"));
    QCOMPARE(dosLine->text(), QStringLiteral("Drive OK"));
    QCOMPARE(dosLine->styleSheet(), QString::fromLatin1(DriveAlarmIndicator::kOkStyle));
    QVERIFY(QMetaObject::invokeMethod(inj, "refreshDriveAlarms", Qt::DirectConnection));
    QCOMPARE(injLine->text(), QStringLiteral("A02 ABSOLUTE SENSOR ALARM"));
    QCOMPARE(inj->shownAlarms(), 0x5);
    // The second alarm word is only a number.
    QTRY_COMPARE(inj->findChild<QLabel*>("actAlarmS")->text(), QStringLiteral("16"));
    // Both timers stop when hidden and start again when shown.
    for (QTabWidget* page : {static_cast<QTabWidget*>(inj), static_cast<QTabWidget*>(dos)}) {
        // Only direct children are searched, so a timer belonging to a nested widget is not picked
        // up.
        QTimer* timer = page->findChild<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        QVERIFY(timer && !timer->isActive());
        page->show();
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        page->hide();
        QVERIFY(!timer->isActive());
        page->show();
        QVERIFY(timer->isActive());
    }
    // The line stood at A02 after the manual refreshes, so reaching A00 needs the running timer to
    // wrap round to the first alarm.
    QTRY_COMPARE_WITH_TIMEOUT(injLine->text(), QStringLiteral("A00 MOTOR ANISOTROPY"), 10000);
}

// Saves one picture per tab, named after the page and tab index, such as engineerDosingSetup-2.
// The injection drive has bit 6 set, so its status line is captured with an alarm.
void TestInjDosSetup::pictures()
{
    QVERIFY(setAll({{"AlrDrInj", 0x40}}));
    QTabWidget* pages[] = {h->build<engineerInjectionSetup>(), h->build<engineerDosingSetup>()};
    for (QTabWidget* page : pages) {
        QMetaObject::invokeMethod(page, "refreshDriveAlarms", Qt::DirectConnection);
        for (int i = 0; i < page->count(); ++i) {
            page->setCurrentIndex(i);
            QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("%1-%2").arg(page->objectName()).arg(i)).isEmpty());
        }
    }
}

// Supplies main with the application object that widgets need. The moc output is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestInjDosSetup)
#include "tst_injdossetup.moc"
