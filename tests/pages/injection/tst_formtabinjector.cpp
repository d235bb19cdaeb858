// Injection settings page: the drive-alarm line and its timer, the copy of the switch-over
// pressure, the interlock positions by mode, the hidden holding group, the valve-gate start
// fields of both tabs, the gate rows, and the pictures of the five tabs.
#include "formtabinjector.h"

#include "injectionfixture.h"
#include "pageharness.h"
#include "writegate.h"
#include "processvalues.h"

#include "datastore.h"

#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/led.h>
#include <mivo/widgets/pushbutton.h>
#include <mivo/widgets/unitlabel.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTimer>
#include <QtTest>

using PressconTest::PageHarness;
using namespace Mivo::Widgets;

// Each test function, and each data row of one, runs between its own init() and cleanup(), so no
// page or controller value carries over. A test usually sets controller values, builds the page
// and then compares widgets, store and controller. Changes that have to travel between controller,
// store and page are polled with the QTRY macros or awaited in setController(); a plain QCOMPARE
// or QVERIFY states that the result must already be there. Slots ending in _data only fill the
// table for the test of the same name.
class TestFormTabInjector : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tabs();
    void driveAlarmLine_data();
    void driveAlarmLine();
    void driveAlarmTimerRunsWhileShown();
    void holdPressureCopy_data();
    void holdPressureCopy();
    void interlockPositions_data();
    void interlockPositions();
    void interlockPositionsAtShow();
    void holdingGroupStaysHidden_data();
    void holdingGroupStaysHidden();
    void valveGateStartAtShow_data();
    void valveGateStartAtShow();
    void valveGateModeChosenOnEitherTab();
    void injectionCoreStaysDisabled();
    void unitTexts_data();
    void unitTexts();
    void gateRows_data();
    void gateRows();
    void purgeSwitchesLeaveFieldsEditable();
    void pictures();

private:
    // Looks a child up by object name at any depth. A wrong name and a wrong type T both give
    // null, because findChild matches both, and the callers use the result unchecked; the warning
    // then names the widget in the log. The default T is enough where only the enabled or hidden
    // state matters.
    template <class T = QWidget>
    T* w(const char* name) const
    {
        T* found = page->findChild<T*>(QLatin1String(name));
        if (!found)
            qWarning("no widget %s", name);
        return found;
    }
    // A failed check inside setController(), build(), endOfLoading() or tick() returns from that
    // helper only. The failure is recorded, but the calling test function runs on.
    void setController(const char* name, int value);
    void build(bool show = true);
    void endOfLoading(bool show = true);
    // Calls the page's alarm refresh by name, so refreshDriveAlarms must stay a slot or invokable
    // method with exactly this name; otherwise invokeMethod returns false. The direct connection
    // finishes the refresh before tick() returns, so the text can be compared at once.
    void tick() { QVERIFY(QMetaObject::invokeMethod(page, "refreshDriveAlarms", Qt::DirectConnection)); }

    std::unique_ptr<PageHarness> h;
    // Handed to the harness with adopt() and not deleted in this class. It is valid only from
    // build(), or from the equivalent steps in a test, until cleanup().
    formTabInjector* page = nullptr;
};

