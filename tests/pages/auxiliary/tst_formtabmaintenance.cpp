// Maintenance page on its variables and the controller stand-in: the tabs, the
// store indices the main window reads, the capture, mode and maintenance enabling rules, the
// lubrication tabs that follow the hardware configuration at each show, and pictures.
#include "formtabmaintenance.h"

#include "auxiliaryfixture.h"

#include "datastore.h"

#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/combobox.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/led.h>

#include <QtTest>

using PressconTest::PageHarness;

// The enabling rules are tested from both sides: through clicks and choices on the page, and
// through changes that come from the controller.
class TestFormTabMaintenance : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void tabsAndIndices();
    void captureRule_data();
    void captureRule();
    void modeChangeWhileCaptureOff();
    void maintenanceRule();
    void lubricationFollowsHardware_data();
    void lubricationFollowsHardware();
    void lamps();
    void pictures();

private:
    template <class T = QWidget>
    T* w(const char* name) const { return page->findChild<T*>(QLatin1String(name)); }
    // Sets a value on the controller side and returns once the store has it. It does not use the
    // page, so it also prepares values before the page is built.
    void setController(const char* name, int value)
    {
        // The page's own writes reach the controller first, so that none lands after this one.
        QTRY_COMPARE(h->controllerInt(name), h->store()->getValueAsInt(name));
        QVERIFY(h->setControllerInt(name, value));
        QVERIFY(h->waitForStoreInt(name, value));
    }
    // The order is mode, kind, the three page selectors and the interval, the same as in the rows
    // of captureRule_data(); the lists are compared entry by entry.
    QList<bool> captureStates() const
    {
        QList<bool> s;
        for (const char* n : {"mivoCBScrCaptMode", "mivoCBScrCaptKind", "mivoCBEnScrCaptPag1", "mivoCBEnScrCaptPag2",
                              "mivoCBEnScrCaptPag3", "mivoEdScrCaptSched"})
            s << w(n)->isEnabled();
        return s;
    }

    std::unique_ptr<PageHarness> h;
    // Set by each test and cleared in cleanup(), as the page does not outlive its harness.
    formTabMaintenance* page = nullptr;
};

void TestFormTabMaintenance::init()
{
    h = AuxiliaryTest::makeHarness();
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
}

void TestFormTabMaintenance::cleanup()
{
    h.reset();
    page = nullptr;
}

void TestFormTabMaintenance::tabsAndIndices()
{
    page = h->build<formTabMaintenance>(nullptr);
    QCOMPARE(page->objectName(), QStringLiteral("formTabMaintenance"));
    // The page opens on its last tab, the screen capture settings.
    QCOMPARE(page->currentIndex(), 4);
    QStringList texts, objects;
    for (int i = 0; i < page->count(); ++i) {
        texts << page->tabText(i);
        objects << page->widget(i)->objectName();
    }
    QCOMPARE(texts, (QStringList{"     Lubrication    ", "   Lubrication Inj    ", "   Lubrication Oil   ",
                                 "     Maintenance     ", "     Screen capture setting     "}));
    QCOMPARE(objects, (QStringList{"LUBRICATIONTab", "LUBRICATIONINJTab", "OilTab", "MAINTENANCE", "options"}));
    const auto idx = [this](const char* n) { return h->store()->indexOf(n); };
    QCOMPARE(page->scrCaptEnableIndex, idx("ScrCaptEnable"));
    QCOMPARE(page->scrCaptModeIndex, idx("ScrCaptMode"));
    QCOMPARE(page->scrCaptSchedIndex, idx("ScrCaptSched"));
    QCOMPARE(page->scrCaptKindIndex, idx("ScrCaptKind"));
    QCOMPARE(page->scrCaptPage1Index, idx("EnScrCaptPag1"));
    QCOMPARE(page->scrCaptPage2Index, idx("EnScrCaptPag2"));
    QCOMPARE(page->scrCaptPage3Index, idx("EnScrCaptPag3"));
    // Comparing the indices alone would also succeed if both sides were the negative index of an
    // unknown name, so the mode's index must be a real one.
    QVERIFY(page->scrCaptModeIndex >= 0);
    for (QWidget* child : page->findChildren<QWidget*>()) {
        const QString var = child->property("variableName").toString();
        if (!var.isEmpty())
            QVERIFY2(h->store()->indexOf(var.toStdString()) >= 0, qPrintable(var));
    }
}

