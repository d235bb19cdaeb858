// Clamp, ejector and injection unit axis set-up pages: the frame (tabs, titles, current tab),
// the drive status line fed by the alarm word from the controller, the machine strokes and
// drive scaling values that follow edited fields, and the hardware configuration at show.
#include "axistracescales.h"
#include "datastore.h"
#include "drivealarmindicator.h"
#include "engineerclampsetup.h"
#include "engineerejectorsetup.h"
#include "engineerinjunitsetup.h"

#include "pageharness.h"
#include "panelstate.h"
#include "writegate.h"
#include "shippeddb.h"

#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/unitlabel.h>

#include <QLabel>
#include <QTimer>
#include <QSignalSpy>
#include <QtTest>

#include <cstring>

using PressconTest::PageHarness;

namespace {

// Rows pass a kind as int(Clamp) and so on, because the data columns are declared as int and
// QtTest requires a streamed value to have exactly the column's type.
enum Kind { Clamp, Ejector, InjUnit };

// Gives the object name expected of the page, which also serves as the stem of the picture names.
// InjUnit is handled by the default branch, here and in the other switches over the kind.
QString className(int kind)
{
    switch (kind) {
    case Clamp: return QStringLiteral("engineerClampSetup");
    case Ejector: return QStringLiteral("engineerEjectorSetup");
    default: return QStringLiteral("engineerInjUnitSetup");
    }
}

// The variable holding the drive alarm word of each page. Tests write it on the controller side
// and wait for it in the store before they tick.
const char* alarmWord(int kind)
{
    switch (kind) {
    case Clamp: return "AlrDrCl";
    case Ejector: return "AlrDrEj";
    default: return "AlrDrInjUD";
    }
}

// Each page class has its own shownAlarms(), so the mask is reached by trying the three casts in
// turn. A page of none of these classes gives -1, which no data row expects.
int shownMask(QTabWidget* page)
{
    if (auto* p = qobject_cast<engineerClampSetup*>(page))
        return p->shownAlarms();
    if (auto* p = qobject_cast<engineerEjectorSetup*>(page))
        return p->shownAlarms();
    if (auto* p = qobject_cast<engineerInjUnitSetup*>(page))
        return p->shownAlarms();
    return -1;
}

} // namespace

// Every private slot except init(), cleanup() and the _data functions is a test, and a _data
// function feeds rows to the test of the same name. The usual path is to set a value on the
// controller, wait until the store has it, then look at the page. The harness is new for each row,
// but axisTraceScales is global and keeps its values from one row to the next.
class TestAxisSetupPages : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void frame_data();
    void frame();
    void formsBindDeclaredVariables();
    void alarmRotation_data();
    void alarmRotation();
    void newBitShownNextTick();
    void timerRunsOnlyWhileShown();
    void statusLineFollowsController();
    void strokeFollowsLimit_data();
    void strokeFollowsLimit();
    void scalingValuesFollowFields();
    void nominalTorqueFallback_data();
    void nominalTorqueFallback();
    void dieHeightConfig();
    void ejectorPositionSource_data();
    void ejectorPositionSource();
    void overTorqueGroupInactive();
    void pictures();

private:
    // Builds a page; shown pages run their own alarm timer, so manual ticks use hidden ones.
    QTabWidget* build(int kind, bool show = true);
    // The refresh is invoked by name with a direct connection, so the label and mask are already
    // updated when tick() returns. If the page has no such invokable method, the call returns
    // false and the test is marked as failed.
    void tick(QTabWidget* page) { QVERIFY(QMetaObject::invokeMethod(page, "refreshDriveAlarms", Qt::DirectConnection)); }
    // Holds the store, the controller and the adopted pages' surroundings for one row; it is null
    // before init() and after cleanup().
    std::unique_ptr<PageHarness> h;
};

