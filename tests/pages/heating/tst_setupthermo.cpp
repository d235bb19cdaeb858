// Heater set-up page against the controller stand-in: the maximum clamp (only remote
// variables bounded by RMAXTEM, shown or hidden, never raising, compared with the
// controller's own value, each change with a history line), the zone columns of both
// heater tabs and the linearisation rows bind their own zone, the command rows of both tabs
// drive the same variables, the "set" buttons do nothing, the texts and start tab, and a
// picture of each tab as the main window shows it.
#include "setupthermo.h"

#include "keypadentry.h"
#include "listentries.h"
#include "pageharness.h"
#include "pagescroller.h"
#include "writegate.h"
#include "panelstate.h"

#include "datastore.h"
#include "plcsimserver.h"

#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/led.h>
#include <mivo/widgets/pushbutton.h>

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTabWidget>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

// Declares what the page needs from other parts of the database, then the clamp candidates, then
// appends the shipped heater set-up variables. An unreadable file gives a null string.
QString fixture()
{
    QFile f(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/dbcfg/62-heatersetup.cfg"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // With dec=1 the store holds tenths, so default=350.0 is raw 3500, and the tests compare raw
    // numbers. A range such as {0..13} declares one variable per zone. Each candidate differs in
    // one respect: its value against the maximum, being remote, or the name in its maxref.
    return QStringLiteral(R"(
connection plc host=@PLC_HOST@ port=@PLC_PORT@
var Dummy int
var RMAXTEM int dec=1 unit=°C default=400.0 min=0 max=999.9 remote=plc addr=10
var rmaxtem int dec=1 default=400.0 remote=plc addr=12
var OtherMax int dec=1 default=400.0 remote=plc addr=14
var PVTeZ{0..13} int dec=1 unit=°C access=r remote=plc addr=100
var RTSETZ{0..13} int dec=1 unit=°C min=0 maxref=RMAXTEM default=220.0 remote=plc addr=200
var RPWMZ{0..13} int dec=1 unit=% access=r remote=plc addr=300
var RSMTEZ{0..13} int default=1 remote=plc addr=400 choices="Off|Auto|Standby|Out %|Monitor"
var PVTeCJ int dec=1 unit=°C access=r remote=plc addr=500
var PVTeGC int dec=1 unit=°C access=r remote=plc addr=502
# Clamp candidates.
var HighA int dec=1 maxref=RMAXTEM default=350.0 remote=plc addr=600
var Equal int dec=1 maxref=RMAXTEM default=300.0 remote=plc addr=602
var Below int dec=1 maxref=RMAXTEM default=250.0 remote=plc addr=604
var LocalHigh int dec=1 maxref=RMAXTEM default=350.0
var OtherRef int dec=1 maxref=OtherMax default=350.0 remote=plc addr=606
var NoRef int dec=1 default=350.0 remote=plc addr=608
var CaseRef int dec=1 maxref=rmaxtem default=350.0 remote=plc addr=610
)") + QString::fromUtf8(f.readAll());
}

const char* const kCandidates[] = {"HighA", "Equal", "Below", "LocalHigh", "OtherRef", "NoRef", "CaseRef"};

} // namespace

class TestSetupThermo : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void maximumFromTheControllerClampsNothing();
    void loweringClampsOnlyBoundedRemoteVariables();
    void clampHoldsWhileHidden();
    void clampRunsOnceAfterShowsAndHides();
    void clampComparesWithTheControllersValue();
    void operatorLowersTheMaximum();
    void startsOnLinearisationTab();
    void textsAreExact_data();
    void textsAreExact();
    void cellsBindTheirZone_data();
    void cellsBindTheirZone();
    void everyVariableBoundAsPlanned();
    void commandRowsShareTheirVariables();
    void setButtonsChangeNothing();
    void legendLiesOutOfView();
    void openListsShowTheirEntriesWhole();
    void tabsLieWithinThePageArea();
    void pictures();

private:
    // Finds a descendant by name and type, so null means either that the name is missing or that
    // the widget is of another class.
    template <class T = QWidget>
    T* w(const QString& name) const
    {
        return page->findChild<T*>(name);
    }
    std::vector<int> snapshot() const;
    bool enterMaximum(int raw);

    std::unique_ptr<PageHarness> h;
    // The page is a child of this area, which stands for the main window's page area. Positions
    // are measured against it and pictures are taken of it.
    QWidget* area = nullptr;
    SetupThermo* page = nullptr;
};

