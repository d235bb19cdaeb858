// Dosing tab page on the shipped dosing variables and the controller stand-in: the six tabs,
// the stroke/weight conversion from the stored values (in any display unit, "??????" without
// a result), the resin densities stored as the specific gravity, the elapsed extrusion time,
// the injection unit hardware rule applied at each show, lamps and fixed unit texts, and a
// picture of every tab.
#include "formtabdosing.h"

#include "pageharness.h"
#include "panelstate.h"

#include "datastore.h"
#include "displayunitmanager.h"

#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/led.h>
#include <mivo/widgets/unitlabel.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTranslator>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

// The shipped dosing fragment with the few variables of other fragments that the page binds.
QString fixture()
{
    // Looks for the fragment under the source directory compiled into the test. A file that cannot
    // be opened gives an empty string, which then goes to the harness in init() as the whole
    // configuration.
    QFile f(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/dbcfg/50-dosing.cfg"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    // The connection line names the plc that the remote variables after it refer to. The dec
    // figure scales raw integers for display: with dec=2 a raw 1234 stands for 12.34. The default
    // of 55 for ScrPlDmtInj matters too, because conversionFollowsTheController() sets no diameter
    // of its own.
    return QStringLiteral("connection plc host=@PLC_HOST@ port=@PLC_PORT@\n"
                          "var Dummy int\n"
                          "var ScrPlDmtInj int unit=mm default=55 min=10 max=200 remote=plc addr=100\n"
                          "var PVTeGC int dec=1 unit=°C remote=plc addr=102\n"
                          "var RActPosInj int dec=2 unit=mm remote=plc addr=104\n"
                          "var RActPrsInj int dec=1 unit=MPa remote=plc addr=106\n"
                          "var RActSpdDos int unit=rpm remote=plc addr=108\n")
        + QString::fromUtf8(f.readAll());
}

// Translates two texts of the page the way a loaded language file would.
class GermanResins : public QTranslator {
public:
    // A null string tells Qt that this translator has no text, and the source text is used
    // instead, so just the two texts below change.
    QString translate(const char* context, const char* source, const char*, int) const override
    {
        // The context is the class name of the page; the same word in another class stays
        // untranslated.
        if (qstrcmp(context, "formTabDosing") != 0)
            return QString();
        if (qstrcmp(source, "RESIN") == 0)
            return QStringLiteral("HARZ");
        // Both the name and the gap before the figure differ from the source text, so the page has
        // to get 0.73 out of an entry it was not written with.
        if (qstrcmp(source, "PP          0.73") == 0)
            return QStringLiteral("PP (Polypropylen)  0.73");
        return QString();
    }
    // A QTranslator counts as empty until a file is loaded. The texts here are in code, so the
    // class has to report itself as filled.
    bool isEmpty() const override { return false; }
};

} // namespace

// Qt Test runs init() and cleanup() around each test function and around each data row, so every
// case has its own harness, controller values and page. Tests write raw values on the controller
// side and read the result from the page's widgets, which takes the whole path from controller to
// store to display.
class TestFormTabDosing : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tabsAndStart();
    void conversion_data();
    void conversion();
    void conversionFollowsTheController_data();
    void conversionFollowsTheController();
    void conversionInImperialUnits();
    void resinDensity();
    void resinDensityRefused();
    void resinHeadingInAnotherLanguage();
    void extrusionTime();
    void hardwareRule_data();
    void hardwareRule();
    void hardwareChangeIsFollowedWhileShown();
    void lamps_data();
    void lamps();
    void fixedUnitTexts();
    void pictures();

private:
    // Finds a child of the current page by object name and type, at any depth. The result is null
    // if the name is missing or the type does not fit, so a renamed widget shows up here.
    template <class T = QWidget>
    T* w(const char* name) const
    {
        return page->findChild<T*>(QLatin1String(name));
    }
    void setController(const char* name, int raw);
    void reshow();
    // Diameter (mm), specific gravity and input in the controller's raw values.
    void setInputs(int diameter, int gravity, int input)
    {
        // The values arrive one after another and the page can convert in between, for example
        // with the new diameter and the old gravity. Compare the result after the last one.
        setController("ScrPlDmtInj", diameter);
        setController("RSpWeightGrav", gravity);
        setController("RConvFrom", input);
    }

    std::unique_ptr<PageHarness> h;
    // Set by init() from what the harness builds, and not deleted by this class.
    formTabDosing* page = nullptr;
};