// Runs before each data row. If a check fails here, QtTest does not run the test function, so the
// tests may use h without checking it. Being online matters because values set on the controller
// have to travel to the store.
void TestAxisSetupPages::init()
{
    h = std::make_unique<PageHarness>(PressconTest::shippedDbForTestController(), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
}

// Dropping the harness here keeps controller and store values of one row from reaching the next.
void TestAxisSetupPages::cleanup()
{
    h.reset();
}

// Creates the page only when called, so a test can put values into the store first and have the
// constructor find them. The harness adopts the page and shows it if asked.
QTabWidget* TestAxisSetupPages::build(int kind, bool show)
{
    QTabWidget* page = nullptr;
    switch (kind) {
    case Clamp: page = new engineerClampSetup; break;
    case Ejector: page = new engineerEjectorSetup; break;
    default: page = new engineerInjUnitSetup; break;
    }
    h->adopt(page, show);
    return page;
}

// The blanks around the titles are part of the expected tab text and are not always symmetric:
// "Die Height" has 11 before and 10 after. The ejector page is the one that opens on its third
// tab, Motor (index 2).
void TestAxisSetupPages::frame_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QStringList>("tabs");
    QTest::addColumn<QStringList>("titles");
    QTest::addColumn<int>("current");
    const QString b10 = QString(10, QLatin1Char(' '));
    const QString b11 = QString(11, QLatin1Char(' '));
    const QString b8 = QString(8, QLatin1Char(' '));
    QTest::newRow("clamp") << int(Clamp) << QSize(696, 600)
                           << QStringList{"Setup", "Homing", "Motor", "DieHeight"}
                           << QStringList{b10 + "Setup" + b10, b10 + "Homing" + b10, b10 + "Motor" + b10,
                                          b11 + "Die Height" + b10}
                           << 0;
    QTest::newRow("ejector") << int(Ejector) << QSize(696, 656) << QStringList{"Setup", "Homing", "Motor"}
                             << QStringList{b11 + "Setup" + b10, b10 + "Homing" + b10, b11 + "Motor" + b11} << 2;
    QTest::newRow("injection unit") << int(InjUnit) << QSize(726, 682)
                                    << QStringList{"Setup", "Homing", "Motor", "tab"}
                                    << QStringList{b11 + "Setup" + b10, b10 + "Homing" + b10, b10 + "Motor" + b10,
                                                   b8 + "Visualization" + b8}
                                    << 0;
}

// The page stays hidden so that no timer tick changes the status line before it is compared.
void TestAxisSetupPages::frame()
{
    QFETCH(int, kind);
    QFETCH(QSize, size);
    QFETCH(QStringList, tabs);
    QFETCH(QStringList, titles);
    QFETCH(int, current);
    auto* page = build(kind, false);
    QCOMPARE(page->objectName(), className(kind));
    QCOMPARE(page->size(), size);
    QCOMPARE(page->currentIndex(), current);
    // The count is compared before the loop, since a failed QCOMPARE leaves the function and
    // widget(i) would be null for an index past the last tab.
    QCOMPARE(page->count(), tabs.size());
    for (int i = 0; i < tabs.size(); ++i) {
        QCOMPARE(page->widget(i)->objectName(), tabs[i]);
        QCOMPARE(page->tabText(i), titles[i]);
    }
    // The status line starts with the form's text until the first tick.
    auto* status = page->findChild<QLabel*>("alarmDetail");
    QVERIFY(status);
    // The capitals matter: a tick writes "Drive OK", so this text shows that no tick has happened
    // yet.
    QCOMPARE(status->text(), QStringLiteral("DRIVE OK"));
    QCOMPARE(shownMask(page), 0);
}