// Builds a fresh database, controller and page for each test function and data row, in that order,
// so a clamp in one test leaves no lowered values for the next.
void TestSetupThermo::init()
{
    h = std::make_unique<PageHarness>(fixture(), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    QDir(h->dir()).mkpath(QStringLiteral("image"));
    // The LEDs name their pictures by the relative path ./image/, so the files are put into the
    // harness directory before the page is built. QFile::copy does not overwrite, so a file
    // already there would fail the check.
    for (const char* n : {"led_circle_black.svg", "led_circle_lime.svg"})
        QVERIFY(QFile::copy(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/image/") + QLatin1String(n),
                            h->filePath(QStringLiteral("image/")) + QLatin1String(n)));
    // As the main window shows it: a page area 696 wide and 900 high.
    area = new QWidget;
    area->resize(696, 900);
    page = new SetupThermo(area);
    page->setGeometry(0, 0, 696, 900);
    // Nothing here calls show(); the page must be visible once the harness has taken the area
    // over, which the next line checks.
    h->adopt(area);
    QVERIFY(page->isVisible());
}

void TestSetupThermo::cleanup()
{
    h.reset();
    page = nullptr;
    area = nullptr;
    // The user and access level are static and outlive the harness. Left alone, the user "anna" of
    // one test would still be logged in during the next.
    PanelState::currentUser = PanelState::noUser();
    PanelState::currentAccessLevel = 0;
}

// Takes the raw value of every variable, with the position in the vector equal to the store index.
// Tests use that to leave out RMAXTEM by its index when they compare two snapshots.
std::vector<int> TestSetupThermo::snapshot() const
{
    std::vector<int> values;
    for (unsigned i = 0; i < h->store()->getNVariables(); ++i)
        values.push_back(h->store()->getValueAsInt(int(i)));
    return values;
}

// Takes the raw value in tenths, so 3000 means 300.0 °C, and returns the gate's answer. It logs a
// user in first because the history lines carry that name.
bool TestSetupThermo::enterMaximum(int raw)
{
    // As the keypad writes the operator's entry: through the write gate.
    PanelState::currentUser = QStringLiteral("anna");
    return WriteGate::set(*h->store(), "RMAXTEM", raw, WriteGate::Origin::Operator);
}

void TestSetupThermo::maximumFromTheControllerClampsNothing()
{
    // The controller's maximum comes with the machine's own set temperatures.
    const std::vector<int> before = snapshot();
    QVERIFY(h->setControllerInt("RMAXTEM", 2000));
    QVERIFY(h->waitForStoreInt("RMAXTEM", 2000));
    // There is no event to wait for when nothing should happen, so a wrong clamp gets 200 ms to
    // show itself.
    QTest::qWait(200);
    std::vector<int> after = snapshot();
    const int maxIndex = h->store()->indexOf("RMAXTEM");
    // The maximum itself is meant to change. Its old value is put back into the second snapshot so
    // that the rest can be compared in one step.
    after[std::size_t(maxIndex)] = before[std::size_t(maxIndex)];
    QVERIFY(after == before);
    // HighA stays at 350.0 although the maximum is now 200.0: a change coming from the controller
    // does not clamp, only the operator's entry does.
    QCOMPARE(h->controllerInt("HighA"), 3500);
    QVERIFY(PageHarness::historyLines().isEmpty());
}

void TestSetupThermo::loweringClampsOnlyBoundedRemoteVariables()
{
    // Against 300.0, HighA at 350.0 is lowered, Equal is already at the limit and Below lies under
    // it. LocalHigh is not remote, OtherRef and NoRef are not bounded by RMAXTEM, and CaseRef
    // names rmaxtem, which is another variable because names are case-sensitive.
    QVERIFY(enterMaximum(3000));
    // Only the remote variable bounded by RMAXTEM and above the new maximum is lowered, in the
    // store and in the controller.
    QCOMPARE(h->store()->getValueAsInt("HighA"), 3000);
    QTRY_COMPARE(h->controllerInt("HighA"), 3000);
    QCOMPARE(h->store()->getValueAsInt("Equal"), 3000);
    QCOMPARE(h->store()->getValueAsInt("Below"), 2500);
    QCOMPARE(h->store()->getValueAsInt("LocalHigh"), 3500);
    QCOMPARE(h->store()->getValueAsInt("OtherRef"), 3500);
    QCOMPARE(h->store()->getValueAsInt("NoRef"), 3500);
    QCOMPARE(h->store()->getValueAsInt("CaseRef"), 3500);
    QCOMPARE(h->store()->getValueAsInt("RTSETZ4"), 2200);
    // This variable comes from the shipped set-up file. At 150.0 it is under both maxima used
    // here, so it keeps its value through both.
    QCOMPARE(h->store()->getValueAsInt("RTSETSTB"), 1500);

    // Lowered below the zones' set temperatures: those follow too, and the fields show it.
    QVERIFY(enterMaximum(2000));
    // The zones' set temperatures start at 220.0, which the first maximum of 300.0 allowed and
    // this one of 200.0 does not.
    QCOMPARE(h->store()->getValueAsInt("RTSETZ4"), 2000);
    QTRY_COMPARE(h->controllerInt("RTSETZ13"), 2000);
    // The raw 2000 is shown as 200.0. The field is polled, as it may follow the store a little
    // later.
    QTRY_COMPARE(w<QLineEdit>(QStringLiteral("mivoEdSetZ4"))->text(), QStringLiteral("200.0"));
    QCOMPARE(h->store()->getValueAsInt("RTSETSTB"), 1500);
    // The clamp works again on a value it has lowered before: HighA went from 350.0 to 300.0 and
    // now to 200.0.
    QCOMPARE(h->store()->getValueAsInt("HighA"), 2000);

    // Raising the maximum changes nothing.
    const std::vector<int> before = snapshot();
    // Values lowered earlier do not come back: with the maximum at 450.0, HighA stays at 200.0 and
    // not at its former 350.0.
    QVERIFY(enterMaximum(4500));
    std::vector<int> after = snapshot();
    const int maxIndex = h->store()->indexOf("RMAXTEM");
    after[std::size_t(maxIndex)] = before[std::size_t(maxIndex)];
    QVERIFY(after == before);
}

void TestSetupThermo::clampHoldsWhileHidden()
{
    // The operator enters the maximum on another page: the clamp holds all the same.
    area->hide();
    // Hiding the area hides the page with it, as when the main window shows another page. The page
    // object lives on, and the clamp depends on that.
    QVERIFY(!page->isVisible());
    QVERIFY(enterMaximum(3000));
    QCOMPARE(h->store()->getValueAsInt("HighA"), 3000);
    QTRY_COMPARE(h->controllerInt("HighA"), 3000);
    QCOMPARE(h->store()->getValueAsInt("Equal"), 3000);
    QCOMPARE(h->store()->getValueAsInt("Below"), 2500);
    // The history is read only after the outstanding writes have been answered, so that a line
    // still to come is not missed.
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    const QStringList lines = PageHarness::historyLinesOf(QStringLiteral("HighA"));
    QCOMPARE(lines.size(), 1);
    // The fields of a line are separated by tabs. The first is left out of the comparison; then
    // come the user, two name fields, and the old and new value as displayed. The mark "(derived)"
    // tells the clamp's write from the operator's own entry.
    QCOMPARE(lines.first().split('\t').mid(1), (QStringList{"anna (derived)", "HighA", "HighA", "350.0", "300.0"}));
    // The maximum's own line and the clamp's.
    QCOMPARE(PageHarness::historyLines().size(), 2);
}

void TestSetupThermo::clampRunsOnceAfterShowsAndHides()
{
    // Showing and hiding neither adds a second clamp nor takes another receiver off the field.
    auto* field = w<Mivo::Widgets::EditInteger>(QStringLiteral("mivoEdMaxTemp"));
    // This spy stands for another receiver of the field's signal. If the page dropped all
    // connections when hiding, the spy would count 0 instead of 1.
    QSignalSpy other(field, &Mivo::Widgets::EditInteger::integerVariableValueChanged);
    // Connecting on every show without taking it back would leave several connections after these
    // three rounds.
    for (int i = 0; i < 3; ++i) {
        page->hide();
        page->show();
    }
    page->hide();
    // 320.0 lies under HighA's 350.0, so exactly one clamp is due, and the page is hidden when it
    // comes.
    QVERIFY(enterMaximum(3200));
    QCOMPARE(h->store()->getValueAsInt("HighA"), 3200);
    QTRY_COMPARE(h->controllerInt("HighA"), 3200);
    QCOMPARE(other.size(), 1);
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    QCOMPARE(PageHarness::historyLinesOf(QStringLiteral("HighA")).size(), 1);
}

void TestSetupThermo::clampComparesWithTheControllersValue()
{
    // At start-up the maximum may arrive before a bounded variable's first read: the clamp
    // compares with what the controller holds, so its lower value is not overwritten.
    using ControllerSim::PlcSimServer;
    // The controller stops answering until the store is offline, so the values set below cannot
    // reach the store one by one. They are all there to be read when it serves again.
    h->controller()->setMode(PlcSimServer::Mode::Drop);
    QVERIFY(PageHarness::waitUntil([this] { return !h->store()->isOnline(); }));
    QVERIFY(h->setControllerInt("HighA", 2800));
    QVERIFY(h->setControllerInt("OtherRef", 2800));
    // The store still has 350.0 for HighA while the controller holds 280.0. A clamp that trusted
    // the store would find 350.0 above the new 300.0 and write 300.0 over the lower value.
    QVERIFY(h->setControllerInt("RMAXTEM", 3000));
    h->controller()->setMode(PlcSimServer::Mode::Serve);
    QVERIFY(h->waitForStoreInt("RMAXTEM", 3000));
    // The store must end up with the controller's 280.0; the pause after it gives a late clamp
    // write the time to show.
    QVERIFY(h->waitForStoreInt("HighA", 2800));
    QTest::qWait(200);
    QCOMPARE(h->controllerInt("HighA"), 2800);
    QCOMPARE(h->store()->getValueAsInt("HighA"), 2800);
    QVERIFY(PageHarness::historyLinesOf(QStringLiteral("HighA")).isEmpty());
}

void TestSetupThermo::operatorLowersTheMaximum()
{
    PanelState::currentUser = QStringLiteral("anna");
    // The entry goes through the page's own field and the keypad here, not straight to the write
    // gate as in enterMaximum(), so the operator gets an access level as well as a name.
    PanelState::currentAccessLevel = 3;
    PressconTest::KeypadEntry keypad(page);
    // The keypad takes the displayed unit: "210" becomes raw 2100, and the zones at 220.0 are
    // lowered to it.
    QVERIFY(keypad.enter(w<Mivo::Widgets::EditInteger>(QStringLiteral("mivoEdMaxTemp")), "210"));
    QCOMPARE(h->store()->getValueAsInt("RTSETZ7"), 2100);
    QTRY_COMPARE(h->controllerInt("RTSETZ7"), 2100);
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    const QStringList lines = PageHarness::historyLinesOf(QStringLiteral("RTSETZ7"));
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().split('\t').value(1), QStringLiteral("anna (derived)"));
    // Fields 4 and 5 of the line are the old and the new value.
    QCOMPARE(lines.first().split('\t').mid(4), (QStringList{"220.0", "210.0"}));
}