void TestFormTabDosing::init()
{
    // The order counts: the store must be connected before values are set, and the lamp pictures
    // are in place before the page is built. QFile::copy() does not overwrite and returns false if
    // the target exists, so the two copies also need a harness directory without these pictures.
    h = std::make_unique<PageHarness>(fixture(), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    QDir(h->dir()).mkpath(QStringLiteral("image"));
    for (const char* n : {"led_circle_black.svg", "led_circle_lime.svg"})
        QVERIFY(QFile::copy(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/image/") + QLatin1String(n),
                            h->filePath(QStringLiteral("image/")) + QLatin1String(n)));
    page = h->build<formTabDosing>();
}

void TestFormTabDosing::cleanup()
{
    // The harness goes first and the pointer into it is cleared after. User and access level are
    // static in PanelState and would outlive the harness, so resinDensity() would otherwise leave
    // its operator to the next test.
    h.reset();
    page = nullptr;
    PanelState::currentUser = PanelState::noUser();
    PanelState::currentAccessLevel = 0;
}

// Writes a raw value into the controller and returns after the store has received it. That wait is
// what lets callers compare a label directly afterwards instead of polling.
void TestFormTabDosing::setController(const char* name, int raw)
{
    QVERIFY(h->setControllerInt(name, raw));
    QVERIFY(h->waitForStoreInt(name, raw));
}

// Sends the page through hide and show again, for what it does at each show, and waits until the
// window is exposed.
void TestFormTabDosing::reshow()
{
    page->hide();
    page->show();
    QVERIFY(QTest::qWaitForWindowExposed(page));
}

void TestFormTabDosing::tabsAndStart()
{
    QCOMPARE(page->objectName(), QStringLiteral("formTabDosing"));
    QCOMPARE(page->size(), QSize(699, 334));
    // Rounded: the style sheet colours only rounded tabs (triangular ones kept white on grey).
    QCOMPARE(page->tabShape(), QTabWidget::Rounded);
    // The padding blanks are part of the titles and are compared exactly. Both lists are in tab
    // order, and other tests rely on these positions: 2 is the injection unit, 3 its profiles and
    // 4 the motor info.
    const QStringList titles{"   Shot Size   ", "       Extrusion      ", "    Injector Unit    ",
                             "    Inj.Unit Profiles     ", "   Motor Info   ", "  Improved Dosing  "};
    const QStringList names{"data", "Extrusion", "injUnit", "injUnitProf", "tab", "improvedDosing"};
    QCOMPARE(page->count(), 6);
    for (int i = 0; i < 6; ++i) {
        QCOMPARE(page->tabText(i), titles.at(i));
        QCOMPARE(page->widget(i)->objectName(), names.at(i));
    }

    // Before the first show: the profiles tab is current, the diameter still enabled and one
    // conversion already made.
    auto* fresh = new formTabDosing;
    h->adopt(fresh, false);
    QCOMPARE(fresh->currentIndex(), 3);
    QVERIFY(fresh->findChild<QWidget*>("mivoEdScrewDiam")->isEnabled());
    QVERIFY(!fresh->findChild<QLabel*>("mivoLabel_11")->text().isEmpty());
    QCOMPARE(fresh->findChild<QComboBox*>("comboBox")->currentText(), QStringLiteral("RESIN"));
    // One heading and twelve resins, so the last resin has index 12.
    QCOMPARE(fresh->findChild<QComboBox*>("comboBox")->count(), 13);
    fresh->show();
    // Read straight after show() with no event processing in between, so the field has to be
    // disabled during the show itself.
    QVERIFY(!fresh->findChild<QWidget*>("mivoEdScrewDiam")->isEnabled());
}

void TestFormTabDosing::conversion_data()
{
    QTest::addColumn<int>("direction"); // RSelWeightStroke; 7 has no choice (no current entry)
    QTest::addColumn<int>("diameter");  // raw values in the controller
    QTest::addColumn<int>("gravity");
    QTest::addColumn<int>("input");
    QTest::addColumn<QString>("result");
    QTest::addColumn<QStringList>("captions"); // title1 unit1 title2 unit2

    const QStringList toWeight{"Stroke", "mm", "Weight", "g"};
    const QStringList toStroke{"Weight", "g", "Stroke", "mm"};
    // With 55 mm the screw area is pi/4 * 5.5 * 5.5 = 23.7583 cm2. The raw input 100 is 1.00 mm or
    // 0.1 cm, and the raw gravity 100 is 1.00, which gives 2.3758 g. The next row divides instead:
    // 1.00 g / 23.7583 = 0.04209 cm, or 0.4209 mm.
    QTest::newRow("defaults, stroke to weight") << 1 << 55 << 100 << 100 << "2.3758" << toWeight;
    QTest::newRow("defaults, weight to stroke") << 0 << 55 << 100 << 100 << "0.4209" << toStroke;
    // 23.7583 cm2 * 10 cm * 0.91 = 216.2005 g. In the other direction 100 g / (23.7583 * 0.91) =
    // 4.62534 cm, or 46.2534 mm.
    QTest::newRow("PS stroke 100") << 1 << 55 << 91 << 10000 << "216.2005" << toWeight;
    QTest::newRow("PS weight 100") << 0 << 55 << 91 << 10000 << "46.2534" << toStroke;
    // The input holds two decimals, so 216.2005 g goes back in as 216.20 and the stroke comes out
    // as 99.9998 rather than 100.
    QTest::newRow("PS weight 216.20 back to stroke") << 0 << 55 << 91 << 21620 << "99.9998" << toStroke;
    QTest::newRow("no direction entry: weight to stroke") << 7 << 55 << 91 << 10000 << "46.2534" << toStroke;
    // Stroke to weight is a plain product, so a zero factor gives a valid weight of zero and not
    // the question marks.
    QTest::newRow("zero input, stroke to weight") << 1 << 55 << 91 << 0 << "0.0000" << toWeight;
    QTest::newRow("zero gravity, stroke to weight") << 1 << 55 << 0 << 10000 << "0.0000" << toWeight;
    // Weight to stroke divides by area times gravity. A zero in either leaves nothing to divide
    // by, and this also holds for zero divided by zero in the next row.
    QTest::newRow("zero gravity, weight to stroke") << 0 << 55 << 0 << 10000 << "??????" << toStroke;
    QTest::newRow("zero gravity and input") << 0 << 55 << 0 << 0 << "??????" << toStroke;
    // The fixture's minimum of 10 does not keep this zero out: it comes from the controller and
    // reaches the store as it is, so the page has to cope with it.
    QTest::newRow("zero diameter, weight to stroke") << 0 << 0 << 91 << 10000 << "??????" << toStroke;
}

void TestFormTabDosing::conversion()
{
    QFETCH(int, direction);
    QFETCH(int, diameter);
    QFETCH(int, gravity);
    QFETCH(int, input);
    QFETCH(QString, result);
    QFETCH(QStringList, captions);

    setController("RSelWeightStroke", direction);
    // The combo box follows the stored direction, and 7 matches none of its entries, which leaves
    // the index at -1. This is polled first so that the inputs are converted in the intended
    // direction.
    QTRY_COMPARE(w<QComboBox>("mivoCbConv")->currentIndex(), direction == 7 ? -1 : direction);
    setInputs(diameter, gravity, input);
    QCOMPARE(w<QLabel>("mivoLabel_11")->text(), result);
    QCOMPARE((QStringList{w<QLabel>("title1")->text(), w<QLabel>("unit1")->text(), w<QLabel>("title2")->text(),
                          w<QLabel>("unit2")->text()}),
             captions);
    // The page writes no variable: the result's own variable keeps its value, the inputs
    // theirs.
    QCOMPARE(h->store()->getValueAsInt(std::string("RConv_To")), 0);
    QCOMPARE(h->controllerInt("RSpWeightGrav"), gravity);
    QCOMPARE(h->controllerInt("ScrPlDmtInj"), diameter);
    // A valid density brings the result back.
    if (result == QLatin1String("??????")) {
        // The question marks must not stick. Good inputs give a number again, in the direction the
        // row has chosen.
        setInputs(55, 91, 10000);
        QCOMPARE(w<QLabel>("mivoLabel_11")->text(), direction == 1 ? QStringLiteral("216.2005") : QStringLiteral("46.2534"));
    }
}

void TestFormTabDosing::conversionFollowsTheController_data()
{
    QTest::addColumn<QByteArray>("variable");
    QTest::addColumn<int>("raw");
    QTest::addColumn<QString>("result");
    // Start: diameter 55, gravity 0.91, stroke 100 -> 216.2005.
    QTest::newRow("stroke") << QByteArray("RConvFrom") << 5000 << "108.1002";
    // 216.2005 / 0.91 * 1.00 = 237.5829, so the gravity enters as a plain factor.
    QTest::newRow("gravity") << QByteArray("RSpWeightGrav") << 100 << "237.5829";
    QTest::newRow("diameter") << QByteArray("ScrPlDmtInj") << 0 << "0.0000";
}

void TestFormTabDosing::conversionFollowsTheController()
{
    QFETCH(QByteArray, variable);
    QFETCH(int, raw);
    QFETCH(QString, result);

    setController("RSelWeightStroke", 1);
    setController("RSpWeightGrav", 91);
    setController("RConvFrom", 10000);
    // Settles on the known start value first; the change after it then has to come from the one
    // variable under test.
    QTRY_COMPARE(w<QLabel>("mivoLabel_11")->text(), QStringLiteral("216.2005"));
    setController(variable.constData(), raw);
    QTRY_COMPARE(w<QLabel>("mivoLabel_11")->text(), result);
}

void TestFormTabDosing::conversionInImperialUnits()
{
    // The diameter field shows inches; the conversion works on the stored millimetres, and a
    // text put on a field changes nothing.
    setController("RSelWeightStroke", 1);
    setInputs(55, 91, 10000);
    Mivo::DisplayUnitManager::setDefaultsForSystem(1);
    // 55 mm is 2.17 in, shown without decimals as 2. A conversion from the shown text would use
    // 50.8 mm and give about 184.44 g, so the unchanged 216.2005 proves that the stored value is
    // used.
    QCOMPARE(w<QLineEdit>("mivoEdScrewDiam")->text(), QStringLiteral("2"));
    reshow();
    QCOMPARE(w<QLabel>("mivoLabel_11")->text(), QStringLiteral("216.2005"));
    // The text goes on the widget alone and not into the store, so even one that is no number must
    // leave the result as it was.
    w<QLineEdit>("mivoEdSpecGrav")->setText(QStringLiteral("abc"));
    QCOMPARE(w<QLabel>("mivoLabel_11")->text(), QStringLiteral("216.2005"));
    // The manager is shared by the whole process, so its defaults are cleared for the tests that
    // follow.
    Mivo::DisplayUnitManager::Instance()->clearDefaults();
}

void TestFormTabDosing::resinDensity()
{
    // The chosen resin's density becomes the stored specific gravity: in the controller, with
    // a history line under the operator.
    PanelState::currentUser = QStringLiteral("anna");
    PanelState::currentAccessLevel = 1;
    setController("RSelWeightStroke", 1);
    // Starts from gravity 1.00, which the first history line below must give as the old value.
    setInputs(55, 100, 10000);
    auto* resins = w<QComboBox>("comboBox");
    PageHarness::choose(resins, 2);
    QCOMPARE(resins->currentText(), QStringLiteral("PP          0.73"));
    // The store has the new value at once, while the controller gets it over the connection and is
    // therefore polled. The weight follows: 237.5829 * 0.73 = 173.4355.
    QCOMPARE(h->store()->getValueAsInt(std::string("RSpWeightGrav")), 73);
    QTRY_COMPARE(h->controllerInt("RSpWeightGrav"), 73);
    QCOMPARE(w<QLineEdit>("mivoEdSpecGrav")->text(), QStringLiteral("0.73"));
    QCOMPARE(w<QLabel>("mivoLabel_11")->text(), QStringLiteral("173.4355"));
    // Index 0 is the heading, which carries no density, so the 73 chosen before has to stay.
    PageHarness::choose(resins, 0);
    QCOMPARE(h->store()->getValueAsInt(std::string("RSpWeightGrav")), 73);
    PageHarness::choose(resins, 12);
    QCOMPARE(w<QLineEdit>("mivoEdSpecGrav")->text(), QStringLiteral("0.94"));
    QTRY_COMPARE(h->controllerInt("RSpWeightGrav"), 94);
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    const QStringList lines = PageHarness::historyLinesOf(QStringLiteral("RSpWeightGrav"));
    // Three choices but two lines: choosing the heading wrote nothing. The fields after the first
    // are user, variable, description, old value and new value, so mid(4) leaves the last two.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.at(0).split('\t').mid(1), (QStringList{"anna", "RSpWeightGrav", "Specific gravity of the resin",
                                                          "1.00", "0.73"}));
    QCOMPARE(lines.at(1).split('\t').mid(4), (QStringList{"0.73", "0.94"}));
}