// Compares the variable names bound in the .ui forms with the shipped store, so a renamed or
// mistyped variable is reported with its form and name. It uses a store of its own, not the one of
// the harness.
void TestAxisSetupPages::formsBindDeclaredVariables()
{
    QString error;
    auto store = PressconTest::shippedStore(&error);
    QVERIFY2(store, qPrintable(error));
    const QStringList forms{"engineerclampsetup", "engineerejectorsetup", "engineerinjunitsetup",
                            "engineerinjectionsetup", "engineerdosingsetup", "engineersettingmain",
                            "engineermachineinfo", "formcfghwdrv"};
    for (const QString& form : forms) {
        const QStringList names = PressconTest::formBindings(QStringLiteral("pages/servo/%1.ui").arg(form));
        // An empty list has to fail, or a form that yields no names would pass through an empty
        // loop.
        QVERIFY2(!names.isEmpty(), qPrintable(form));
        for (const QString& name : names)
            QVERIFY2(store->hasVariable(name.toStdString()), qPrintable(form + ": " + name));
    }
    // These names are checked directly, in addition to those collected from the forms. The clamp
    // and ejector strokes and both HwCfg variables are needed by tests further down.
    for (const char* name : {"ClampMachineStroke", "EjMachineStroke", "InjMachineStroke", "InjMachineDosVol",
                             "HwCfgDieH", "HwCfgEj", "MaxHoldPrs", "SHeatMld", "I_ASSO05000", "I_ASSO05125",
                             "RSMTEZ6", "RSMTEZ13", "SEnbHmAx"})
        QVERIFY2(store->hasVariable(name), name);
}

// texts[i] and masks[i] are the label and the shown mask after tick i + 1. For 0x24 the first tick
// shows A02 (mask 0x4) and the second A05 (mask 0x24). The third finds no unshown bit, so it
// clears the mask and leaves A05 standing, and the fourth starts again with A02. A single bit
// therefore alternates between its own mask and 0 with the same text.
void TestAxisSetupPages::alarmRotation_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("word");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QList<int>>("masks");
    const QString a02 = QStringLiteral("A02 ABSOLUTE SENSOR ALARM");
    const QString a05 = QStringLiteral("A05 THERMAL ALARM");
    const QString a03 = QStringLiteral("A03 POWER FAULT");
    const QString a15 = QStringLiteral("A15 PARAMETER SETTING ERROR ALARM");
    const QString a00 = QStringLiteral("A00 MOTOR ANISOTROPY");
    const QString ok = QStringLiteral("Drive OK");
    QTest::newRow("word 0") << int(Clamp) << 0 << QStringList{ok, ok} << QList<int>{0, 0};
    QTest::newRow("bits 2 and 5") << int(Clamp) << 0x24 << QStringList{a02, a05, a05, a02, a05}
                                  << QList<int>{0x4, 0x24, 0, 0x4, 0x24};
    QTest::newRow("bit 3 only") << int(Ejector) << 0x8 << QStringList{a03, a03, a03} << QList<int>{0x8, 0, 0x8};
    QTest::newRow("bit 15 only") << int(InjUnit) << 0x8000 << QStringList{a15, a15, a15}
                                 << QList<int>{0x8000, 0, 0x8000};
    // Bits above 15 carry no alarm code: the line still tells that the drive is in alarm.
    const QString alarm = QStringLiteral("Drive alarm");
    QTest::newRow("bit 16 only: drive alarm") << int(Clamp) << 0x10000 << QStringList{alarm, alarm}
                                              << QList<int>{0, 0};
    // The column is a signed int, so bit 31 makes the word negative. It must still count as an
    // alarm, which is why the test is for non-zero and not for greater than zero.
    QTest::newRow("bit 31 only: drive alarm") << int(InjUnit) << int(0x80000000u) << QStringList{alarm, alarm}
                                              << QList<int>{0, 0};
    // With a coded bit present the general text does not take a turn: A00 stays, and only bit 0
    // enters the mask.
    QTest::newRow("bit 31 and bit 0") << int(Ejector) << int(0x80000001u) << QStringList{a00, a00, a00}
                                      << QList<int>{0x1, 0, 0x1};
}