void TestSetupThermo::startsOnLinearisationTab()
{
    QVERIFY(page->tabWidget);
    // The public member and the child found by name must be the same widget, because other tests
    // here switch tabs through the member.
    QCOMPARE(page->tabWidget, w<QTabWidget>(QStringLiteral("tabWidget")));
    QCOMPARE(page->tabWidget->count(), 4);
    QCOMPARE(page->tabWidget->currentIndex(), 3);
    QCOMPARE(page->tabWidget->currentWidget()->objectName(), QStringLiteral("Temperature"));
    QCOMPARE(page->objectName(), QStringLiteral("SetupThermo"));
    QCOMPARE(page->windowTitle(), QStringLiteral("Frame"));
    // The object names fix the order of the tabs; the titles are checked by textsAreExact().
    const char* const tabs[4] = {"Parameters", "tab", "Thermocoupleparameter", "Temperature"};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(page->tabWidget->widget(i)->objectName(), QLatin1String(tabs[i]));
}

// A row with a tab number checks that tab's title. A row with -1 names an object and checks its
// text. Blanks count, including the ones padding the titles.
void TestSetupThermo::textsAreExact_data()
{
    QTest::addColumn<int>("tab");
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("text");
    QTest::newRow("tab 0") << 0 << QString() << "   Heater  N - 6    ";
    QTest::newRow("tab 1") << 1 << QString() << "    Heater  7 - 13    ";
    QTest::newRow("tab 2") << 2 << QString() << "  Thermocouple Parameter  ";
    QTest::newRow("tab 3") << 3 << QString() << "  Temperature linearization  ";
    QTest::newRow("nozzle head") << -1 << "lb0" << "Nozzle";
    QTest::newRow("zone 13 head") << -1 << "lb6_3" << "H 13";
    QTest::newRow("mode caption") << -1 << "label_10" << "Actual";
    QTest::newRow("degree sign") << -1 << "label_9" << QStringLiteral("Actual (°C)");
    QTest::newRow("two blanks") << -1 << "label_28" << "* Derivation Filter Time Constant  (TF sec.)";
    QTest::newRow("one blank") << -1 << "label_71" << "* Feed Forward Lost Compensation (%)";
    QTest::newRow("auto-tuning button") << -1 << "mivoPushButton_2" << "Start Inj. Auto-tuning";
    QTest::newRow("mould button") << -1 << "mivoPushButton_4" << "Start Mold Auto-tuning";
    QTest::newRow("two lines") << -1 << "label_18" << "Shorted sensor alarm threshold\nduring pre-heat";
    QTest::newRow("nozzle power") << -1 << "label_57" << "Set Resistor Power Rated Nozzle";
    QTest::newRow("power title") << -1 << "label_43" << "Heaters Power Parameters [Watt]";
    QTest::newRow("resin gate") << -1 << "label9_4" << "Resin Gate ";
    QTest::newRow("head") << -1 << "label_55" << "Description";
    QTest::newRow("legend") << -1 << "labelDescr" << "Description";
    QTest::newRow("legend min") << -1 << "labelMinU" << "min.Unc.";
    QTest::newRow("head min") << -1 << "label_52" << "min. Unc.";
    QTest::newRow("header band") << -1 << "labelDescr_2" << "";
    QTest::newRow("set button") << -1 << "pbSetMax2" << "set Max";
}

