// The user settings page: the time-outs copied into the process-wide values with their unit
// conversions, at construction and on every change of the variables, and the form.
#include "formusersetting.h"
#include "processvalues.h"

#include <languagefile.h>
#include <pageharness.h>
#include <picturelabel.h>

#include "datastore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <memory>

using PressconTest::PageHarness;

namespace {

// The choices count from zero, so SHome1Top=1 shows "Mould" and SHome2Bot=7 shows "Alarms".
// ScrSaverSlideTime has min=-10 so that the data rows can store 0 and -3, the values that exercise
// the lower bound of the slide time.
const char* const kDb = R"(
var Dummy int
var SHomeEnable bool default=1 descr="Bookmarks enabled"
begin choices="None|Mould|Injection|Dosing|Ejector|Heating|Production|Alarms"
var SHome1Top int default=1 descr="Bookmark page 1 top"
var SHome1Mid int default=2 descr="Bookmark page 1 middle"
var SHome1Bot int default=3 descr="Bookmark page 1 bottom"
var SHome2Top int default=5 descr="Bookmark page 2 top"
var SHome2Mid int default=6 descr="Bookmark page 2 middle"
var SHome2Bot int default=7 descr="Bookmark page 2 bottom"
end
var LoginTimeOut int default=5 min=0 max=120 unit=min descr="Login time-out"
var ManualKeyDownTimeOut int default=7 min=0 max=600 unit=sec descr="Manual key time-out"
var ScrSaverSelect int default=2 choices="None|Video|Picture|Slideshow" descr="Screensaver"
var ScrSaverTimeOut int default=10 min=0 max=240 unit=min descr="Screensaver time-out"
var ScrSaverSlideTime int default=30 min=-10 max=600 unit=sec descr="Slide time"
var AlarmDialogTime int default=60 min=0 max=3600 unit=sec descr="Alarm dialog repeat time"
var EnAutoLogin bool default=0 descr="Automatic guest sign-in"
)";

} // namespace

// Each test gets a fresh harness, store and page. The PanelState values are process-wide and
// outlive the harness, which is why init() sets them again every time.
class TestFormUserSetting : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls init() and cleanup() around every test function, and around every data row of
    // the data-driven ones.
    void init();
    void cleanup();

    void constructionReadsModeAndManualTimeout();
    void changesReachProcessValues_data();
    void changesReachProcessValues();
    void changeFromControllerReachesProcessValue();
    void bookmarksShownNotEditable();
    void bookmarkExplanation_data();
    void bookmarkExplanation();
    void buttonsForTheMainWindow();
    void picture();

private:
    std::unique_ptr<PageHarness> m_h;
    // Built through m_h and not deleted here. It is set to null wherever m_h is reset, so that no
    // test keeps a stale pointer.
    formUserSetting* m_page = nullptr;
};

void TestFormUserSetting::init()
{
    // These assignments must come before build(), because the page's constructor already writes to
    // PanelState. The mode (0) and the manual key time-out (5) differ from the fixture's defaults
    // of 2 and 7, so a copy made at construction can be seen.
    PanelState::loginTimeout = 300;
    PanelState::manualKeyDownTimeout = 5;
    PanelState::screenSaverTimeout = 5;
    PanelState::screenSaverMode = 0;
    PanelState::slideTime = 5000;
    PanelState::alarmDialogTime = 60;
    m_h = std::make_unique<PageHarness>(QString::fromUtf8(kDb));
    QVERIFY2(m_h->isReady(), qPrintable(m_h->error()));
    m_page = m_h->build<formUserSetting>(nullptr);
}

void TestFormUserSetting::cleanup()
{
    m_h.reset();
    m_page = nullptr;
}

void TestFormUserSetting::constructionReadsModeAndManualTimeout()
{
    // 2 is the default of ScrSaverSelect and 7 that of ManualKeyDownTimeOut. Both replace what
    // init() set, with no change of a variable in between.
    QCOMPARE(PanelState::screenSaverMode, 2);
    QCOMPARE(PanelState::manualKeyDownTimeout, 7);
    // The other four are the main window's to set at start-up.
    QCOMPARE(PanelState::loginTimeout, 300);
    // Still the value from init(): copying the 30 s default at construction would have given
    // 30000.
    QCOMPARE(PanelState::slideTime, 5000);
    QCOMPARE(m_page->findChild<QLineEdit*>("edManualKeyDownTimeout")->text(), QString("7"));
    // With mouse tracking on, a widget receives move events even while no button is pressed.
    QVERIFY(m_page->hasMouseTracking());
}