// Uses a hidden page, so the ticks made here are the only ones and each row's sequence is exact.
void TestAxisSetupPages::alarmRotation()
{
    QFETCH(int, kind);
    QFETCH(int, word);
    QFETCH(QStringList, texts);
    QFETCH(QList<int>, masks);
    auto* page = build(kind, false);
    auto* status = page->findChild<QLabel*>("alarmDetail");
    QVERIFY(h->setControllerInt(alarmWord(kind), word));
    // The tick works on the store's value, which arrives some time after the controller's. Ticking
    // without this wait could still see the old word.
    QVERIFY(h->waitForStoreInt(alarmWord(kind), word));
    for (int i = 0; i < texts.size(); ++i) {
        tick(page);
        QCOMPARE(status->text(), texts[i]);
        QCOMPARE(shownMask(page), masks[i]);
        // The style depends on the word and not on the mask: on the tick that clears the mask to 0
        // the line keeps the alarm style as long as the word is non-zero.
        QCOMPARE(status->styleSheet(), QString::fromLatin1(word == 0 ? DriveAlarmIndicator::kOkStyle
                                                                     : DriveAlarmIndicator::kAlarmStyle));
    }
}

// Changes the word in the middle of a rotation. The mask goes from 0x8 to 0xA when bit 1 is added,
// then to 0 once both bits have been shown.
void TestAxisSetupPages::newBitShownNextTick()
{
    auto* page = build(Clamp, false);
    auto* status = page->findChild<QLabel*>("alarmDetail");
    QVERIFY(h->setControllerInt("AlrDrCl", 0x8));
    QVERIFY(h->waitForStoreInt("AlrDrCl", 0x8));
    tick(page);
    QCOMPARE(status->text(), QStringLiteral("A03 POWER FAULT"));
    // Bit 1 comes on while bit 3 has been shown: it is next, and bit 3 is not repeated.
    QVERIFY(h->setControllerInt("AlrDrCl", 0xA));
    QVERIFY(h->waitForStoreInt("AlrDrCl", 0xA));
    tick(page);
    QCOMPARE(status->text(), QStringLiteral("A01 EPROM ALARM"));
    QCOMPARE(shownMask(page), 0xA);
    // Bits 1 and 3 are both in the mask now, so this tick only clears it and the text stays.
    tick(page);
    QCOMPARE(status->text(), QStringLiteral("A01 EPROM ALARM"));
    QCOMPARE(shownMask(page), 0);
    // The alarms clear: green "Drive OK".
    QVERIFY(h->setControllerInt("AlrDrCl", 0));
    QVERIFY(h->waitForStoreInt("AlrDrCl", 0));
    tick(page);
    QCOMPARE(status->text(), QStringLiteral("Drive OK"));
}

// The alarm timer must stop with the page and start again with it at the same interval of 1000 ms.
void TestAxisSetupPages::timerRunsOnlyWhileShown()
{
    for (int kind : {int(Clamp), int(Ejector), int(InjUnit)}) {
        auto* page = build(kind);
        // Only direct children are searched, so timers belonging to widgets inside the page do not
        // disturb the count of one.
        auto timers = page->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly);
        QCOMPARE(timers.size(), 1);
        QTimer* timer = timers.first();
        QCOMPARE(timer->interval(), 1000);
        QVERIFY(timer->isActive()); // the harness shows the page
        page->hide();
        QVERIFY(!timer->isActive());
        page->show();
        QVERIFY(timer->isActive());
        QCOMPARE(timer->interval(), 1000);
        // The page is removed before the next kind is built, so one page at a time is alive in
        // this loop.
        h->destroy(page);
    }
}