void TestFormTabMaintenance::captureRule_data()
{
    QTest::addColumn<bool>("capture");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QList<bool>>("enabled"); // mode, kind, pages 1-3, interval
    // Capture off disables the six widgets whatever the mode. Capture on enables mode, kind and
    // interval, and the page selectors only in mode 1.
    QTest::newRow("off, mode 1") << false << 1 << QList<bool>{false, false, false, false, false, false};
    QTest::newRow("off, mode 0") << false << 0 << QList<bool>{false, false, false, false, false, false};
    QTest::newRow("on, mode 0") << true << 0 << QList<bool>{true, true, false, false, false, true};
    QTest::newRow("on, mode 1") << true << 1 << QList<bool>{true, true, true, true, true, true};
    QTest::newRow("on, mode 2") << true << 2 << QList<bool>{true, true, false, false, false, true};
}

void TestFormTabMaintenance::captureRule()
{
    QFETCH(bool, capture);
    QFETCH(int, mode);
    QFETCH(QList<bool>, enabled);
    // Both values are in the store before the build, so the states compared first are those the
    // page sets at its show.
    setController("ScrCaptMode", mode);
    setController("ScrCaptEnable", capture ? 1 : 0);
    // At the show the rules agree with the stored state.
    page = h->build<formTabMaintenance>(nullptr);
    QCOMPARE(captureStates(), enabled);
    // The operator's toggle runs the rule again: twice brings it back.
    PageHarness::click(w("mivoChkPrtScr"));
    // Waits for the first toggle to show before the second click, so the rule really runs twice
    // and the final state is the result of the last run.
    QTRY_COMPARE(w<QCheckBox>("mivoChkPrtScr")->isChecked(), !capture);
    PageHarness::click(w("mivoChkPrtScr"));
    QTRY_COMPARE(w<QCheckBox>("mivoChkPrtScr")->isChecked(), capture);
    QCOMPARE(captureStates(), enabled);
    QTRY_COMPARE(h->controllerInt("ScrCaptEnable"), capture ? 1 : 0);
}

void TestFormTabMaintenance::modeChangeWhileCaptureOff()
{
    setController("ScrCaptEnable", 1);
    setController("ScrCaptMode", 0);
    page = h->build<formTabMaintenance>(nullptr);
    QVERIFY(!w("mivoCBEnScrCaptPag1")->isEnabled());
    // With capture on, the operator chooses mode 1 and back.
    PageHarness::choose(w("mivoCBScrCaptMode"), 1);
    QTRY_VERIFY(w("mivoCBEnScrCaptPag2")->isEnabled());
    PageHarness::choose(w("mivoCBScrCaptMode"), 2);
    QTRY_VERIFY(!w("mivoCBEnScrCaptPag2")->isEnabled());
    // Capture off; a mode change from elsewhere enables the selectors until the next show.
    PageHarness::click(w("mivoChkPrtScr"));
    QTRY_VERIFY(!w("mivoCBScrCaptMode")->isEnabled());
    // Waits first for the page's own mode 2 to reach the controller, then changes it to 1 there,
    // as if from another place.
    setController("ScrCaptMode", 1);
    QTRY_VERIFY(w("mivoCBEnScrCaptPag3")->isEnabled());
    // The mode rule alone has run: the selectors are enabled while the mode box stays disabled
    // from the capture switch. The next show applies both rules together.
    QVERIFY(!w("mivoCBScrCaptMode")->isEnabled());
    page->hide();
    page->show();
    QVERIFY(!w("mivoCBEnScrCaptPag3")->isEnabled());
}

void TestFormTabMaintenance::maintenanceRule()
{
    page = h->build<formTabMaintenance>(nullptr);
    // Brings the maintenance tab to the front, so that its main switch can be clicked.
    page->setCurrentIndex(3);
    const char* periods[5] = {"mivoChkDy", "mivoChkWk", "mivoChkMn", "mivoChkHY", "mivoChkYr"};
    // The day and month settings do not depend on the main switch and must still be enabled at the
    // end, when it is off.
    const char* always[6] = {"mivoComboBox_8", "mivoEditInteger_6", "mivoComboBox", "mivoEditInteger_8",
                             "mivoComboBox_2", "mivoEditInteger_7"};
    // SEnableCheck starts clear: the show disabled the period boxes.
    for (const char* n : periods)
        QVERIFY2(!w(n)->isEnabled(), n);
    PageHarness::click(w("mivoChkMaintenance"));
    QTRY_COMPARE(h->controllerInt("SEnableCheck"), 1);
    // Read without retrying: once the controller has the 1, the page must already have enabled the
    // period boxes.
    for (const char* n : periods)
        QVERIFY2(w(n)->isEnabled(), n);
    // A change from the controller reaches the rule too.
    setController("SEnableCheck", 0);
    for (const char* n : periods)
        QVERIFY2(!w(n)->isEnabled(), n);
    for (const char* n : always)
        QVERIFY2(w(n)->isEnabled(), n);
}