// If a check fails here, Qt Test skips the test function for that row, so the tests can rely on a
// ready harness that is online.
void TestFormTabInjector::init()
{
    PanelState::currentLanguage = 0;
    h = std::make_unique<PageHarness>(InjectionFixture::dbText(), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    // QFile::copy does not create folders, so the image folder has to exist before the two lamp
    // pictures are copied into it.
    QDir(h->dir()).mkpath(QStringLiteral("image"));
    // gateRows() expects these two files under ./image. QFile::copy refuses to overwrite and
    // returns false if the target exists, so init() relies on the harness directory not holding
    // them yet.
    for (const char* n : {"led_circle_black.svg", "led_circle_lime.svg"})
        QVERIFY(QFile::copy(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/image/") + QLatin1String(n),
                            h->filePath(QStringLiteral("image/")) + QLatin1String(n)));
}

void TestFormTabInjector::cleanup()
{
    h.reset();
    page = nullptr;
    PanelState::currentLanguage = 0;
}

// Returns once the store holds the value that was set in the controller. Code that reads the store
// straight afterwards, such as tick(), therefore works on the new value and not on the one before.
void TestFormTabInjector::setController(const char* name, int value)
{
    QVERIFY(h->setControllerInt(name, value));
    QVERIFY(h->waitForStoreInt(name, value));
}

// Goes through the start of the page in one call. Tests that look at the form between construction
// and the end of loading, such as holdingGroupStaysHidden(), make these steps themselves.
void TestFormTabInjector::build(bool show)
{
    page = new formTabInjector;
    h->adopt(page, false);
    endOfLoading(show);
}

void TestFormTabInjector::endOfLoading(bool show)
{
    // The main window redisplays every bound widget once all pages exist, before it shows
    // any of them.
    w<Label>("mivoLbHoldingMode")->ds2ui();
    if (show) {
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
    }
}

void TestFormTabInjector::tabs()
{
    build();
    QCOMPARE(page->objectName(), QStringLiteral("formTabInjector"));
    QCOMPARE(page->count(), 5);
    QCOMPARE(page->currentIndex(), 0);
    // The blanks around the titles belong to the expected text, because tabText() is compared
    // exactly.
    const QStringList titles = {QStringLiteral("       Option      "), QStringLiteral("      Auto Purge      "),
                                QStringLiteral("      Valve Gate 1      "), QStringLiteral("     Valve Gate 2     "),
                                QStringLiteral("   Motor Info   ")};
    // These are object names from the form, in tab order, and have to match its spelling letter
    // for letter. Other tests select the same tabs by index, for example 2 and 3 for the valve
    // gates.
    const QStringList pages = {QStringLiteral("option"), QStringLiteral("AUTOPURGE"), QStringLiteral("valvegate1"),
                               QStringLiteral("valceGate2"), QStringLiteral("tab")};
    for (int i = 0; i < 5; ++i) {
        QCOMPARE(page->tabText(i), titles.at(i));
        QCOMPARE(page->widget(i)->objectName(), pages.at(i));
    }
    // The main window drives the automatic purge switch through this member.
    QVERIFY(page->enableAutoPurge);
    // Compares pointers: the public member must be the very widget that carries this name in the
    // form, not a second check box.
    QCOMPARE(page->enableAutoPurge, w<CheckBox>("enableAutoPurge"));
    QCOMPARE(page->enableAutoPurge->variableName(), QStringLiteral("MSEnbAutPrg"));
    QVERIFY(h->setControllerBool("MSEnbAutPrg", true));
    QTRY_VERIFY(page->enableAutoPurge->isChecked());
}

// Each row gives the alarm word before each tick and the text expected after it; both lists need
// the same length. Bit n of the word stands for code An, so 5 (bits 0 and 2) means A00 and A02,
// and 32 (bit 5) means A05.
void TestFormTabInjector::driveAlarmLine_data()
{
    QTest::addColumn<QList<int>>("words");
    QTest::addColumn<QStringList>("texts");
    const QString ok = QStringLiteral("Drive OK");
    const QString a00 = QStringLiteral("A00 MOTOR ANISOTROPY");
    const QString a01 = QStringLiteral("A01 EPROM ALARM");
    const QString a02 = QStringLiteral("A02 ABSOLUTE SENSOR ALARM");
    const QString a05 = QStringLiteral("A05 THERMAL ALARM");
    const QString a15 = QStringLiteral("A15 PARAMETER SETTING ERROR ALARM");
    QTest::newRow("no alarm") << QList<int>{0, 0} << QStringList{ok, ok};
    // Ticks 1 and 2 show A00 and A02. Tick 3 finds no set bit after bit 2, so the text stays and
    // the pass ends; tick 4 begins again with A00.
    QTest::newRow("two alarms take turns, one quiet tick after the last")
        << QList<int>{5, 5, 5, 5, 5} << QStringList{a00, a02, a02, a00, a02};
    QTest::newRow("a single alarm stays") << QList<int>{32, 32, 32, 32} << QStringList{a05, a05, a05, a05};
    QTest::newRow("the last code") << QList<int>{0x8000, 0x8000, 0x8000} << QStringList{a15, a15, a15};
    QTest::newRow("the word changes to another bit") << QList<int>{1, 2} << QStringList{a00, a01};
    // The pass goes on from the last shown bit when the word changes. After A00 for word 1, word 3
    // leads to A01, then comes the quiet tick, then A00 again.
    QTest::newRow("a second alarm joins") << QList<int>{1, 3, 3, 3} << QStringList{a00, a01, a01, a00};
    // Without the restart at zero, the third tick would go on after bit 0 and show A02. The
    // expected A00 proves that the zero word reset the position.
    QTest::newRow("a zero word starts a new pass") << QList<int>{5, 0, 5} << QStringList{a00, ok, a00};
    const QString alarm = QStringLiteral("Drive alarm");
    // The last value sets only the sign bit, so the int is negative. It still has to count as an
    // alarm, which a test for "greater than zero" would miss.
    QTest::newRow("bits above 15 alone: a drive alarm without text")
        << QList<int>{0, 0x10000, 0x30000, int(0x80000000u)} << QStringList{ok, alarm, alarm, alarm};
    // Bit 2 gives A02, the second tick is the quiet one at the end of the pass, and only then does
    // the word without a code in bits 0 to 15 show the general text.
    QTest::newRow("bits above 15 with a code: the code's text")
        << QList<int>{0x10004, 0x10004, 0x10000} << QStringList{a02, a02, alarm};
    QTest::newRow("the highest code of the word") << QList<int>{0x8001, 0x8001, 0x8001, 0x8001}
                                                  << QStringList{a00, a15, a15, a00};
}

void TestFormTabInjector::driveAlarmLine()
{
    QFETCH(QList<int>, words);
    QFETCH(QStringList, texts);
    build();
    page->hide(); // no timer ticks: each tick is made here
    auto* line = w<QLabel>("alarmDetail");
    // The capitals are the form's own text. The refresh writes "Drive OK" instead, so the spelling
    // tells whether a tick has taken place.
    QCOMPARE(line->text(), QStringLiteral("DRIVE OK"));
    for (int i = 0; i < words.size(); ++i) {
        setController("AlrDrInj", words.at(i));
        tick();
        QCOMPARE(line->text(), texts.at(i));
        // The colour depends on the whole word, not on the text found: 0x10000 has no code of its
        // own and must still turn the line red.
        const bool red = words.at(i) != 0;
        QVERIFY2(line->styleSheet().contains(red ? QLatin1String("rgb(190, 30, 30)") : QLatin1String("rgb(30, 120, 45)")),
                 qPrintable(QStringLiteral("tick %1: %2").arg(i).arg(line->styleSheet())));
    }
}

void TestFormTabInjector::driveAlarmTimerRunsWhileShown()
{
    // Built without a show, so that the timer can be seen standing still before the page first
    // appears.
    build(false);
    auto* timer = page->findChild<QTimer*>(QStringLiteral("alarmTimer"));
    QVERIFY(timer);
    QVERIFY(!timer->isActive());
    auto* line = w<QLabel>("alarmDetail");
    page->show();
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 1000);
    // The form's text stays until the first tick, one second after the show.
    QCOMPARE(line->text(), QStringLiteral("DRIVE OK"));
    QTRY_COMPARE_WITH_TIMEOUT(line->text(), QStringLiteral("Drive OK"), 3000);

    page->hide();
    QVERIFY(!timer->isActive());
    setController("AlrDrInj", 4);
    // Longer than the interval of 1000 ms, so a timer still running would have changed the text by
    // now.
    QTest::qWait(1300);
    QCOMPARE(line->text(), QStringLiteral("Drive OK"));
    page->show();
    QVERIFY(timer->isActive());
    // A show starts the timer but does not refresh the line. The old text stays for up to one
    // interval, even though the word has been 4 since before the show.
    QCOMPARE(line->text(), QStringLiteral("Drive OK"));
    QTRY_COMPARE_WITH_TIMEOUT(line->text(), QStringLiteral("A02 ABSOLUTE SENSOR ALARM"), 3000);
}

