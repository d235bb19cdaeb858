// The staged start-up of the main window, tick by tick: one page per loading tick with the
// overlay's progress and load line, the final tick that fills the three page stacks, opens
// the mould section and switches to the 100 ms refresh and 5 s housekeeping timers.
// Pictures of the loading overlay and of the opened panel go to screens/.
#include "formgeneral.h"
#include "recordingprocesslauncher.h"
#include "shellfixture.h"

#include "formuserlogin.h"
#include "myqlineedit.h"
#include "pageharness.h"
#include "mainwindowpages.h"
#include "profilegraphlink.h"
#include "tinputvalue.h"
#include "toastwidget.h"

#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

using namespace PanelState;
using PressconTest::PageHarness;

namespace {

QStackedWidget* stk(QWidget* w, const char* name) { return w->findChild<QStackedWidget*>(name); }

// Expected object names of the top stack, where a name's position is its page index. Names may
// repeat: formKevraExp stands at 8, 32 to 35 and 41, and driveExplorersAndCorePulls() tells those
// six pages apart by pointer and drive number. Inserting a page shifts the indexes used there.
const QStringList kTop = {
    "MoldClosingProfile", "injectorProfile", "DosingProfile", "EjectorProfile", "Thermoreg",
    "formTabDiagInOut", "formProcessTimer", "formHome", "formKevraExp", "formCorePull",
    "formCorePull", "formPieceHistory", "formUserGraphics", "formMoldHeating", "formFunctionSet",
    "formEnergy", "Recipes", "formProdCounter", "formMonitoring", "FormAlarms",
    "formControllerSetting", "formCRMonitor", "formSetupDAC", "formTabRamps", "formEngSetting",
    "formEMonitor", "formEngSensor", "formProcessData", "SetupThermo", "formModHistory",
    "formUserSetting", "formSwVersion", "formKevraExp", "formKevraExp", "formKevraExp",
    "formKevraExp", "engineerAllDelayTimer", "formToggleSetting", "formAllTimer", "formAllFunction",
    "engineerSettingMain", "formKevraExp", "TFormMHAsso"};

// Same layout for the middle stack: position is page index, and formEmpty fills indexes 2, 3, 5
// and 6.
const QStringList kMiddle = {
    "PageGraph", "formThermoSet", "formEmpty", "formEmpty", "formCtrlsPassword", "formEmpty",
    "formEmpty", "formCorePull", "formCorePull", "formMoldAnimation", "formEjectAnimation",
    "formInjAnimation", "formDosingAnimation", "formMoldHeatSet", "formTimers", "formBadProduct",
    "formMonitoringTimer", "formCheckCR", "engineerMachineInfo", "TFormGraphIni"};

// Same for the bottom stack. Index 4 must stay a formEmpty page, because page() takes it as the
// parent of the fields and lists the focus cases create.
const QStringList kBottom = {
    "formTabClamp", "formTabInjector", "formTabDosing", "formTabEjector", "formEmpty",
    "formCRInOut", "formCtrlSOptions", "formEmpty", "formTabMaintenance", "formTabWeekly",
    "formTabAirUnscrew", "formCfgHwDrv", "formStopMachine", "formAlarmSettings", "formTabWidget",
    "engineerEjectorSetup", "engineerClampSetup", "engineerDosingSetup", "engineerInjectionSetup",
    "formTabProducounter", "formGage", "engineerInjUnitSetup", "formSetupADC"};

// The object name each creation step announces on the overlay (step 34, the keypad, keeps
// the line of step 33).
const QStringList kAnnounced = {
    "FormAlarms", "MoldClosingProfile", "formUserGraphics", "formTabEjector", "SetupThermo",
    "Thermoreg", "formThermoSet", "formMoldHeating", "formMoldHeatSet", "Recipes",
    "injectorProfile", "DosingProfile", "EjectorProfile", "formSetupADC", "formSetupDAC",
    "formTabMaintenance", "formKevraExp", "formKevraExp", "formKevraExp", "formKevraExp",
    "formKevraExp", "formKevraExp", "formTabWidget", "formTabWeekly", "formCorePull",
    "formTabAirUnscrew", "formTimers", "formTabClamp", "formTabInjector", "formTabDosing",
    "formProcessData", "formPieceHistory", "formMoldAnimation", "formMoldAnimation",
    "dialogMaintenance", "formEjectAnimation", "formInjAnimation", "formDosingAnimation",
    "formFunctionSet", "formEnergy", "formProdCounter", "formBadProduct", "formStopMachine",
    "formMonitoring", "formMonitoringTimer", "formProcessTimer", "formAlarmSettings",
    "formTabDiagInOut", "formControllerSetting", "formCtrlsPassword", "formCtrlSOptions",
    "formCRMonitor", "formCheckCR", "formCRInOut", "formTabRamps", "formEngSetting", "formEMonitor",
    "formEngSensor", "formModHistory", "formUserSetting", "formSwVersion", "engineerClampSetup",
    "engineerDosingSetup", "engineerEjectorSetup", "engineerInjectionSetup", "formTabProducounter",
    "engineerAllDelayTimer", "formAllTimer", "formAllFunction", "formToggleSetting", "formGage",
    "engineerSettingMain", "engineerMachineInfo", "formCfgHwDrv", "FormAlarmDialog", "toastwidget",
    "formHome", "engineerInjUnitSetup", "TFormGraphIni", "TFormMHAsso"};

// Variables added to the database for the focus cases, one per combination of limits. With dec=1
// the store holds ten times the shown value: the default 120 of TestFocusMax is 1200 in the store.
// TestFocusLimited takes its maximum from TestFocusMax, so changing one moves the limit of the
// other.
const char* const kFocusVariables = R"(
var TestFocusSpeed int dec=1 min=0 max=250 default=12.5 descr="Focus speed"
var TestFocusMax int dec=1 default=120 descr="Focus limit"
var TestFocusLimited int dec=1 min=0 maxref=TestFocusMax default=3 descr="Focus limited"
var TestFocusFloor int dec=1 min=-5.0 default=2.5 descr="Focus floor"
var TestFocusCeiling int dec=1 max=99.9 default=2.5 descr="Focus ceiling"
var TestFocusOne int default=0 choices="Only" descr="Focus one choice"
)";