void TestFormUserSetting::changesReachProcessValues_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<int>("value");
    // Holds a key into the map of PanelState addresses in the test function, as a row cannot name
    // the variable itself.
    QTest::addColumn<QString>("processValue");
    QTest::addColumn<int>("expected");
    // Minutes become seconds: 15 * 60 = 900. The screensaver time-out converts the same way, while
    // the manual key and alarm dialog times stay in seconds.
    QTest::newRow("login 15 min") << "LoginTimeOut" << 15 << "loginTimeout" << 900;
    QTest::newRow("login off") << "LoginTimeOut" << 0 << "loginTimeout" << 0;
    QTest::newRow("manual key 9 s") << "ManualKeyDownTimeOut" << 9 << "manualKeyDownTimeout" << 9;
    QTest::newRow("screensaver 2 min") << "ScrSaverTimeOut" << 2 << "screenSaverTimeout" << 120;
    QTest::newRow("screensaver off") << "ScrSaverSelect" << 0 << "screenSaverMode" << 0;
    QTest::newRow("slideshow") << "ScrSaverSelect" << 3 << "screenSaverMode" << 3;
    // Seconds become milliseconds, 7 * 1000 = 7000, with a floor of 1000: the rows for 0 and -3
    // expect the same result as the row for 1 s.
    QTest::newRow("slide 7 s") << "ScrSaverSlideTime" << 7 << "slideTime" << 7000;
    QTest::newRow("slide 1 s") << "ScrSaverSlideTime" << 1 << "slideTime" << 1000;
    QTest::newRow("slide 0 s") << "ScrSaverSlideTime" << 0 << "slideTime" << 1000;
    QTest::newRow("slide -3 s") << "ScrSaverSlideTime" << -3 << "slideTime" << 1000;
    QTest::newRow("alarm dialog 45 s") << "AlarmDialogTime" << 45 << "alarmDialogTime" << 45;
}

void TestFormUserSetting::changesReachProcessValues()
{
    QFETCH(QString, variable);
    QFETCH(int, value);
    QFETCH(QString, processValue);
    QFETCH(int, expected);
    // A processValue missing from this map would make value() return a null pointer, which is
    // dereferenced below. A new row therefore needs its entry here.
    const QHash<QString, int*> values = {
        {"loginTimeout", &PanelState::loginTimeout},
        {"manualKeyDownTimeout", &PanelState::manualKeyDownTimeout},
        {"screenSaverTimeout", &PanelState::screenSaverTimeout},
        {"screenSaverMode", &PanelState::screenSaverMode},
        {"slideTime", &PanelState::slideTime},
        {"alarmDialogTime", &PanelState::alarmDialogTime},
    };
    *values.value(processValue) = -12345;
    // The target holds -12345 by now, a number no row expects, so a match proves that this change
    // wrote it.
    QVERIFY(m_h->store()->setValue(variable.toStdString(), value));
    // Compared without waiting: the page has to copy the value before setValue() returns.
    QCOMPARE(*values.value(processValue), expected);
}

void TestFormUserSetting::changeFromControllerReachesProcessValue()
{
    // The page from init() goes first, so that only the page built below can write to PanelState.
    // cleanup() later resets an m_h that is already empty, which does no harm.
    m_h.reset();
    m_page = nullptr;
    PageHarness h(QStringLiteral(R"(
connection plc host=@PLC_HOST@ port=@PLC_PORT@
var Dummy int
var LoginTimeOut int default=5 remote=plc addr=100 descr="Login time-out"
var ManualKeyDownTimeOut int default=7 remote=plc addr=102
var ScrSaverSelect int default=1 choices="None|Video|Picture|Slideshow" remote=plc addr=104
var ScrSaverTimeOut int default=10 remote=plc addr=106
var ScrSaverSlideTime int default=30 remote=plc addr=108
var AlarmDialogTime int default=60 remote=plc addr=110
var SHomeEnable bool
var SHome{1..2}Top int
var SHome{1..2}Mid int
var SHome{1..2}Bot int
var EnAutoLogin bool
)"),
                  PageHarness::WithController);
    QVERIFY2(h.isReady(), qPrintable(h.error()));
    QVERIFY(h.waitOnline());
    h.build<formUserSetting>(nullptr);
    QVERIFY(h.setControllerInt("ScrSaverTimeOut", 3));
    // 3 min * 60 = 180, which neither the 5 from init() nor the default of 10 min (600) can
    // produce. The change arrives over the link, hence the wait.
    QVERIFY(PageHarness::waitUntil([] { return PanelState::screenSaverTimeout == 180; }));
}