void TestSetupThermo::textsAreExact()
{
    QFETCH(int, tab);
    QFETCH(QString, object);
    QFETCH(QString, text);
    if (tab >= 0) {
        QCOMPARE(page->tabWidget->tabText(tab), text);
        return;
    }
    QObject* o = page->findChild<QObject*>(object);
    QVERIFY2(o, qPrintable(object));
    // Reading the text as a property lets labels and buttons go through the same check without a
    // cast.
    QCOMPARE(o->property("text").toString(), text);
}

// Each row gives an object, its variable and its parent. The numbers in the object names are no
// guide to the zone: mivoEdSetZ5_2 is zone 6 and mivoEdSetZ5_6 is zone 13.
void TestSetupThermo::cellsBindTheirZone_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("parent");
    // First heater tab: column c is zone c; column 6 cells carry column 5 names.
    QTest::newRow("nozzle mode") << "mivoComboBox_8" << "RSMTEZ0" << "Parameters";
    QTest::newRow("zone 6 mode") << "mivoComboBox_21" << "RSMTEZ6" << "Parameters";
    QTest::newRow("zone 6 actual") << "mivoLabelZ5_2" << "PVTeZ6" << "frame_13";
    QTest::newRow("zone 6 set") << "mivoEdSetZ5_2" << "RTSETZ6" << "frame_13";
    QTest::newRow("zone 3 output") << "mivoLabel_8" << "RPWMZ3" << "frame_13";
    QTest::newRow("nozzle type") << "mivoCB0" << "RTypPrbZ0" << "frame";
    QTest::newRow("nozzle TD") << "mivoEdTD0" << "RDERPZ0" << "frame";
    QTest::newRow("zone 4 delay") << "mivoEdDT4" << "RTDlyZ4" << "frame_3";
    QTest::newRow("zone 1 status") << "mivoLabel_34" << "RStsHeatATz1" << "frame_3";
    // Second heater tab: column c is zone 7 + c.
    QTest::newRow("zone 7 mode") << "mivoComboBox_29" << "RSMTEZ7" << "tab";
    QTest::newRow("zone 12 actual") << "mivoLabelZ5_5" << "PVTeZ12" << "frame_14";
    QTest::newRow("zone 13 set") << "mivoEdSetZ5_6" << "RTSETZ13" << "frame_14";
    QTest::newRow("KP by column") << "mivoEdKP1_2" << "RPROPZ8" << "frame_9";
    QTest::newRow("zone 13 type") << "mivoCB6_2" << "RTypPrbZ13" << "frame_9";
    QTest::newRow("zone 13 limit") << "mivoLTA6_3" << "RPWMLmnIZ13" << "frame_9";
    QTest::newRow("zone 13 TI") << "mivoEdTA6_3" << "RINTPZ13" << "frame_9";
    QTest::newRow("zone 13 TD") << "mivoEdTD6_3" << "RDERPZ13" << "frame_9";
    QTest::newRow("zone 13 delay") << "mivoEdDT6_3" << "RTDlyZ13" << "frame_10";
    QTest::newRow("zone 7 status") << "mivoLabel_45" << "RStsHeatATz7" << "frame_10";
    // Hidden cells of the overview frames follow zone 6 on both tabs.
    QTest::newRow("hidden limit, first tab") << "mivoLTA6_2" << "RPWMLmnIZ6" << "frame_13";
    QTest::newRow("hidden TI, second tab") << "mivoEdTA6_6" << "RINTPZ6" << "frame_14";
    // Thermocouple tab.
    QTest::newRow("maximum temperature") << "mivoEdMaxTemp" << "RMAXTEM" << "frame_2";
    QTest::newRow("zone 13 power") << "mivoEditInteger_55" << "RsPowRZ13" << "frame_11";
    QTest::newRow("nozzle power") << "mivoEditInteger_48" << "RsPowRZ0" << "frame_11";
    // Linearisation: index counts rows from the cold junction.
    QTest::newRow("nozzle row") << "real1" << "UCPVTeZ0" << "frame_4";
    // Row 0 is the cold junction, so row 9 is zone 8, while the nozzle, zone 0, is in row 1.
    QTest::newRow("zone 8 calibrated min") << "minC9" << "RMinTeZ8" << "frame_4";
    QTest::newRow("zone 9 uncalibrated") << "real6_2" << "UCPVTeZ9" << "frame_4";
    QTest::newRow("cold junction max") << "maxC0" << "RMaxTeCJ" << "frame_4";
    QTest::newRow("core-pull oil") << "realC9_5" << "PVTeCPO" << "frame_4";
    QTest::newRow("cold junction channel") << "mivoComboBox_13" << "SAINP_Te15" << "frame_4";
    QTest::newRow("nozzle channel") << "mivoComboBox_14" << "SAINP_Te0" << "frame_4";
    QTest::newRow("resin gate channel") << "mivoComboBox_25" << "SAINP_Te14" << "frame_4";
    QTest::newRow("core-pull oil channel") << "mivoComboBox_37" << "SAINP_Te16" << "frame_4";
}