void TestFormTabDosing::resinDensityRefused()
{
    // Like the keypad: below the variable's edit level the choice is refused and taken back.
    h->store()->getDescription("RSpWeightGrav").levels[3] = 2;
    h->store()->accessLevel(1);
    setController("RSpWeightGrav", 100);
    auto* resins = w<QComboBox>("comboBox");
    PageHarness::choose(resins, 2);
    QCOMPARE(resins->currentIndex(), 0);
    QCOMPARE(h->store()->getValueAsInt(std::string("RSpWeightGrav")), 100);
    // Gives a wrongly sent write time to arrive. Without the pause the comparison could pass
    // before such a write reached the controller.
    QTest::qWait(100);
    QCOMPARE(h->controllerInt("RSpWeightGrav"), 100);
    QCOMPARE(w<QLineEdit>("mivoEdSpecGrav")->text(), QStringLiteral("1.00"));
    QVERIFY(PageHarness::historyLines().isEmpty());
}

void TestFormTabDosing::resinHeadingInAnotherLanguage()
{
    GermanResins german;
    // Has to be installed before the page is built, so that the combo box is filled with the
    // translated texts. The page from init() was built without them, hence the second one.
    QCoreApplication::installTranslator(&german);
    auto* translated = h->build<formTabDosing>();

    auto* resins = translated->findChild<QComboBox*>("comboBox");
    auto* gravity = translated->findChild<QLineEdit*>("mivoEdSpecGrav");
    QCOMPARE(resins->itemText(0), QStringLiteral("HARZ"));
    PageHarness::choose(resins, 2);
    QCOMPARE(gravity->text(), QStringLiteral("0.73"));
    QCOMPARE(h->store()->getValueAsInt(std::string("RSpWeightGrav")), 73);
    // The translated heading carries no density: the one chosen before stays.
    PageHarness::choose(resins, 0);
    QCOMPARE(gravity->text(), QStringLiteral("0.73"));
    QCOMPARE(h->store()->getValueAsInt(std::string("RSpWeightGrav")), 73);
    QCoreApplication::removeTranslator(&german);
}