void TestAxisSetupPages::statusLineFollowsController()
{
    // Real ticks of the shown page: the alarm word arrives over Modbus and the line follows.
    auto* page = build(InjUnit);
    auto* status = page->findChild<QLabel*>("alarmDetail");
    // 0x20 is bit 5 alone, hence A05.
    QVERIFY(h->setControllerInt("AlrDrInjUD", 0x20));
    // The wait covers the transfer to the store and then up to a second until the page's next
    // tick, so the text cannot be compared at once.
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("A05 THERMAL ALARM"), 10000);
    QVERIFY(status->styleSheet().contains(QLatin1String("190, 30, 30")));
    QVERIFY(h->setControllerInt("AlrDrInjUD", 0));
    QTRY_COMPARE_WITH_TIMEOUT(status->text(), QStringLiteral("Drive OK"), 10000);
    QVERIFY(status->styleSheet().contains(QLatin1String("30, 120, 45")));
    // The word itself is shown as a number.
    QVERIFY(h->setControllerInt("AlrDrInjUD", 513));
    QTRY_COMPARE(page->findChild<QLabel*>("actAlarm2")->text(), QStringLiteral("513"));
}

// Raw values are hundredths: 25050 is 250.50, and 25050 - 200 = 24850 is the stroke expected.
void TestAxisSetupPages::strokeFollowsLimit_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("limit");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("stroke");
    QTest::addColumn<int>("expected");
    // The stroke lies 200 (2.00 mm) inside the limit; one below the stroke's minimum (0) is
    // not written (-1 expected: the stroke stays).
    QTest::newRow("clamp 250.50") << int(Clamp) << "PosClLimOp" << 25050 << "ClampMachineStroke" << 24850;
    // 150 - 200 = -50 lies below 0. The -1 in the last column is only a marker for "not written"
    // and is never compared with the stroke.
    QTest::newRow("clamp 1.50 gives -0.50") << int(Clamp) << "PosClLimOp" << 150 << "ClampMachineStroke" << -1;
    QTest::newRow("ejector 320") << int(Ejector) << "PosEjLimFw" << 32000 << "EjMachineStroke" << 31800;
    QTest::newRow("ejector 199.99") << int(Ejector) << "PosEjLimFw" << 19999 << "EjMachineStroke" << 19799;
}

// The same limit is changed twice, first by the controller and then by the operator. Only the
// second change may move the stroke.
void TestAxisSetupPages::strokeFollowsLimit()
{
    QFETCH(int, kind);
    QFETCH(QString, limit);
    QFETCH(int, raw);
    QFETCH(QString, stroke);
    QFETCH(int, expected);
    build(kind);
    // Read after the page is built and before the limit changes, as the reference for both cases
    // where the stroke must stay.
    const int before = h->store()->getValueAsInt(stroke.toStdString());
    // A limit from the controller comes with the machine's own stroke.
    QVERIFY(h->setControllerInt(limit.toStdString(), raw + 1));
    // raw + 1 differs from the value the operator enters below, so that entry is a real change of
    // the limit.
    QVERIFY(h->waitForStoreInt(limit.toStdString(), raw + 1));
    // That nothing is written cannot be polled for, so the event loop runs for 100 ms to let a
    // wrong stroke write show itself.
    QTest::qWait(100);
    QCOMPARE(h->store()->getValueAsInt(stroke.toStdString()), before);
    // The operator's limit sets it.
    QSignalSpy refused(WriteGate::notifier(), &WriteGateNotifier::refused);
    PanelState::currentUser = QStringLiteral("anna");
    // This returns true in the refused case as well: the limit itself is accepted, and the refusal
    // concerns the stroke derived from it.
    QVERIFY(WriteGate::set(*h->store(), limit.toStdString(), raw, WriteGate::Origin::Operator));
    if (expected < 0) {
        // Outside the stroke's range: not written, and said.
        QCOMPARE(h->store()->getValueAsInt(stroke.toStdString()), before);
        QCOMPARE(refused.size(), 1);
        // Named in the operator's words: the stroke's description.
        const std::string described = h->store()->getDescription(stroke.toStdString()).description;
        QVERIFY(!described.empty());
        QVERIFY2(refused.first().first().toString().contains(QString::fromStdString(described)),
                 qPrintable(refused.first().first().toString()));
        // Nothing was written, so there is no controller value or history line to wait for.
        return;
    }
    // Compared without waiting, because the stroke is set in the store within the WriteGate::set
    // call above. Only the way to the controller takes time.
    QCOMPARE(h->store()->getValueAsInt(stroke.toStdString()), expected);
    // The written stroke reaches the controller, with its history line.
    QTRY_COMPARE(h->controllerInt(stroke.toStdString()), expected);
    // The writes have to be answered before the history is counted. One line is expected because
    // each row starts with a new harness.
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    QCOMPARE(PageHarness::historyLinesOf(stroke).size(), 1);
}