void TestSetupThermo::cellsBindTheirZone()
{
    QFETCH(QString, object);
    QFETCH(QString, variable);
    QFETCH(QString, parent);
    QWidget* x = w(object);
    QVERIFY2(x, qPrintable(object));
    QCOMPARE(x->property("variableName").toString(), variable);
    // The parent is compared too, because a cell with the right variable in the wrong frame would
    // stand on the wrong tab or in the wrong block.
    QCOMPARE(x->parentWidget()->objectName(), parent);
}

void TestSetupThermo::everyVariableBoundAsPlanned()
{
    QMap<QString, int> bound;
    int n = 0;
    for (QWidget* x : page->findChildren<QWidget*>()) {
        const QString v = x->property("variableName").toString();
        if (v.isEmpty())
            continue;
        // Counts how many widgets share a variable. The loops below then check the counts family
        // by family, which the total alone could not do.
        ++bound[v];
        ++n;
        QVERIFY2(h->store()->hasVariable(v.toStdString()), qPrintable(v));
    }
    // The counts checked below make up 356 of these: 326 for the zones, 17 for the channels, 12
    // for the command rows and 1 for the maximum. The other 28 are covered only by this total and
    // by the check that they exist in the database.
    QCOMPARE(n, 384);
    for (int z = 0; z <= 13; ++z) {
        // Zone variables once each, zone 6's TI and integral limit also in both overview frames.
        for (const char* p : {"RSMTEZ", "RTSETZ", "RPWMZ", "RTypPrbZ", "RPWMLmnPZ", "RPROPZ", "RDERPZ", "RStsHeatATz",
                              "RFltDZ", "RFFwdZ", "RCFrqZ", "RTStrZ", "RTDlyZ", "RsPowRZ", "UCPVTeZ", "RMinUCTeZ",
                              "RMaxUCTeZ", "RMinTeZ", "RMaxTeZ"})
            QCOMPARE(bound.value(QLatin1String(p) + QString::number(z)), 1);
        QCOMPARE(bound.value(QStringLiteral("PVTeZ%1").arg(z)), 2);
        // Zone 6 has its own cell plus one hidden cell in the overview frame of each heater tab,
        // which makes three.
        QCOMPARE(bound.value(QStringLiteral("RINTPZ%1").arg(z)), z == 6 ? 3 : 1);
        QCOMPARE(bound.value(QStringLiteral("RPWMLmnIZ%1").arg(z)), z == 6 ? 3 : 1);
    }
    // Seventeen channels: 0 to 13 for the zones, 14 for the resin gate, 15 for the cold junction
    // and 16 for the core-pull oil.
    for (int c = 0; c <= 16; ++c)
        QCOMPARE(bound.value(QStringLiteral("SAINP_Te%1").arg(c)), 1);
    for (const char* v : {"HMI_ReqHeatAT", "HMI_ReqHeatMldAT", "HMI_StsHeatAT", "HMI_StsHeatMldAT", "HMI_StsHeatATDn",
                          "HMI_StsHeatMldATDn"})
        QCOMPARE(bound.value(QLatin1String(v)), 2);
    QCOMPARE(bound.value(QStringLiteral("RMAXTEM")), 1);
    // The channel combos offer their variables' choices.
    QCOMPARE(w<QComboBox>(QStringLiteral("mivoComboBox_13"))->currentText(), QStringLiteral("Input 15"));
}