void TestFormTabDosing::extrusionTime()
{
    auto* elapsed = w<QLabel>("mivoLabelTimExt");
    QCOMPARE(elapsed->text(), QStringLiteral("0.00"));
    // Two decimals: the raw 123 reads 1.23.
    setController("ETimExtDos", 123);
    QCOMPARE(elapsed->text(), QStringLiteral("1.23"));
    // Not the set point beside it.
    setController("TimExtDos", 77);
    QCOMPARE(elapsed->text(), QStringLiteral("1.23"));
    QCOMPARE(w<QLineEdit>("mivoEdTimExtDos")->text(), QStringLiteral("0.77"));
}

void TestFormTabDosing::hardwareRule_data()
{
    QTest::addColumn<int>("hardware");
    QTest::addColumn<bool>("profilesEnabled");
    QTest::addColumn<bool>("pressure");
    QTest::newRow("no injection unit") << 0 << false << false;
    QTest::newRow("electric") << 1 << true << false;
    QTest::newRow("pressure") << 2 << true << true;
    // The pressure variant is not tied to the value 2 alone; 3 gives the same picture.
    QTest::newRow("pressure, 3") << 3 << true << true;
    // A negative value is neither zero nor 2 and above, so it keeps the profiles tab and the
    // torque captions.
    QTest::newRow("negative as electric") << -1 << true << false;
}