void TestFormTabInjector::holdPressureCopy_data()
{
    // The interface language never changes machine data: the copy is made in all of them.
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 0;
    QTest::newRow("German") << 3;
    QTest::newRow("Italian") << 4;
}

void TestFormTabInjector::holdPressureCopy()
{
    QFETCH(int, language);
    PanelState::currentLanguage = language;
    build();
    const int before = h->controllerInt("TrqInjHFrs");
    // If the starting value were already 755, the comparisons after the operator's entry would
    // pass without any copy.
    QVERIFY(before != 755);
    QCOMPARE(h->store()->getValueAsInt("TrqInjHFrs"), before);
    // A switch-over pressure from the controller comes with the machine's own first holding
    // pressure: nothing is copied.
    setController("TrqEnInjH", 700);
    // Nothing is expected to happen here, so there is no condition to poll for. The pause gives an
    // unwanted copy time to show up in the store or the controller.
    QTest::qWait(200);
    QCOMPARE(h->store()->getValueAsInt("TrqInjHFrs"), before);
    QCOMPARE(h->controllerInt("TrqInjHFrs"), before);
    // The operator's switch-over pressure (entered on the profile page) is copied.
    PanelState::currentUser = QStringLiteral("anna");
    QVERIFY(WriteGate::set(*h->store(), "TrqEnInjH", 755, WriteGate::Origin::Operator));
    // The copy must be in the store as soon as set() returns, hence no polling. The controller
    // receives it later, so the next line waits.
    QCOMPARE(h->store()->getValueAsInt("TrqInjHFrs"), 755);
    QTRY_COMPARE(h->controllerInt("TrqInjHFrs"), 755);
    // The derived write leaves one history line under the operator, marked derived.
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    const QStringList lines = PageHarness::historyLines(h->dir());
    // The tabs on both sides match the variable name as a whole field, so a longer name that
    // contains it is not counted.
    QCOMPARE(lines.filter(QStringLiteral("\tTrqInjHFrs\t")).size(), 1);
    const QStringList fields = lines.filter(QStringLiteral("\tTrqInjHFrs\t")).first().split(QLatin1Char('\t'));
    // A line has six fields separated by tabs. Field 1 holds the user and field 5 the value in the
    // store's decimal notation, which is why the expected text is taken from the store.
    QCOMPARE(fields.size(), 6);
    QCOMPARE(fields.at(1), QStringLiteral("anna (derived)"));
    QCOMPARE(fields.at(5), QString::fromStdString(h->store()->getValueDecimalRepr(h->store()->indexOf("TrqInjHFrs"))));
}