// Follows the drive values from the controller through the page's fields into the global
// axisTraceScales, first at construction and then on a change.
void TestAxisSetupPages::scalingValuesFollowFields()
{
    // Earlier tests that built clamp or ejector pages may have left values in the global, so the
    // defaults are restored before they are compared.
    axisTraceScales = AxisTraceScales();
    QCOMPARE(axisTraceScales.nom_trq_cl, 175);
    QCOMPARE(axisTraceScales.press_nom, 103.7f);
    QVERIFY(h->setControllerInt("SpdMaxMCl", 3000));
    QVERIFY(h->setControllerInt("DrShfRevCl", 400000));
    QVERIFY(h->setControllerInt("MoShfRevCl", 250));
    QVERIFY(h->setControllerInt("RActNomTrqCl", 120));
    // All four values must be in the store before the page is built, since the constructor reads
    // them from there.
    QVERIFY(h->waitForStoreInt("RActNomTrqCl", 120));
    QVERIFY(h->waitForStoreInt("SpdMaxMCl", 3000));
    QVERIFY(h->waitForStoreInt("DrShfRevCl", 400000));
    QVERIFY(h->waitForStoreInt("MoShfRevCl", 250));
    // The constructor seeds the clamp fields from the store.
    build(Clamp);
    QCOMPARE(axisTraceScales.mot_max_spd_cl, 3000);
    // The two shaft values are scaled by 100: 400000 becomes 4000.0 and 250 becomes 2.5. Speed and
    // clamp torque are taken over as they are.
    QCOMPARE(axisTraceScales.drv_shf_rev_cl, 4000.0f);
    QCOMPARE(axisTraceScales.mot_shf_rev_cl, 2.5f);
    QCOMPARE(axisTraceScales.nom_trq_cl, 120);
    // A change of one source field copies all four again.
    QVERIFY(h->setControllerInt("MoShfRevCl", 200));
    QTRY_COMPARE(axisTraceScales.mot_shf_rev_cl, 2.0f);
    const double scale = axisTraceScales.mot_max_spd_cl * double(axisTraceScales.drv_shf_rev_cl)
                         / (double(axisTraceScales.mot_shf_rev_cl) * 16384 * 6000);
    // 3000 * 4000 / (2 * 16384 * 6000) = 12000000 / 196608000, which is 125/2048 and has an exact
    // binary form.
    QCOMPARE(scale, 0.06103515625);
    // The ejector page fills its own fields and leaves the clamp's alone.
    QVERIFY(h->setControllerInt("SpdMaxMEj", 4000));
    QVERIFY(h->waitForStoreInt("SpdMaxMEj", 4000));
    build(Ejector);
    QCOMPARE(axisTraceScales.mot_max_spd_ej, 4000);
    QCOMPARE(axisTraceScales.mot_max_spd_cl, 3000);
    QVERIFY(h->setControllerInt("DrShfRevEj", 150050));
    // 150050 / 100 = 1500.5, so the fraction must survive the conversion.
    QTRY_COMPARE(axisTraceScales.drv_shf_rev_ej, 1500.5f);
    // The injection unit page feeds nothing.
    const AxisTraceScales before = axisTraceScales;
    build(InjUnit);
    // Comparing the bytes of the whole structure covers its fields without naming them, including
    // those added later.
    QVERIFY(std::memcmp(&before, &axisTraceScales, sizeof before) == 0);
}