void TestSetupThermo::commandRowsShareTheirVariables()
{
    // Either tab's button writes the same request; both tabs' LEDs and labels follow.
    // The request goes out when the touch ends on the button, and is taken back by itself.
    auto* button = w<QPushButton>(QStringLiteral("mivoPushButton_2"));
    // Press and release are sent separately, as click() would not show that the press alone writes
    // nothing.
    QTest::mousePress(button, Qt::LeftButton);
    QCOMPARE(h->store()->getValueAsInt("HMI_ReqHeatAT"), 0);
    QTest::mouseRelease(button, Qt::LeftButton);
    QCOMPARE(h->store()->getValueAsInt("HMI_ReqHeatAT"), 1);
    // The controller must first see the 1 and then the 0. Both are polled, so the request has to
    // stand long enough for a poll to catch it.
    QTRY_COMPARE(h->controllerInt("HMI_ReqHeatAT"), 1);
    QTRY_COMPARE(h->controllerInt("HMI_ReqHeatAT"), 0);
    // The injection button must leave the mould zones' request alone.
    QCOMPARE(h->controllerInt("HMI_ReqHeatMldAT"), 0);

    for (const char* led : {"mivoLED24_13", "mivoLED24_10"})
        QCOMPARE(w<Mivo::Widgets::LED>(QLatin1String(led))->currentPicture(), QStringLiteral("./image/led_circle_black.svg"));
    QVERIFY(h->setControllerBool("HMI_StsHeatAT", true));
    // The value 2 is the one both labels show as "Done". It is set after the LED's status, and the
    // wait below is for this later value.
    QVERIFY(h->setControllerInt("HMI_StsHeatMldATDn", 2));
    QVERIFY(h->waitForStoreInt("HMI_StsHeatMldATDn", 2));
    for (const char* led : {"mivoLED24_13", "mivoLED24_10"})
        QTRY_COMPARE(w<Mivo::Widgets::LED>(QLatin1String(led))->currentPicture(), QStringLiteral("./image/led_circle_lime.svg"));
    // The other pair of LEDs stays black: neither the injection status nor the mould's value of 2
    // lights them.
    for (const char* led : {"mivoLED24_12", "mivoLED24_11"})
        QCOMPARE(w<Mivo::Widgets::LED>(QLatin1String(led))->currentPicture(), QStringLiteral("./image/led_circle_black.svg"));
    for (const char* label : {"mivoLabel_51", "mivoLabel_49"})
        QTRY_COMPARE(w<QLabel>(QLatin1String(label))->text(), QStringLiteral("Done"));

    // Each LED lies over the left end of its button.
    for (auto pair : {std::make_pair("mivoLED24_13", "mivoPushButton_5"), std::make_pair("mivoLED24_10", "mivoPushButton_2")}) {
        QWidget* led = w(QLatin1String(pair.first));
        QWidget* btn = w(QLatin1String(pair.second));
        QCOMPARE(led->parentWidget(), btn->parentWidget());
        const QObjectList& siblings = led->parentWidget()->children();
        // Qt paints later siblings over earlier ones, so the LED must come after its button among
        // the children or the button would cover it. This and the comparison of x only mean
        // something with a common parent, checked first.
        QVERIFY(siblings.indexOf(led) > siblings.indexOf(btn));
        QCOMPARE(led->x(), btn->x());
    }
}