// At most one of the two positions is editable: mode 1 frees the clamping one, mode 2 the
// injection one, and other values neither.
void TestFormTabInjector::interlockPositions_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("enableClamping");
    QTest::addColumn<bool>("injectionAdvance");
    QTest::newRow("not enabled") << 0 << false << false;
    QTest::newRow("injection position enables clamping") << 1 << true << false;
    QTest::newRow("mould position advances injection") << 2 << false << true;
    QTest::newRow("unknown mode") << 3 << false << false;
}

void TestFormTabInjector::interlockPositions()
{
    QFETCH(int, mode);
    QFETCH(bool, enableClamping);
    QFETCH(bool, injectionAdvance);
    build();
    auto* enClp = w("mivoEdInjEnClp");
    auto* advance = w("mivoEdInjAdvance");
    QVERIFY(!enClp->isEnabled() && !advance->isEnabled());
    // From another mode first, so that the value really changes.
    const int first = mode == 1 ? 2 : 1;
    setController("SModInj_Cl", first);
    QTRY_VERIFY(first == 1 ? enClp->isEnabled() : advance->isEnabled());
    setController("SModInj_Cl", mode);
    QTRY_VERIFY(enClp->isEnabled() == enableClamping && advance->isEnabled() == injectionAdvance);
}