// A nominal torque of zero or less is replaced by 175 for the clamp and 22 for the ejector. The
// clamp value is used as it is, while the ejector's has one decimal: raw 125 is 12.5 and is cut to
// 12, not rounded up.
void TestAxisSetupPages::nominalTorqueFallback_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("raw");
    QTest::addColumn<int>("expected");
    QTest::newRow("clamp 0") << int(Clamp) << 0 << 175;
    QTest::newRow("clamp -3") << int(Clamp) << -3 << 175;
    QTest::newRow("clamp 1") << int(Clamp) << 1 << 1;
    QTest::newRow("ejector 0") << int(Ejector) << 0 << 22;
    QTest::newRow("ejector -1.0") << int(Ejector) << -10 << 22;
    QTest::newRow("ejector 12.5") << int(Ejector) << 125 << 12;
}

void TestAxisSetupPages::nominalTorqueFallback()
{
    QFETCH(int, kind);
    QFETCH(int, raw);
    QFETCH(int, expected);
    const char* var = kind == Clamp ? "RActNomTrqCl" : "RActNomTrqEj";
    // A reference to the global's own member, so the QTRY_COMPARE calls below read its current
    // value on every attempt.
    int& field = kind == Clamp ? axisTraceScales.nom_trq_cl : axisTraceScales.nom_trq_ej;
    build(kind);
    // Move away first so that the value to test is a change the label reports.
    QVERIFY(h->setControllerInt(var, 777));
    // For the ejector 777 is 77.7, cut to 77. Waiting for this step also rules out a fallback
    // value left by the previous row: both clamp rows that expect 175 would otherwise pass at
    // once.
    QTRY_COMPARE(field, kind == Clamp ? 777 : 77);
    QVERIFY(h->setControllerInt(var, raw));
    QTRY_COMPARE(field, expected);
    QCOMPARE(h->store()->getValueAsInt(var), raw); // the variable keeps its value
}

// The die-height fields and their labels are hidden for the settings 0 and 2 and shown for 1 and
// 7.
void TestAxisSetupPages::dieHeightConfig()
{
    auto* page = build(Clamp);
    const QStringList names{"mivoED13_3", "mivoED14_4", "mivoED15_6", "label13_3", "label14_4",
                            "mivoUnitLabel_21", "label15_6"};
    // True only if every listed widget exists and has the asked state, so hiddenAll(false) means
    // that all are shown and is not the opposite of hiddenAll(true). isHidden() reads the widget's
    // own flag, whereas isVisible() would also be false for a widget on a tab that is not current.
    auto hiddenAll = [&](bool hidden) {
        for (const QString& n : names) {
            QWidget* w = page->findChild<QWidget*>(n);
            if (!w || w->isHidden() != hidden)
                return false;
        }
        return true;
    };
    // The setting is applied when the page is shown, so it is changed while the page is hidden. A
    // failed QVERIFY leaves only this lambda, but the test is still marked as failed.
    auto showWith = [&](int value) {
        page->hide();
        QVERIFY(h->setControllerInt("HwCfgDieH", value));
        QVERIFY(h->waitForStoreInt("HwCfgDieH", value));
        page->show();
    };
    showWith(0);
    QVERIFY(hiddenAll(true));
    // The preset row stays.
    QVERIFY(!page->findChild<QWidget*>("mivoED15_2")->isHidden());
    showWith(2);
    QVERIFY(hiddenAll(true));
    showWith(1);
    QVERIFY(hiddenAll(false));
    showWith(7);
    QVERIFY(hiddenAll(false));
    // The homing buttons never follow the die-height configuration.
    showWith(0);
    QVERIFY(!page->findChild<QWidget*>("homingButton2")->isHidden());
}

// Only the value 2 selects the analog sensor; 3 is included to show that higher values do not.
void TestAxisSetupPages::ejectorPositionSource_data()
{
    QTest::addColumn<int>("config");
    QTest::addColumn<bool>("analog");
    QTest::newRow("0") << 0 << false;
    QTest::newRow("1") << 1 << false;
    QTest::newRow("2 analog sensor") << 2 << true;
    QTest::newRow("3") << 3 << false;
}