void TestFormTabDosing::hardwareRule()
{
    QFETCH(int, hardware);
    QFETCH(bool, profilesEnabled);
    QFETCH(bool, pressure);

    setController("HwCfgInjU", hardware);
    reshow();
    QCOMPARE(page->isTabEnabled(3), profilesEnabled);
    QVERIFY(page->isTabEnabled(2));
    // The page starts on the profiles tab, so disabling that tab also has to move the selection
    // away from it.
    if (!profilesEnabled)
        QVERIFY(page->currentIndex() != 3);
    // isHidden() tells whether the widget itself was hidden. isVisible() would be false for
    // anything on a tab that is not current, whatever the hardware rule did.
    for (const char* name : {"actBarInjU", "labelBar1", "labelBar2", "actBarInjU2", "labelBar3"})
        QVERIFY2(w(name)->isHidden() == !pressure, name);
    for (const char* name : {"actTorqueInjU", "labelTorque1", "labelTorque2", "actRpm_3", "mivoUnitLabel_30"})
        QVERIFY2(w(name)->isHidden() == pressure, name);
    // The torque set points stay under either caption.
    for (const char* name : {"TrqInjUFw0", "TrqInjUFw1", "TrqInjUFwLck", "TrqInjUBw0", "TrqInjUBw1"})
        QVERIFY2(!w(name)->isHidden(), name);
    // No widget of the extrusion and injection unit tabs is ruled.
    for (QWidget* tab : {page->widget(1), page->widget(2)})
        for (QWidget* child : tab->findChildren<QWidget*>())
            if (!child->objectName().isEmpty() && !child->objectName().startsWith(QLatin1String("qt_"))
                && child->objectName() != QLatin1String("ledIDInjSwnLSW")
                && child->objectName() != QLatin1String("labelIDInjSwnLSW"))
                QVERIFY2(!child->isHidden() && child->isEnabled(), qPrintable(child->objectName()));
}