void TestSetupThermo::setButtonsChangeNothing()
{
    const std::vector<int> before = snapshot();
    for (QPushButton* b : page->findChildren<QPushButton*>()) {
        if (!b->objectName().startsWith(QLatin1String("pbSet")))
            continue;
        b->click();
    }
    QTest::qWait(50);
    QVERIFY(snapshot() == before);
    // Min and Max for numbers 0 to 3 make eight buttons. Without this count, the loop above would
    // pass even if it had found none.
    QCOMPARE(page->findChildren<QPushButton*>(QRegularExpression(QStringLiteral("^pbSet(Min|Max)[0-3]$"))).size(), 8);
}

// The page's narrow choice boxes (sensor types, zone modes) open lists that show every
// entry whole.
void TestSetupThermo::openListsShowTheirEntriesWhole()
{
    int opened = 0;
    for (Mivo::Widgets::ComboBox* combo : page->findChildren<Mivo::Widgets::ComboBox*>()) {
        // An empty list has no entries to check, and a disabled box cannot be opened by the
        // operator.
        if (combo->count() == 0 || !combo->isEnabled())
            continue;
        // Climbs from the box to the tab that holds it and brings that tab to the front. A tab's
        // parent is the stacked widget inside the QTabWidget, so the tab is recognised by its
        // grandparent.
        for (QWidget* p = combo; p && p != page; p = p->parentWidget())
            if (p->parentWidget() && p->parentWidget()->parentWidget() == page->tabWidget)
                page->tabWidget->setCurrentWidget(p);
        // With its tab in front, a box that is still invisible is a hidden cell, and the operator
        // cannot open its list.
        if (!combo->isVisible())
            continue;
        combo->showPopup();
        QAbstractItemView* list = combo->view();
        QTRY_VERIFY(list->isVisible());
        for (int i = 0; i < combo->count(); ++i)
            QVERIFY2(!PressconTest::listEntryCut(list, list->model()->index(i, combo->modelColumn())),
                     qPrintable(QStringLiteral("%1: \"%2\" in %3 px")
                                    .arg(combo->objectName(), combo->itemText(i))
                                    .arg(list->viewport()->width())));
        combo->hidePopup();
        ++opened;
    }
    // Guards against a loop that skipped every box and so checked nothing.
    QVERIFY(opened >= 14);
}