// The page has two position labels for the two sources, and the setting at show decides which one
// is visible.
void TestAxisSetupPages::ejectorPositionSource()
{
    QFETCH(int, config);
    QFETCH(bool, analog);
    auto* page = build(Ejector);
    page->hide();
    QVERIFY(h->setControllerInt("HwCfgEj", config));
    QVERIFY(h->waitForStoreInt("HwCfgEj", config));
    page->show();
    auto* drive = page->findChild<Mivo::Widgets::Label*>("actPos");
    auto* adc = page->findChild<Mivo::Widgets::Label*>("actEjectorADC");
    QVERIFY(drive && adc);
    QCOMPARE(drive->variableName(), QStringLiteral("RActPosEj"));
    QCOMPARE(adc->variableName(), QStringLiteral("LAI_Tab9"));
    // Both labels occupy the same place, so exactly one may be shown: two would overlap and none
    // would leave a gap.
    QCOMPARE(adc->geometry(), drive->geometry());
    QCOMPARE(adc->isHidden(), !analog);
    QCOMPARE(drive->isHidden(), analog);
    // The unit stays the drive position's.
    QCOMPARE(page->findChild<Mivo::Widgets::UnitLabel*>("mivoUnitLabel_12")->variableName(), QStringLiteral("RActPosEj"));
}

// Checks controls that are visible but must not take input.
void TestAxisSetupPages::overTorqueGroupInactive()
{
    auto* page = build(Clamp);
    auto* box = page->findChild<Mivo::Widgets::CheckBox*>("mivoCheckBox_8");
    auto* field = page->findChild<Mivo::Widgets::EditInteger*>("mivoED14_3");
    QVERIFY(box && field);
    QVERIFY(!box->isEnabled() && !field->isEnabled());
    // Without a variable the two controls neither follow the store nor write to it. The 99.99
    // compared next is fixed text and not a machine value.
    QVERIFY(box->variableName().isEmpty() && field->variableName().isEmpty());
    QCOMPARE(field->text(), QStringLiteral("99.99"));
    QVERIFY(field->focusPolicy() == Qt::NoFocus || !field->isEnabled());
    // The acceleration ramp is shown but cannot be edited here.
    auto* acc = page->findChild<Mivo::Widgets::EditInteger*>("mivoED1");
    QCOMPARE(acc->variableName(), QStringLiteral("SpdAccCl"));
    // Unlike the group above, this field is bound and follows SpdAccCl; it is only disabled.
    QVERIFY(!acc->isEnabled());
    // "Clamp max stroke" shows the unit of the mould protection position.
    QCOMPARE(page->findChild<Mivo::Widgets::UnitLabel*>("mivoUnitLabel_36")->variableName(), QStringLiteral("PosClPrt"));
}

// Saves one picture for each tab of each page, named by class and tab index, for example
// engineerClampSetup-0.
void TestAxisSetupPages::pictures()
{
    h->setControllerInt("AlrDrCl", 0x24);
    h->setControllerInt("AlrDrEj", 0);
    for (int kind : {int(Clamp), int(Ejector), int(InjUnit)}) {
        auto* page = build(kind, false);
        QVERIFY(h->waitForStoreInt("AlrDrCl", 0x24));
        // Ticking before show() puts the status line in its real state for the first picture
        // instead of the form's text. On the clamp page 0x24 gives A02 here.
        tick(page);
        page->show();
        for (int i = 0; i < page->count(); ++i) {
            page->setCurrentIndex(i);
            // An empty result means that no picture was saved and fails the test.
            QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("%1-%2").arg(className(kind)).arg(i)).isEmpty());
        }
        h->destroy(page);
    }
}

// Supplies main() with the application object that widgets need. The .moc file is included after
// it because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestAxisSetupPages)
#include "tst_axissetuppages.moc"