void TestFormTabDosing::hardwareChangeIsFollowedWhileShown()
{
    setController("HwCfgInjU", 1);
    reshow();
    page->setCurrentIndex(4);
    QVERIFY(!w("actRpm_3")->isHidden());
    // No reshow after this change: the page has to react to the variable itself. The later reshow
    // then checks that the show rule comes to the same result.
    setController("HwCfgInjU", 2);
    QTRY_VERIFY(w("actRpm_3")->isHidden());
    QVERIFY(!w("actBarInjU2")->isHidden());
    reshow();
    QVERIFY(w("actRpm_3")->isHidden());
    QVERIFY(!w("actBarInjU2")->isHidden());
    QCOMPARE(w<QLabel>("labelBar3")->text(), QStringLiteral("(bar)"));
}

void TestFormTabDosing::lamps_data()
{
    QTest::addColumn<QByteArray>("lamp");
    QTest::addColumn<QByteArray>("variable");
    QTest::newRow("shut-off nozzle") << QByteArray("mivoLedShONz") << QByteArray("ODShONz");
    QTest::newRow("forward end switch") << QByteArray("ledIDInjUFwSw") << QByteArray("IDInjUFwSw");
    QTest::newRow("motor alarm") << QByteArray("ledIDInjUMAlr") << QByteArray("IDInjUMAlr");
    QTest::newRow("swing limit switch") << QByteArray("ledIDInjSwnLSW") << QByteArray("IDInjSwnLSW");
}