void TestFormTabMaintenance::lubricationFollowsHardware_data()
{
    QTest::addColumn<bool>("grease");
    QTest::addColumn<bool>("oil");
    // Two separate flags, one for each tab; in the row "grease only" the two tabs must differ.
    QTest::newRow("neither") << false << false;
    QTest::newRow("grease only") << true << false;
    QTest::newRow("both") << true << true;
}

void TestFormTabMaintenance::lubricationFollowsHardware()
{
    QFETCH(bool, grease);
    QFETCH(bool, oil);
    page = h->build<formTabMaintenance>(nullptr);
    // Both flags are still 0 at the first show, so the two tabs start disabled.
    QVERIFY(!w("LUBRICATIONINJTab")->isEnabled());
    QVERIFY(!w("OilTab")->isEnabled());
    setController("HwCfgGrLbrInj", grease);
    setController("HwCfgOilLbr", oil);
    // Taken while the page is shown, and again at the next show.
    QCOMPARE(w("LUBRICATIONINJTab")->isEnabled(), grease);
    QCOMPARE(w("OilTab")->isEnabled(), oil);
    page->hide();
    page->show();
    QCOMPARE(w("LUBRICATIONINJTab")->isEnabled(), grease);
    QCOMPARE(w("OilTab")->isEnabled(), oil);
    QVERIFY(w("LUBRICATIONTab")->isEnabled());
    // The tab stays choosable; the form's own disabled fields stay disabled.
    page->setCurrentIndex(1);
    QCOMPARE(page->currentIndex(), 1);
    // These two are disabled in the form itself, so enabling the tab around them must not enable
    // them.
    QVERIFY(!w("mivoEditInteger_9")->isEnabled());
    QVERIFY(!w("mivoLabel_16")->isEnabled());
    // isEnabled() takes the parents into account, so this field follows its tab: it can be used
    // only when the grease flag is set.
    QCOMPARE(w("mivoEditInteger_39")->isEnabled(), grease);
    QVERIFY(w("mivoEditInteger_34")->isEnabled());
}

void TestFormTabMaintenance::lamps()
{
    page = h->build<formTabMaintenance>(nullptr);
    // Paths relative to the working folder, unlike the core-pull page, whose lamps use the full
    // application folder. The strings must match exactly.
    const QStringList blue{"0:./image/led_circle_black.svg", "1:./image/led_circle_blue.svg"};
    const QStringList lime{"0:./image/led_circle_black.svg", "1:./image/led_circle_lime.svg"};
    for (const char* n : {"mivoLED2_4", "mivoLED2_5", "mivoLED2_8", "mivoLED2_9", "mivoLED2_10"})
        QCOMPARE(w<Mivo::Widgets::LED>(n)->choices(), blue);
    // Same black picture for 0, but lime instead of blue for 1.
    for (const char* n : {"mivoLED2_6", "mivoLED2_7", "mivoLED2_11", "mivoLED2_12"})
        QCOMPARE(w<Mivo::Widgets::LED>(n)->choices(), lime);
    QCOMPARE(w<Mivo::Widgets::LED>("mivoLED2_12")->variableName(), QStringLiteral("IDOilLbrLowPrs"));
    QCOMPARE(w<Mivo::Widgets::Label>("mivoLabel_24")->variableName(), QStringLiteral("ETOnOilLoPrs"));
}

void TestFormTabMaintenance::pictures()
{
    // The hardware flags, capture and mode 1 are set first so that the pictures show the tabs and
    // selectors enabled.
    setController("HwCfgGrLbrInj", 1);
    setController("HwCfgOilLbr", 1);
    setController("ScrCaptEnable", 1);
    setController("ScrCaptMode", 1);
    setController("ODMGrs", 1);
    page = h->build<formTabMaintenance>(nullptr);
    // In tab order. The last entry has the plain page name because tab 4 is the one the page opens
    // on.
    const char* names[5] = {"formTabMaintenance_lubrication", "formTabMaintenance_lubricationinj",
                            "formTabMaintenance_oil", "formTabMaintenance_maintenance", "formTabMaintenance"};
    for (int i = 0; i < 5; ++i) {
        page->setCurrentIndex(i);
        QVERIFY(!PageHarness::saveScreen(page, names[i]).isEmpty());
    }
}

QTEST_MAIN(TestFormTabMaintenance)
#include "tst_formtabmaintenance.moc"