// Returns whether the picture was written, so callers wrap it in QVERIFY. A folder that can't be
// created isn't reported by itself; it shows as a failed save.
bool savePicture(QWidget* w, const QString& name)
{
    QDir().mkpath(QStringLiteral(PRESSCON_SCREENS_DIR));
    return w->grab().save(QStringLiteral(PRESSCON_SCREENS_DIR "/") + name + QStringLiteral(".png"));
}

} // namespace

// The cases share one window, loaded once in initTestCase(), and QtTest runs them in the order of
// declaration. Those that check the state left by start-up come first; the focus cases after them
// switch the bottom stack, hide the overlay and change the access level. A new case that uses
// newField() therefore belongs after mouldSectionOpened().
class TestStagedStartup : public QObject {
    Q_OBJECT

    formGeneral* w = nullptr;
    QStringList bootLines;   // labelBoot after each loading tick
    QList<int> progress;     // progressBar after each loading tick
    // Calls of showTime() made until pagesLoaded, the final tick included.
    int loadingTicks = 0;

private slots:
    // Builds the surroundings first, then the window, then drives the whole loading by hand while
    // recording what the overlay shows. If a check fails here, QtTest runs none of the cases but
    // still calls cleanupTestCase().
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        m_harness.reset(new PageHarness(ShellTest::dbFixture(kFocusVariables), PageHarness::WithController));
        QVERIFY2(m_harness->isReady(), qPrintable(m_harness->error()));
        m_boxes.reset(new ShellTest::BoxRecorder);
        m_launcher.reset(new RecordingProcessLauncher);
        // The folder and the language are set before the window is constructed, since it starts
        // from them.
        applicationDir = m_harness->dir();
        currentLanguage = 0;