void TestFormUserSetting::bookmarksShownNotEditable()
{
    auto* block = m_page->findChild<QFrame*>("frame_3");
    QVERIFY(!block->isEnabled());
    auto* top = m_page->findChild<QComboBox*>("cbTop1");
    QVERIFY(!top->isEnabled());
    QCOMPARE(top->currentText(), QString("Mould"));
    QCOMPARE(m_page->findChild<QComboBox*>("cbBot6")->currentText(), QString("Alarms"));
    QVERIFY(m_page->findChild<QCheckBox*>("checkBox")->isChecked());
    // The click must have no effect: SHomeEnable starts at 1 and has to be true afterwards.
    PageHarness::click(m_page->findChild<QCheckBox*>("checkBox"));
    QVERIFY(m_h->store()->getValueAsBool("SHomeEnable"));
    QVERIFY(!m_page->findChild<QLabel*>("label_7")->pixmap()->isNull());
}

void TestFormUserSetting::bookmarkExplanation_data()
{
    PressconTest::addLanguageRows();
}

// The bookmark explanation's texts stand in the operator's language on the title band and
// the three slot keys of its picture, whole, each on the ground of its shape (darker than
// the picture's ground).
void TestFormUserSetting::bookmarkExplanation()
{
    PRESSCON_ROW_LANGUAGE(language);
    auto* page = m_h->build<formUserSetting>(nullptr);
    page->show();
    const auto* picture = page->findChild<QLabel*>("label_7");
    // Pairs of a label's object name and its English text. The text is handed to the check
    // together with the row's language.
    const char* const texts[][2] = {{"labelExplainTitle", "Bookmark page"},
                                    {"labelExplainTop", "Top: page of slot 1"},
                                    {"labelExplainMid", "Mid: page of slot 2"},
                                    {"labelExplainBott", "Bott.: page of slot 3"}};
    // QColor lightness runs from 0 to 255; anything below 220 counts as the ground of a shape.
    const auto onShape = [](const QColor& c) { return c.lightness() < 220; };
    for (const auto& t : texts) {
        // An empty string means the label passed; otherwise the text becomes the failure message.
        const QString fault =
            PressconTest::pictureLabelFault(picture, page->findChild<QLabel*>(t[0]), QString(t[1]), language, onShape);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
    }
    // The row's tag is part of the name, so each language gets a picture of its own.
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formUserSetting_") + QLatin1String(QTest::currentDataTag()))
                 .isEmpty());
}

void TestFormUserSetting::buttonsForTheMainWindow()
{
    // Compares pointers: the public members must be the very buttons found by object name, not
    // copies.
    QCOMPARE(m_page->minimizeButton, m_page->findChild<QPushButton*>("pbMinimize"));
    QCOMPARE(m_page->fullScreenButton, m_page->findChild<QPushButton*>("pbFullScreen"));
    QCOMPARE(m_page->shutDownButton, m_page->findChild<QPushButton*>("pbShutDown"));
    QCOMPARE(m_page->minimizeButton->text(), QString("Minimize"));
    QCOMPARE(m_page->fullScreenButton->text(), QString("Full Screen"));
    QCOMPARE(m_page->shutDownButton->text(), QString("Shut Down"));
}

void TestFormUserSetting::picture()
{
    QVERIFY(!PageHarness::saveScreen(m_page, "formUserSetting").isEmpty());
}

// Supplies main() with the application object that widgets need. The moc file is included after it
// because the Q_OBJECT class is defined in this source file, not in a header.
QTEST_MAIN(TestFormUserSetting)
#include "tst_formusersetting.moc"