// As the main window shows the page, scrolling where it is larger than its area: it does not
// scroll sideways over the form's empty width, and every tab of its bar lies within the
// area, its title whole.
void TestSetupThermo::tabsLieWithinThePageArea()
{
    // Wraps the page in the scroll area that the main window uses, so widths are measured against
    // the viewport the operator sees.
    QScrollArea* scroll = PageScroller::install(page);
    QVERIFY(scroll);
    QTest::qWait(50);
    // A scroll bar whose maximum is 0 has nowhere to go, so the page does not move sideways.
    QCOMPARE(scroll->horizontalScrollBar()->maximum(), 0);
    QTabBar* bar = page->tabWidget->tabBar();
    for (int i = 0; i < bar->count(); ++i) {
        // Each tab is made current and the events are run before measuring, so that the bar has
        // settled with that tab selected.
        page->tabWidget->setCurrentIndex(i);
        QCoreApplication::processEvents();
        const QRect tab(bar->mapTo(scroll->viewport(), bar->tabRect(i).topLeft()), bar->tabRect(i).size());
        // The tab's rectangle is first mapped from the bar to the viewport. QRect::right() is the
        // last pixel inside, so in a viewport 696 wide the largest value allowed is 695.
        QVERIFY2(tab.right() < scroll->viewport()->width(), qPrintable(bar->tabText(i)));
        const QFontMetrics fm(bar->font());
        // Only the words have to fit. The blanks around the titles are trimmed before measuring.
        QVERIFY2(fm.horizontalAdvance(bar->tabText(i).trimmed()) <= bar->tabRect(i).width(), qPrintable(bar->tabText(i)));
    }
}

void TestSetupThermo::legendLiesOutOfView()
{
    // Whatever lies right of x 696 is never seen in the main window's page area.
    for (const char* name : {"labelDescr", "labelMaxC", "pbSetMin0", "pbSetMax3"}) {
        QWidget* x = w(QLatin1String(name));
        QVERIFY(x);
        // The position is taken relative to the area through all parents, so it holds however deep
        // the widget is nested. The area is 696 wide, so its last visible column is x 695.
        QVERIFY2(x->mapTo(area, QPoint(0, 0)).x() >= 696, name);
    }
    for (const char* name : {"KorvelinFrame2_4", "frame_4", "mivoComboBox_37"}) {
        QWidget* x = w(QLatin1String(name));
        // Here the right edge is mapped: the widget may end exactly at 696, the first x outside.
        QVERIFY(x->mapTo(area, QPoint(x->width(), 0)).x() <= 696);
    }
    // The channel combos are never taller than 27 pixels.
    QCOMPARE(w(QStringLiteral("mivoComboBox_24"))->maximumHeight(), 27);
}

void TestSetupThermo::pictures()
{
    // Gives the heater tabs something to show: a temperature of 219.5 and an output of 35.5 for
    // zone 0 and a status for zone 2 on the first, a temperature of 188.0 for zone 9 on the
    // second.
    QVERIFY(h->setControllerInt("PVTeZ0", 2195));
    QVERIFY(h->setControllerInt("RPWMZ0", 355));
    QVERIFY(h->setControllerInt("RStsHeatATz2", 1));
    QVERIFY(h->setControllerInt("PVTeZ9", 1880));
    QVERIFY(h->setControllerBool("HMI_StsHeatMldAT", true));
    QVERIFY(h->waitForStoreInt("PVTeZ9", 1880));
    QVERIFY(h->waitForStoreInt("RStsHeatATz2", 1));
    for (int tab = 0; tab < 4; ++tab) {
        page->tabWidget->setCurrentIndex(tab);
        // The area is saved rather than the page, so the picture ends where the main window would
        // cut the page off. There is one picture per tab, numbered 0 to 3.
        QVERIFY(!PageHarness::saveScreen(area, QStringLiteral("SetupThermo_tab%1").arg(tab)).isEmpty());
    }
}

QTEST_MAIN(TestSetupThermo)
#include "tst_setupthermo.moc"