void TestFormTabInjector::interlockPositionsAtShow()
{
    setController("SModInj_Cl", 2);
    build();
    QVERIFY(w("mivoEdInjAdvance")->isEnabled());
    QVERIFY(!w("mivoEdInjEnClp")->isEnabled());
    // At a show the page goes by the combo's current entry.
    page->hide();
    // The page was built with mode 2, so choosing entry 1 while it is hidden must swap the two
    // enabled fields at the next show.
    w<ComboBox>("mivoCbModeInjClp")->setCurrentIndex(1);
    page->show();
    QVERIFY(w("mivoEdInjEnClp")->isEnabled());
    QVERIFY(!w("mivoEdInjAdvance")->isEnabled());
}

void TestFormTabInjector::holdingGroupStaysHidden_data()
{
    // The test also steps to mode + 1, so the three rows together cover the modes 0, 1, 4, 5 and
    // 6.
    QTest::addColumn<int>("mode");
    QTest::newRow("0") << 0;
    QTest::newRow("4") << 4;
    QTest::newRow("5") << 5;
}

void TestFormTabInjector::holdingGroupStaysHidden()
{
    QFETCH(int, mode);
    setController("SModHlInj", mode);
    page = new formTabInjector;
    h->adopt(page, false);
    const char* const group[] = {"label2_16", "label2_21", "mivoUnitLabel_20", "mivoEdHoldPrs", "label2_22",
                                 "mivoUnitLabel_19", "mivoEdHoldTime", "label2_23", "mivoUnitLabel_18",
                                 "mivoEdHoldPos", "label2_24", "mivoUnitLabel_21", "mivoEdHoldPos_2"};
    for (const char* n : group)
        QVERIFY2(!w(n)->isHidden(), n); // as the form builds them
    endOfLoading();
    for (const char* n : group)
        QVERIFY2(w(n)->isHidden(), n);
    QVERIFY(!w("mivoLbHoldingMode")->isHidden());
    setController("SModHlInj", mode + 1);
    for (const char* n : group)
        QVERIFY2(w(n)->isHidden(), n);
    // The hidden fields keep their variables.
    QCOMPARE(w<EditInteger>("mivoEdHoldPrs")->variableName(), QStringLiteral("TrqEnInjH"));
    // The copy to the first holding pressure must also work with the entry field hidden, so hiding
    // the group must not cut the link between the two variables.
    QVERIFY(WriteGate::set(*h->store(), "TrqEnInjH", 812, WriteGate::Origin::Operator));
    QTRY_COMPARE(h->store()->getValueAsInt("TrqInjHFrs"), 812);
}

void TestFormTabInjector::valveGateStartAtShow_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("injection position") << 0;
    QTest::newRow("clamp position") << 1;
    QTest::newRow("any other mode") << 2;
}

// Mode 0 shows the injection fields; 1 and other values show the clamp fields. In mode 2,
// injection is false, so the injection group must be hidden and the clamp group not.
void TestFormTabInjector::valveGateStartAtShow()
{
    QFETCH(int, mode);
    setController("MSVGatInjCl", mode);
    page = new formTabInjector;
    h->adopt(page, false);
    // One widget of each pair is enough to show that the form hides neither side itself; the
    // hiding must come from the page during endOfLoading().
    for (const char* n : {"mivoLabelInj1", "mivoLabelCl1", "mivoEditIntegerInj2", "mivoEditIntegerCl2"})
        QVERIFY2(!w(n)->isHidden(), n); // the pairs stand one over the other as the form builds them
    endOfLoading();
    const bool injection = mode == 0;
    for (const char* n : {"mivoLabelInj1", "mivoLabelInj2", "mivoEditIntegerInj1", "mivoEditIntegerInj2"})
        QVERIFY2(w(n)->isHidden() != injection, n);
    for (const char* n : {"mivoLabelCl1", "mivoLabelCl2", "mivoEditIntegerCl1", "mivoEditIntegerCl2"})
        QVERIFY2(w(n)->isHidden() == injection, n);
}