void TestFormTabDosing::lamps()
{
    QFETCH(QByteArray, lamp);
    QFETCH(QByteArray, variable);
    auto* led = w<Mivo::Widgets::LED>(lamp.constData());
    QVERIFY(led);
    // Off, on and off again: the lamp must follow the bit both ways and not stay lit once it was
    // set.
    QCOMPARE(led->currentPicture(), QStringLiteral("./image/led_circle_black.svg"));
    QVERIFY(h->setControllerBool(variable.toStdString(), true));
    QTRY_COMPARE(led->currentPicture(), QStringLiteral("./image/led_circle_lime.svg"));
    QVERIFY(h->setControllerBool(variable.toStdString(), false));
    QTRY_COMPARE(led->currentPicture(), QStringLiteral("./image/led_circle_black.svg"));
}

void TestFormTabDosing::fixedUnitTexts()
{
    Mivo::DisplayUnitManager::setDefaultsForSystem(1); // inches, °F
    // Puts the stored values out again so that the unit labels pick up the new system; the short
    // wait lets pending events through.
    h->store()->redisplayAll();
    QTest::qWait(20);
    const QStringList units{"(rpm)", "(rev)", "(sec)", "(rpm/s2)", "(rpm/s2)", "(rev)", "(sec)"};
    const char* names[] = {"mivoUnitLabel_40", "mivoUnitLabel_41", "mivoUnitLabel_42", "mivoUnitLabel_43",
                           "mivoUnitLabel_44", "mivoUnitLabel_45", "mivoUnitLabel_46"};
    // Runs to the length of units, so names needs an entry for each text, in the same order.
    for (int i = 0; i < units.size(); ++i)
        QCOMPARE(w<QLabel>(names[i])->text(), units.at(i));
    // The temperature units follow the unit system in parentheses.
    QCOMPARE(w<QLabel>("mivoUnitLabel_20")->text(), QStringLiteral("(°F)"));
    QCOMPARE(w<QLabel>("mivoUnitLabel_23")->text(), QStringLiteral("(°F)"));
    // So do the injection unit's units and the caption that names the cross-head position's unit.
    QCOMPARE(w<QLabel>("labelSpeedUnit1")->text(), QStringLiteral("(in/s)"));
    QCOMPARE(w<QLabel>("labelPosUnit4")->text(), QStringLiteral("(in)"));
    QCOMPARE(w<QLabel>("label_66")->text(), QStringLiteral("(in) Cross-Head position for Nozzle advance"));
    // Clearing the backspinning enable leaves its set points usable.
    QVERIFY(h->setControllerBool("MSEnbBckSpnDos", false));
    // A fixed wait, because the expected outcome is that nothing changes and there is no new state
    // to poll for.
    QTest::qWait(50);
    QVERIFY(w("mivoEdSpdBckSpnDos")->isEnabled() && !w("mivoEdSpdBckSpnDos")->isHidden());
}

void TestFormTabDosing::pictures()
{
    // One electric and one pressure value, which cover both sets of captions. With six tabs this
    // makes twelve pictures, named like formTabDosing-4-hw2.
    for (int hardware : {1, 2}) {
        setController("HwCfgInjU", hardware);
        reshow();
        for (int i = 0; i < page->count(); ++i) {
            page->setCurrentIndex(i);
            QTest::qWait(20);
            const QString name = QStringLiteral("formTabDosing-%1-hw%2").arg(i).arg(hardware);
            QVERIFY(!PageHarness::saveScreen(page, name).isEmpty());
        }
    }
}

QTEST_MAIN(TestFormTabDosing)
#include "tst_formtabdosing.moc"