        // Has no parent, so cleanupTestCase() must delete it.
        w = new formGeneral;
        w->keyboardConnectionName = QStringLiteral("no-keyboard-bus");
        // The ticks are driven by hand: one call of showTime() per loading tick.
        w->refreshTimer->stop();
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w));
        // The bar ends at 74 although there are 80 creation steps, so it is full before loading is
        // over; progressAndLoadLine() relies on this.
        QCOMPARE(w->loginOverlay->progressBar->maximum(), 74);
        QCOMPARE(w->loginOverlay->progressBar->value(), 0);
        QCOMPARE(w->loginOverlay->progressBar->format(), QString("%v/74 page loaded"));

        // The bound of 200 ends the loop if pagesLoaded is never set; the tick count of 81 checked
        // later then fails instead of the test hanging.
        while (!w->pagesLoaded && loadingTicks < 200) {
            w->showTime();
            ++loadingTicks;
            // Read after the tick, so entry i belongs to tick i + 1.
            bootLines << w->loginOverlay->labelBoot->text();
            progress << w->loginOverlay->progressBar->value();
            // A picture from the middle of loading: at tick 40 the bar stands at 40 of 74 and the
            // line names formEnergy. Pending events are handled first so that the window is up to
            // date when it is grabbed.
            if (loadingTicks == 40) {
                QCoreApplication::processEvents();
                QVERIFY(savePicture(w, QStringLiteral("staged_loading")));
            }
        }
    }

    void cleanupTestCase()
    {
        // The window goes first, while the launcher, the box recorder and the harness it was built
        // on still exist. Deleting a null pointer is harmless if initTestCase() stopped early.
        delete w;
        w = nullptr;
        m_launcher.reset();
        m_boxes.reset();
        m_harness.reset();
    }

    void eightyStepsAndTheFinalTick()
    {
        // 80 creation ticks plus the final one. A loop ended by its bound would give 200.
        QCOMPARE(loadingTicks, 81);
        QVERIFY(w->pagesLoaded);
    }

    void progressAndLoadLine()
    {
        // Checked before the loops index the lists; bootLines grows in the same pass and has the
        // same length.
        QCOMPARE(progress.size(), 81);
        // The value follows the tick up to the maximum and then stays: i = 0 gives 1, i = 73 gives
        // 74, and i = 80 still gives 74.
        for (int i = 0; i < 81; ++i)
            QCOMPARE(progress[i], qMin(i + 1, 74));
        // Stops at 80 because the final tick creates no page and has no entry in kAnnounced.
        for (int i = 0; i < 80; ++i) {
            const QString expected = "Please wait! The application is loading all data...... Page "
                + kAnnounced[i] + " loaded!";
            QVERIFY2(bootLines[i] == expected, qPrintable(QString("tick %1: %2").arg(i + 1).arg(bootLines[i])));
        }
        // isHidden() tells whether the widget itself was hidden, whatever the state of its
        // parents.
        QVERIFY(w->loginOverlay->progressBar->isHidden());
        QVERIFY(w->loginOverlay->labelBoot->isHidden());
    }

    void stacksInTheirOrder_data()
    {
        QTest::addColumn<QString>("stack");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("top") << "stkwTop" << kTop;
        QTest::newRow("middle") << "stkwMiddle" << kMiddle;
        QTest::newRow("bottom") << "stkwBottom" << kBottom;
    }

    void stacksInTheirOrder()
    {
        QFETCH(QString, stack);
        QFETCH(QStringList, names);
        QStackedWidget* s = stk(w, qPrintable(stack));
        QVERIFY(s);
        // The count comes first because widget(i) returns null past the end, and the loop
        // dereferences it.
        QCOMPARE(s->count(), names.size());
        for (int i = 0; i < names.size(); ++i)
            QVERIFY2(s->widget(i)->objectName() == names[i],
                     qPrintable(QString("%1[%2] is %3").arg(stack).arg(i).arg(s->widget(i)->objectName())));
    }

    void driveExplorersAndCorePulls()
    {
        QStackedWidget* top = stk(w, "stkwTop");
        // Positions in the top stack and the drive expected at each. The drive number isn't always
        // the array index: driveExplorers[5] is page 41 and shows drive 10.
        const int index[6] = {8, 32, 33, 34, 35, 41};
        const int drive[6] = {0, 1, 2, 3, 4, 10};
        for (int k = 0; k < 6; ++k) {
            // Compares pointers, since the six pages share one object name and
            // stacksInTheirOrder() would not notice two of them swapped. The cast gives QCOMPARE
            // two operands of the same type.
            QCOMPARE(static_cast<QWidget*>(driveExplorers[k]), top->widget(index[k]));
            QCOMPARE(driveExplorers[k]->drive(), drive[k]);
        }
        // Outside the stacks: keypad, job report, alarm list and toast; keypad closed, accepted.
        QVERIFY(w->keypad->isHidden());
        // A QDialog starts with the result Rejected, so this value shows that the keypad was
        // closed as accepted during start-up.
        QCOMPARE(w->keypad->result(), int(QDialog::Accepted));
        QVERIFY(w->jobReportDialog->isHidden());
        QVERIFY(w->alarmDialog->isHidden());
        QVERIFY(w->toast->isHidden());
        QCOMPARE(w->keypad->parentWidget(), static_cast<QWidget*>(w));
    }

    void mouldSectionOpened()
    {
        // Holds only until newField() moves the bottom stack to index 4.
        QCOMPARE(stk(w, "stkwTop")->currentIndex(), 0);
        QCOMPARE(stk(w, "stkwMiddle")->currentIndex(), 0);
        QCOMPARE(stk(w, "stkwBottom")->currentIndex(), 0);
        QCOMPARE(w->pageTitle->text(), QString("Mold Profiles"));
        QCOMPARE(w->sectionKey(), QString("mold"));
        QCOMPARE(w->graphPage->mode, 1);
        QCOMPARE(w->historyIndex, -1);
        QVERIFY(w->loginOverlay->userField->isEnabled());
        QVERIFY(w->loginOverlay->passwordField->isEnabled());
        QCoreApplication::processEvents();
        QVERIFY(savePicture(w, QStringLiteral("staged_loaded")));
        // The mould section behind the overlay.
        w->loginOverlay->hide();
        QCoreApplication::processEvents();
        QVERIFY(savePicture(w, QStringLiteral("staged_mould_section")));
        // Puts the overlay back as start-up left it; focusAndTick() hides it for itself.
        w->loginOverlay->show();
    }

    void timersRunning()
    {
        // initTestCase() stopped this timer, so finding it active shows that the final loading
        // tick started it again. From then on ticks also come by themselves whenever the event
        // loop runs.
        QVERIFY(w->refreshTimer->isActive());
        QCOMPARE(w->refreshTimer->interval(), 100);
        QVERIFY(w->housekeepingTimer->isActive());
        QCOMPARE(w->housekeepingTimer->interval(), 5000);
    }

    void refreshTickCountHeldAtFifty()
    {
        // 60 calls exceed the cap of 50 even from a count of 0, so the result doesn't depend on
        // the ticks that ran before.
        for (int i = 0; i < 60; ++i)
            w->showTime();
        QCOMPARE(refreshTickCount, 50);
    }

    // ---- focus tracking ------------------------------------------------------------

    // The keypad and the strip show the limits in force, and only those: a variable without
    // a maximum (or a minimum) shows none, while the keypad still ends what may be keyed in
    // at the largest value of the variable's kind (and at 0 below).
    void focusFillsTheKeypad_data()
    {
        QTest::addColumn<QString>("variable");
        QTest::addColumn<float>("minimum");
        QTest::addColumn<float>("maximum");
        QTest::addColumn<QString>("minShown"); // "" for none
        QTest::addColumn<QString>("maxShown");
        QTest::addColumn<QString>("range");
        // The keypad labels and the strip format differently: "min=0.0" on the keypad, "min= 0.0"
        // with a space in the strip.
        QTest::newRow("fixed limits, one decimal")
            << "TestFocusSpeed" << 0.0f << 250.0f << "min=0.0" << "max=250.0" << "min= 0.0 max= 250.0";
        // The maximum is the value of TestFocusMax, stored as 1200 and shown as 120.0. Cases that
        // change that variable must put it back.
        QTest::newRow("maximum from a variable")
            << "TestFocusLimited" << 0.0f << 120.0f << "min=0.0" << "max=120.0" << "min= 0.0 max= 120.0";
        // With no maximum declared the keypad ends at the largest int with one decimal, 2147483647
        // / 10. Floats of this size are 16 apart, so 214748364.7f and the 214748364.8f of the last
        // row are the same number, 214748368.
        QTest::newRow("lower limit only") << "TestFocusFloor" << -5.0f << 214748364.7f << "min=-5.0" << ""
                                          << "min= -5.0";
        // The keypad's minimum is 0 here though no limit is declared, so its label and the strip
        // leave the minimum out.
        QTest::newRow("upper limit only") << "TestFocusCeiling" << 0.0f << 99.9f << "" << "max=99.9" << "max= 99.9";
        QTest::newRow("no limit declared") << "TestFocusMax" << 0.0f << 214748364.8f << "" << "" << "";
    }

    void focusFillsTheKeypad()
    {
        QFETCH(QString, variable);
        QFETCH(float, minimum);
        QFETCH(float, maximum);
        QFETCH(QString, minShown);
        QFETCH(QString, maxShown);
        QFETCH(QString, range);
        // No case sets the level back, so the later ones run at level 3 too.
        currentAccessLevel = 3;
        auto* edit = newField(variable);
        focusAndTick(edit);

        // showTime() has already returned, so the keypad is open without blocking the refresh
        // tick.
        QVERIFY(w->keypad->isVisible());
        QCOMPARE(w->keypad->minimum, minimum);
        QCOMPARE(w->keypad->maximum, maximum);
        QCOMPARE(w->keypad->currentValue, edit->text().toFloat());
        // A hidden label may still hold text from an earlier field, so a label that isn't visible
        // counts as empty.
        QCOMPARE(w->keypad->labelMin->isVisible() ? w->keypad->labelMin->text() : QString(), minShown);
        QCOMPARE(w->keypad->labelMax->isVisible() ? w->keypad->labelMax->text() : QString(), maxShown);
        QCOMPARE(w->keypad->labelAct->text(), edit->text());
        QCOMPARE(w->keypad->mivoEditOldVal->variableName(), variable);
        QCOMPARE(w->findChild<QLabel*>("labelMinMax")->text(), range);
        const int index = w->dataStore->indexOf(variable.toStdString());
        const QString descr = w->dataStore->getDescription(variable.toStdString()).description.c_str();
        // The title ends in twice the variable's index in the store, so index 10 would read
        // CIM=20. The index is looked up because it depends on what the database holds.
        QCOMPARE(w->keypad->labelTitolo->text(),
                 variable + " " + descr + " CIM=" + QString::number(index * 2));
        QCoreApplication::processEvents();
        QVERIFY(savePicture(w, "staged_focus_" + variable));
        QVERIFY(savePicture(w->keypad, "staged_keypad_" + variable));
        // Closes the keypad before its field is deleted, so the next row starts with it shut.
        w->keypad->accept();
        delete edit;
    }

    // The maximum follows its variable when the field is touched again.
    void maximumFollowsItsVariable()
    {
        auto* edit = newField("TestFocusLimited");
        // Set before the field gets the focus, so that the opening keypad must pick up the new
        // limit: 1500 in the store is 150.0 on the keypad.
        w->dataStore->setValue("TestFocusMax", 1500);
        focusAndTick(edit);
        QVERIFY(w->keypad->isVisible());
        QCOMPARE(w->keypad->maximum, 150.0f);
        w->keypad->accept();
        // Back to the default 120.0, which later cases expect in the strip.
        w->dataStore->setValue("TestFocusMax", 1200);
        delete edit;
    }

    // A variable declared without an upper limit takes what the operator keys in.
    void keypadWritesWithoutUpperLimit()
    {
        currentAccessLevel = 3;
        // The store has an access level of its own besides currentAccessLevel, and this case
        // writes through the keypad, so both are set.
        w->dataStore->accessLevel(3);
        auto* edit = newField("TestFocusMax");
        focusAndTick(edit);
        QVERIFY(w->keypad->isVisible());
        // Keys in 130. It replaces the 120.0 shown rather than being appended, and is stored as
        // 1300.
        for (const char* key : {"pb1", "pb3", "pb0", "pbEnter"}) {
            auto* button = w->keypad->findChild<QPushButton*>(key);
            // Guards the click: a missing button would be a null pointer, and a disabled one would
            // ignore the mouse. A failure names the key.
            QVERIFY2(button && button->isEnabled(), key);
            QTest::mouseClick(button, Qt::LeftButton);
        }
        QCOMPARE(w->dataStore->getValueAsInt("TestFocusMax"), 1300);
        w->dataStore->setValue("TestFocusMax", 1200);
        // Enter may already have closed the keypad.
        if (w->keypad->isVisible())
            w->keypad->accept();
        delete edit;
    }

    // After the cancel key, or for a field that takes no focus, no keypad opens.
    void noKeypadAfterCancelOrWithoutFocusPolicy()
    {
        auto* edit = newField("TestFocusSpeed");
        auto* cancel = new QPushButton("Cancel", edit->parentWidget());
        // The object name marks the button as the cancel key.
        cancel->setObjectName("pbCancel");
        cancel->show();
        cancel->setFocus();
        // One tick while the cancel button has the focus, so that the tracking sees it before the
        // field gets the focus.
        w->showTime();
        edit->setFocus();
        w->showTime();
        QVERIFY(w->keypad->isHidden());
        delete cancel;

        auto* still = newField("TestFocusLimited");
        // setFocus() from code still works with Qt::NoFocus, so the tick does see this field: its
        // range appears in the strip while the keypad stays shut.
        still->setFocusPolicy(Qt::NoFocus);
        focusAndTick(still);
        QVERIFY(w->keypad->isHidden());
        QCOMPARE(w->findChild<QLabel*>("labelMinMax")->text(), QString("min= 0.0 max= 120.0"));
        delete still;
        delete edit;
    }

    // A choice list has no range: the strip stays empty for it, also after a field showed its own.
    void comboBoxHasNoRange()
    {
        // Fills the strip first; otherwise an empty strip after the list gets the focus would not
        // show that the range was cleared.
        auto* edit = newField("TestFocusLimited");
        focusAndTick(edit);
        if (w->keypad->isVisible())
            w->keypad->accept();
        QCOMPARE(w->findChild<QLabel*>("labelMinMax")->text(), QString("min= 0.0 max= 120.0"));
        auto* combo = new Mivo::Widgets::ComboBox(page());
        combo->setVariableName(QStringLiteral("TestFocusOne"));
        combo->show();
        focusAndTick(combo);
        QCOMPARE(w->findChild<QLabel*>("labelMinMax")->text(), QString());
        QVERIFY(w->keypad->isHidden());
        delete combo;
        delete edit;
    }

    // The keyboard window is placed with gsettings one command at a time: the panel goes
    // on while one runs, and the last position asked for meanwhile follows it.
    void keyboardPlacementDoesNotHoldThePanel()
    {
        auto* text = new QLineEdit(page());
        text->show();
        auto* combo = new Mivo::Widgets::ComboBox(page());
        combo->setVariableName(QStringLiteral("TestFocusOne"));
        combo->show();
        QTest::qWait(10); // earlier placements answered
        // Drops the calls recorded so far, so the counts below start at zero.
        m_launcher->clear();
        // Set before the focus changes: the next gsettings command then counts as still running
        // until it is released.
        m_launcher->hold("gsettings");
        focusAndTick(text);
        QCOMPARE(m_launcher->callsOf("gsettings").size(), 1);
        QCOMPARE(m_launcher->callsOf("gsettings").at(0).mode, RecordingProcessLauncher::Mode::Async);
        QCOMPARE(m_launcher->callsOf("gsettings").at(0).arguments,
                 QStringList({"set", "org.onboard.window.portrait", "x", "0"}));
        // Asks for a second position, x = 768 instead of 0, while the first command is held.
        combo->setFocus();
        w->showTime();
        bool served = false;
        // A zero timer fires only if the event loop turns, which shows that the held command
        // doesn't block the panel.
        QTimer::singleShot(0, w, [&] { served = true; });
        QTRY_VERIFY(served);
        // The second position waits and is not launched beside the first.
        QCOMPARE(m_launcher->callsOf("gsettings").size(), 1);
        QVERIFY(m_launcher->release("gsettings"));
        QTRY_COMPARE(m_launcher->callsOf("gsettings").size(), 2);
        QCOMPARE(m_launcher->callsOf("gsettings").at(1).arguments,
                 QStringList({"set", "org.onboard.window.portrait", "x", "768"}));
        // Ends the second command too; the short wait then gives any surplus third one time to
        // appear before the count is checked again.
        m_launcher->releaseAll();
        QTest::qWait(20);
        QCOMPARE(m_launcher->callsOf("gsettings").size(), 2);
        delete combo;
        delete text;
    }