void TestFormTabInjector::valveGateModeChosenOnEitherTab()
{
    // Two different values, so that the text also proves which variable a field shows. Both have
    // two decimals: 3000 reads 30.00 and 1250 reads 12.50.
    setController("PosInjVGat", 3000);
    setController("PosCl_VGat", 1250);
    build();
    page->setCurrentIndex(3);
    auto* mode2 = w<ComboBox>("mivoCbModeVGate2");
    PageHarness::choose(mode2, 1);
    QTRY_COMPARE(h->controllerInt("MSVGatInjCl"), 1);
    // The first tab switches too, and its combo follows the shared variable.
    QTRY_COMPARE(w<ComboBox>("mivoCbModeVGate1")->currentIndex(), 1);
    // Tab index 3 is current here, so isVisible() would be false for the fields of the first valve
    // gate tab in either case. isHidden() still tells which of them the page has switched off.
    QVERIFY(w("mivoEditIntegerInj1")->isHidden());
    QVERIFY(!w("mivoEditIntegerCl1")->isHidden());
    QVERIFY(w("mivoLabelInj1")->isHidden());
    QVERIFY(!w("mivoLabelCl1")->isHidden());
    QCOMPARE(w<EditInteger>("mivoEditIntegerCl1")->text(), QStringLiteral("12.50"));
    QCOMPARE(w<EditInteger>("mivoEditIntegerCl2")->text(), QStringLiteral("12.50"));

    page->setCurrentIndex(2);
    PageHarness::choose(w<ComboBox>("mivoCbModeVGate1"), 0);
    QTRY_COMPARE(h->controllerInt("MSVGatInjCl"), 0);
    QTRY_COMPARE(mode2->currentIndex(), 0);
    QVERIFY(!w("mivoEditIntegerInj2")->isHidden());
    QVERIFY(w("mivoEditIntegerCl2")->isHidden());
    QCOMPARE(w<EditInteger>("mivoEditIntegerInj2")->text(), QStringLiteral("30.00"));
}

void TestFormTabInjector::injectionCoreStaysDisabled()
{
    // Set in the store before the page exists. The box must show this value although it is
    // disabled, so being disabled does not stop the display.
    QVERIFY(h->store()->setValue("TEMPVALUEBOOL", true));
    build(false);
    auto* core = w<CheckBox>("mivoCheckBox_5");
    QVERIFY(!core->isEnabled());
    QVERIFY(core->isChecked());
    page->show();
    QVERIFY(!core->isEnabled());
    // Enabling the box by force and showing the page again proves that the show itself disables
    // it, not just the form's starting state.
    core->setEnabled(true);
    page->hide();
    page->show();
    QVERIFY(!core->isEnabled());
    // Its neighbours are editable; the minimum cushion, the purge speed and the filling loop
    // are not.
    QVERIFY(w("CushMax")->isEnabled());
    QVERIFY(w("CushMax_2")->isEnabled());
    QVERIFY(w("mivoCheckBox_6")->isEnabled());
    QVERIFY(!w("CushMin")->isEnabled());
    QVERIFY(!w("CushMin_2")->isEnabled());
    QVERIFY(!w("fillingModeSelection")->isEnabled());
}

// Parentheses belong to the expected text and differ from label to label. The rows marked "no
// variable" check that a label without a variable still shows its unit.
void TestFormTabInjector::unitTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::newRow("holding time, no variable") << "mivoUnitLabel_19" << "(ms)";
    QTest::newRow("cooling time, no variable") << "mivoUnitLabel_22" << "(sec)";
    QTest::newRow("pre-opening, no variable") << "mivoUnitLabel_28" << "(sec)";
    QTest::newRow("purge delay, no variable") << "mivoUnitLabel_24" << "(sec)";
    QTest::newRow("valve gate 1 run time") << "mivoUnitLabel_30" << "(sec)";
    QTest::newRow("valve gate 2 time out") << "mivoUnitLabel_38" << "(sec)";
    QTest::newRow("interlock position") << "mivoUnitLabel_16" << "(mm)";
    QTest::newRow("cushion") << "mivoUnitLabel_3" << "(mm)";
    QTest::newRow("purge speed row") << "mivoUnitLabel_27" << "(mm/s)";
    QTest::newRow("purge pressure row") << "mivoUnitLabel_26" << "(MPa)";
    QTest::newRow("manual purge pressure, no parentheses") << "mivoUnitLabel_8" << "MPa";
    QTest::newRow("motor position") << "mivoUnitLabel_34" << "mm";
    QTest::newRow("motor pressure") << "mivoUnitLabel_40" << "MPa";
    QTest::newRow("motor temperature") << "mivoUnitLabel_42" << "(°C)";
    QTest::newRow("nominal torque, no variable") << "mivoUnitLabel_45" << "(Nm)";
}

void TestFormTabInjector::unitTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    build();
    auto* label = page->findChild<UnitLabel*>(name);
    QVERIFY(label);
    QCOMPARE(label->text(), text);
}

// The numbers in the object names do not follow the gate numbers: gate 7 has lamp 15 and gate 12
// has lamp 13. A new row has to be taken from the form and cannot be counted on.
void TestFormTabInjector::gateRows_data()
{
    QTest::addColumn<int>("gate");
    QTest::addColumn<QString>("lamp");
    QTest::addColumn<QString>("enable");
    QTest::addColumn<QString>("timeOut");
    QTest::addColumn<QString>("key");
    QTest::newRow("1") << 1 << "mivoLED2_7" << "mivoCheckBox_8" << "mivoLabel_170" << "mivoPushButton_5";
    QTest::newRow("2") << 2 << "mivoLED2_8" << "mivoCheckBox_9" << "mivoLabel_168" << "mivoPushButton_13";
    QTest::newRow("3") << 3 << "mivoLED2_9" << "mivoCheckBox_10" << "mivoLabel_163" << "mivoPushButton_7";
    QTest::newRow("4") << 4 << "mivoLED2_10" << "mivoCheckBox_11" << "mivoLabel_166" << "mivoPushButton_9";
    QTest::newRow("5") << 5 << "mivoLED2_11" << "mivoCheckBox_12" << "mivoLabel_167" << "mivoPushButton_11";
    QTest::newRow("6") << 6 << "mivoLED2_12" << "mivoCheckBox_13" << "mivoLabel_169" << "mivoPushButton_15";
    QTest::newRow("7") << 7 << "mivoLED2_15" << "mivoCheckBox_14" << "mivoLabel_162" << "mivoPushButton_4";
    QTest::newRow("8") << 8 << "mivoLED2_14" << "mivoCheckBox_17" << "mivoLabel_164" << "mivoPushButton_6";
    QTest::newRow("9") << 9 << "mivoLED2_17" << "mivoCheckBox_19" << "mivoLabel_165" << "mivoPushButton_8";
    QTest::newRow("10") << 10 << "mivoLED2_16" << "mivoCheckBox_16" << "mivoLabel_172" << "mivoPushButton_10";
    QTest::newRow("11") << 11 << "mivoLED2_18" << "mivoCheckBox_15" << "mivoLabel_173" << "mivoPushButton_12";
    QTest::newRow("12") << 12 << "mivoLED2_13" << "mivoCheckBox_18" << "mivoLabel_171" << "mivoPushButton_14";
}