private:
    // The formEmpty page at index 4 of kBottom.
    QWidget* page() const { return stk(w, "stkwBottom")->widget(4); }

    // Brings the empty page to the front first, since a child of a page that isn't shown is not
    // visible and can't take the focus. The page is the parent, but each case deletes its field so
    // that none is left for the next.
    Mivo::Widgets::EditInteger* newField(const QString& variable)
    {
        stk(w, "stkwBottom")->setCurrentIndex(4);
        auto* edit = new Mivo::Widgets::EditInteger(page());
        edit->setVariableName(variable);
        // The row follows the number of children, the new field included: one child gives y = 60,
        // five give 20, six give 60 again. Values run from 20 to 180 in steps of 40.
        edit->setGeometry(20, 20 + 40 * page()->children().size() % 200, 120, 32);
        edit->show();
        return edit;
    }

    // The field gets the focus after the level label had it, one refresh tick each, with the
    // operator signed in (the overlay gone: behind it no field is the operator's).
    void focusAndTick(QWidget* field)
    {
        w->loginOverlay->hide();
        // setFocus() takes effect only in the active window.
        w->activateWindow();
        w->myClearFocus();
        // This tick sees the focus away from any field, so the next one finds a change even if the
        // same field had the focus before.
        w->showTime();
        field->setFocus();
        w->showTime();
    }

    // Declared first, so the settings are isolated before initTestCase() runs and are released
    // after the other members.
    ShellTest::IsolatedSettings m_settings;
    std::unique_ptr<PageHarness> m_harness;
    std::unique_ptr<ShellTest::BoxRecorder> m_boxes;
    std::unique_ptr<RecordingProcessLauncher> m_launcher;
};

// Supplies main() with the application object. The .moc file has to be included after it because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestStagedStartup)
#include "tst_stagedstartup.moc"