void TestFormTabInjector::gateRows()
{
    QFETCH(int, gate);
    QFETCH(QString, lamp);
    QFETCH(QString, enable);
    QFETCH(QString, timeOut);
    QFETCH(QString, key);
    build();
    // Gates 1 to 6 are on tab index 2, gates 7 to 12 on index 3. The tab must be current before
    // the check box and the key are operated.
    page->setCurrentIndex(gate <= 6 ? 2 : 3);
    const std::string n = std::to_string(gate);
    auto* led = page->findChild<LED*>(lamp);
    QCOMPARE(led->currentPicture(), QStringLiteral("./image/led_circle_black.svg"));
    QVERIFY(h->setControllerBool("ODOpVGat" + n, true));
    QTRY_COMPARE(led->currentPicture(), QStringLiteral("./image/led_circle_lime.svg"));

    auto* check = page->findChild<CheckBox*>(enable);
    QCOMPARE(check->text(), QStringLiteral("Zone %1").arg(gate));
    PageHarness::click(check);
    QTRY_VERIFY(h->controllerInt("MSEnbVGat" + n) != 0);

    // Each gate gets its own value, so a label bound to another gate's variable would be noticed.
    // Gate 3 gets 307 and reads 3.07; gate 12 gets 1207 and reads 12.07.
    QVERIFY(h->setControllerInt("ETOVGat" + n, 100 * gate + 7));
    QTRY_COMPARE(page->findChild<Label*>(timeOut)->text(), QString::number(gate) + QStringLiteral(".07"));

    // The manual key opens the gate while it is held.
    auto* button = page->findChild<PushButton*>(key);
    QVERIFY(button->text().isEmpty());
    QVERIFY(!button->icon().isNull());
    // Press and release are separate steps, because the command must be 1 in between and go back
    // to 0 on release. A plain click could not show the held state.
    PageHarness::pressOnScreen(button);
    QTRY_COMPARE(h->controllerInt("HMI_MCmdOpVGat" + n), 1);
    PageHarness::releaseOnScreen(button);
    QTRY_COMPARE(h->controllerInt("HMI_MCmdOpVGat" + n), 0);
}

void TestFormTabInjector::purgeSwitchesLeaveFieldsEditable()
{
    // All three switches start on, so that the click in the loop turns each of them off and the
    // fields are checked in that state.
    QVERIFY(h->setControllerBool("MSEnbAutPrg", true));
    QVERIFY(h->setControllerBool("MSHldPrsPrg", true));
    QVERIFY(h->setControllerBool("MSSbkAftPrg", true));
    build();
    // isVisible() is true only on the current tab, so the purge tab has to be selected before the
    // fields are checked.
    page->setCurrentIndex(1);
    for (const char* n : {"enableAutoPurge", "mivoCheckBox_20", "mivoCheckBox_21"}) {
        auto* box = w<CheckBox>(n);
        QTRY_VERIFY2(box->isChecked(), n);
        PageHarness::click(box);
        QTRY_VERIFY2(!box->isChecked(), n);
    }
    QTRY_COMPARE(h->controllerInt("MSHldPrsPrg"), 0);
    const auto edits = page->widget(1)->findChildren<EditInteger*>();
    // The exact number keeps the loop below from passing on an empty or shortened list. It has to
    // be adapted when a field is added to or removed from this tab.
    QCOMPARE(edits.size(), 15);
    for (auto* e : edits) {
        QVERIFY2(e->isEnabled(), qPrintable(e->objectName()));
        QVERIFY2(e->isVisible(), qPrintable(e->objectName()));
    }
    // One position field serves the holding and the injection column.
    QCOMPARE(w<EditInteger>("mivoEditInteger_8")->variableName(), QStringLiteral("PosInjHPrg"));
}

void TestFormTabInjector::pictures()
{
    setController("AlrDrInj", 0x20);
    setController("SModInj_Cl", 1);
    // Gate 2 is on the first valve gate tab and gate 9 on the second, so each of these two
    // pictures has a lamp switched on.
    QVERIFY(h->setControllerBool("ODOpVGat2", true));
    QVERIFY(h->setControllerBool("ODOpVGat9", true));
    setController("MSVGatInjCl", 1);
    build();
    // After a show, the first refresh comes a second later. Making the tick by hand while the
    // timer is stopped puts A05 for 0x20 into the picture instead of the form's text.
    page->hide();
    tick();
    page->show();
    // One name for each tab, in tab order. The loop runs to count(), so an added tab needs an
    // entry here, or at(i) goes out of range.
    const QStringList names = {QStringLiteral("Option"), QStringLiteral("AutoPurge"), QStringLiteral("ValveGate1"),
                               QStringLiteral("ValveGate2"), QStringLiteral("MotorInfos")};
    for (int i = 0; i < page->count(); ++i) {
        page->setCurrentIndex(i);
        QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formTabInjector_") + names.at(i)).isEmpty());
    }
}

// The class with Q_OBJECT is defined in this source file, so its generated moc code has to be
// included here, after the class.
QTEST_MAIN(TestFormTabInjector)
#include "tst_formtabinjector.moc"
