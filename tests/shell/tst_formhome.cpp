// The home menu: its 63 keys, what each sends, and the browser entry rule.
#include "formhome.h"

#include <pageharness.h>

#include "datastore.h"

#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using PressconTest::PageHarness;

namespace {
// RSFirefox starts at 0, so a new page comes up without its browser entry. ScrPlDmtInj is there
// for the hidden field that layout() looks at.
const char* const kDb = R"(
var Dummy int
var ScrPlDmtInj int default=55 descr="Screw diameter"
var RSFirefox bool default=0 descr="Web browser offered"
)";
}

// Each test works on a page and store of its own, built in init(), so a value one test writes does
// not reach the next.
class TestFormHome : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void keys_data();
    void keys();
    void everyButtonIsAKey();
    void repeatedPressesRepeat();
    void browserEntryFollowsRSFirefox();
    void multiToggleKeyNotOffered();
    void layout();
    void picture();

private:
    std::unique_ptr<PageHarness> m_h;
    // Set by init() and valid only as long as m_h holds the harness; nothing here deletes it.
    formHome* m_home = nullptr;
};

// If the harness is not ready, the check returns before the page is built. Qt Test then skips the
// test function, so no test runs with a null m_home.
void TestFormHome::init()
{
    m_h = std::make_unique<PageHarness>(QString::fromUtf8(kDb));
    QVERIFY2(m_h->isReady(), qPrintable(m_h->error()));
    m_home = m_h->build<formHome>(nullptr);
}

void TestFormHome::cleanup()
{
    // The pointer is cleared along with the harness, so it is not left pointing at a page that is
    // gone.
    m_h.reset();
    m_home = nullptr;
}

// One row per key that can be shown: 62 rows. The 63rd button, menuMold4, is left out because
// keys() requires its key to be visible. The row name repeats the key, so a failure names the
// button.
void TestFormHome::keys_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    // An empty text means that the button itself carries no caption.
    QTest::newRow("menuMold0") << QString("menuMold0") << QString("");
    // The two leading spaces belong to the caption and are compared exactly, so a change of
    // spacing on the page has to be made here too.
    QTest::newRow("menuMold1") << QString("menuMold1") << QString("  Mold Protect");
    QTest::newRow("menuMold2") << QString("menuMold2") << QString("  Mold Install");
    QTest::newRow("menuMold3") << QString("menuMold3") << QString("  Clamp Force");
    QTest::newRow("menuEjector0") << QString("menuEjector0") << QString("");
    QTest::newRow("menuEjector1") << QString("menuEjector1") << QString("  Option");
    QTest::newRow("menuEjector2") << QString("menuEjector2") << QString("  Air Blows");
    QTest::newRow("menuEjector3") << QString("menuEjector3") << QString("  Robot");
    QTest::newRow("menuCore0") << QString("menuCore0") << QString("");
    QTest::newRow("menuCore1") << QString("menuCore1") << QString("  Air Blows");
    QTest::newRow("menuCore2") << QString("menuCore2") << QString("  Unscrew core 1");
    QTest::newRow("menuCore3") << QString("menuCore3") << QString("  Unscrew core 2");
    QTest::newRow("menuCore4") << QString("menuCore4") << QString("  Speed/Pressure");
    QTest::newRow("menuInjection0") << QString("menuInjection0") << QString("");
    QTest::newRow("menuInjection1") << QString("menuInjection1") << QString("  Option");
    QTest::newRow("menuInjection2") << QString("menuInjection2") << QString("  Auto purge");
    QTest::newRow("menuInjection3") << QString("menuInjection3") << QString("  Valve Gate");
    QTest::newRow("menuInjection4") << QString("menuInjection4") << QString("  Full Graph");
    QTest::newRow("menuDosing0") << QString("menuDosing0") << QString("");
    QTest::newRow("menuDosing1") << QString("menuDosing1") << QString("  Shot size");
    QTest::newRow("menuDosing2") << QString("menuDosing2") << QString("  Extrusion");
    QTest::newRow("menuDosing3") << QString("menuDosing3") << QString("  Injector Unit");
    QTest::newRow("menuHeating0") << QString("menuHeating0") << QString("");
    QTest::newRow("menuHeating1") << QString("menuHeating1") << QString("  Settings");
    QTest::newRow("menuHeating2") << QString("menuHeating2") << QString("  Reservation");
    QTest::newRow("menuMoldHeating0") << QString("menuMoldHeating0") << QString("");
    QTest::newRow("menuMoldHeating1") << QString("menuMoldHeating1") << QString("  Settings");
    QTest::newRow("menuMoldHeating2") << QString("menuMoldHeating2") << QString("  Reservation");
    QTest::newRow("menuSetting0") << QString("menuSetting0") << QString("");
    QTest::newRow("menuSetting1") << QString("menuSetting1") << QString("  Functions / Timer");
    QTest::newRow("menuSetting2") << QString("menuSetting2") << QString("  Lubrication");
    QTest::newRow("menuSetting3") << QString("menuSetting3") << QString("  Maintenance");
    QTest::newRow("menuSetting4") << QString("menuSetting4") << QString("  Screen capture");
    QTest::newRow("menuProduction0") << QString("menuProduction0") << QString("");
    QTest::newRow("menuProduction1") << QString("menuProduction1") << QString("  Product counter");
    QTest::newRow("menuProduction2") << QString("menuProduction2") << QString("  Stop Machine");
    QTest::newRow("menuProduction3") << QString("menuProduction3") << QString("  Article Notes");
    QTest::newRow("menuRecipes0") << QString("menuRecipes0") << QString("");
    QTest::newRow("menuRecipes1") << QString("menuRecipes1") << QString("  Setup data");
    QTest::newRow("menuProcessControl0") << QString("menuProcessControl0") << QString("");
    QTest::newRow("menuProcessControl1") << QString("menuProcessControl1") << QString("  SPC data");
    // This key is visible only while RSFirefox is true, which is why keys() sets the variable for
    // its rows.
    QTest::newRow("menuProcessControl2") << QString("menuProcessControl2") << QString("  WEB Browser");
    QTest::newRow("menuElectricity0") << QString("menuElectricity0") << QString("");
    QTest::newRow("menuElectricity1") << QString("menuElectricity1") << QString("  Consumption");
    QTest::newRow("menuMonitoring0") << QString("menuMonitoring0") << QString("");
    QTest::newRow("menuMonitoring1") << QString("menuMonitoring1") << QString("  Timer");
    QTest::newRow("menuMonitoring4") << QString("menuMonitoring4") << QString("  Job Report");
    QTest::newRow("menuMonitoring2") << QString("menuMonitoring2") << QString("");
    QTest::newRow("menuMonitoring3") << QString("menuMonitoring3") << QString("Remote Assistance");
    QTest::newRow("menuInputOutput0") << QString("menuInputOutput0") << QString("");
    // Not the same key as menuInputOutput0: the underscore is part of the name that is sent, and
    // both buttons exist.
    QTest::newRow("menuInputOutput_0") << QString("menuInputOutput_0") << QString("  Input");
    QTest::newRow("menuInputOutput1") << QString("menuInputOutput1") << QString("  Output");
    QTest::newRow("menuInputOutput2") << QString("menuInputOutput2") << QString("  Input/Output");
    QTest::newRow("menuGraphSetting0") << QString("menuGraphSetting0") << QString("");
    QTest::newRow("menuGraphSetting1") << QString("menuGraphSetting1") << QString("  Setting");
    QTest::newRow("menuGraphSetting2") << QString("menuGraphSetting2") << QString("  View");
    QTest::newRow("menuGraphSetting3") << QString("menuGraphSetting3") << QString("  Data");
    QTest::newRow("menuAlarm0") << QString("menuAlarm0") << QString("");
    QTest::newRow("menuAlarm1") << QString("menuAlarm1") << QString("  Alarm history");
    QTest::newRow("menuAlarm2") << QString("menuAlarm2") << QString("  Option");
    QTest::newRow("menuProcessTime0") << QString("menuProcessTime0") << QString("");
    QTest::newRow("menuProcessTime1") << QString("menuProcessTime1") << QString("  Process time");
}

// Runs once per row and checks the caption, the visibility and the moment of sending. The name
// goes out on release over the button, neither on the press nor after sliding away.
void TestFormHome::keys()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    m_h->store()->setValue("RSFirefox", true);
    // Showing the page anew makes it take up RSFirefox; without the variable set, the row for
    // menuProcessControl2 would fail at the visibility check.
    m_home->hide();
    m_home->show();
    auto* button = m_home->findChild<QPushButton*>(key);
    QVERIFY(button);
    QCOMPARE(button->text(), text);
    QVERIFY(button->isVisible());
    QVERIFY(button->isEnabled());
    QSignalSpy chosen(m_home, &formHome::chooseFromMenu);
    // A touch that begins on the key and slides off it (a swipe) sends nothing.
    const QPoint off(button->width() + 40, button->height() / 2);
    // The point `off` is in the button's own coordinates, 40 pixels past its right edge at half
    // height: for menuMold0, 60 by 60, that is (100, 30).
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    QTest::mouseMove(button, off);
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, off);
    // This also rules out sending on the press, since the whole gesture has ended with no signal.
    QCOMPARE(chosen.count(), 0);
    // The key goes out when the touch ends on it.
    QTest::mousePress(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    QCOMPARE(chosen.count(), 0);
    QTest::mouseRelease(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
    QCOMPARE(chosen.count(), 1);
    // The signal carries the object name, not the caption. Renaming a button on the page therefore
    // changes what the receiver of chooseFromMenu gets.
    QCOMPARE(chosen.at(0).at(0).toString(), key);
}

// Goes through the buttons the page really has, where keys() goes through a fixed table. A button
// added without a key, or with the name of another, is noticed here.
void TestFormHome::everyButtonIsAKey()
{
    const QList<QPushButton*> buttons = m_home->findChildren<QPushButton*>();
    // Hidden buttons are found as well: the 62 keys of the table and menuMold4 make 63.
    QCOMPARE(buttons.size(), 63);
    QSignalSpy chosen(m_home, &formHome::chooseFromMenu);
    m_h->store()->setValue("RSFirefox", true);
    m_home->hide();
    m_home->show();
    QStringList sent;
    for (QPushButton* button : buttons) {
        PageHarness::click(button);
        // Taking the signal out empties the spy for the next round. A button that sent twice would
        // leave its second name behind, and the next button's comparison would fail.
        sent << chosen.takeFirst().at(0).toString();
        QCOMPARE(sent.last(), button->objectName());
    }
    QCOMPARE(sent.size(), 63);
    // The set drops duplicates: two buttons with the same object name would pass the comparison in
    // the loop but give 62 here.
    QCOMPARE(QSet<QString>(sent.begin(), sent.end()).size(), 63);
}

// The page keeps no memory of the last choice: pressing the same key again sends it again, with no
// other key needed in between.
void TestFormHome::repeatedPressesRepeat()
{
    QSignalSpy chosen(m_home, &formHome::chooseFromMenu);
    auto* button = m_home->findChild<QPushButton*>("menuMoldHeating0");
    PageHarness::click(button);
    PageHarness::click(button);
    QCOMPARE(chosen.count(), 2);
    QCOMPARE(chosen.at(1).at(0).toString(), QString("menuMoldHeating0"));
}

// The entry follows the variable in two ways: at once when it changes while the menu is shown, and
// at the next showing when it changed while hidden. The steps cover both, in that order.
void TestFormHome::browserEntryFollowsRSFirefox()
{
    auto* web = m_home->findChild<QPushButton*>("menuProcessControl2");
    QVERIFY(web);
    QVERIFY(!web->isVisible());   // RSFirefox false when the page was shown
    // There is no wait between this write and the next check, so the page has to react within the
    // write itself.
    m_h->store()->setValue("RSFirefox", true);
    QVERIFY(web->isVisible());    // taken while the menu is shown
    m_home->hide();
    // Written while the page is hidden. Nothing can be checked yet, because a child of a hidden
    // page is never visible, whatever its own state.
    m_h->store()->setValue("RSFirefox", false);
    m_home->show();               // and at the next showing
    QVERIFY(!web->isVisible());
}

// The clamp page has no multi-toggle tab: its key is never shown, whatever else shows.
void TestFormHome::multiToggleKeyNotOffered()
{
    // The button still exists with its caption and is merely kept hidden, so code that finds it by
    // name gets a valid pointer.
    auto* key = m_home->findChild<QPushButton*>("menuMold4");
    QVERIFY(key);
    QCOMPARE(key->text(), QString("  Multi toggle"));
    // Both states of the browser variable are tried, so that updating one entry at showing does
    // not bring this one out.
    for (bool browser : {false, true}) {
        m_h->store()->setValue("RSFirefox", browser);
        m_home->hide();
        m_home->show();
        // The neighbour must be visible first. Otherwise the next check would also hold on a page
        // that is not shown at all.
        QVERIFY(m_home->findChild<QPushButton*>("menuMold3")->isVisible());
        QVERIFY(!key->isVisible());
    }
}

// Pins names, sizes, texts and positions of selected widgets. Moving or renaming one of them on
// the page means changing the figures here.
void TestFormHome::layout()
{
    QCOMPARE(m_home->objectName(), QString("formHome"));
    QCOMPARE(m_home->size(), QSize(696, 900));
    auto* carrier = m_home->findChild<QWidget*>("mivoEdScrewDiam");
    QVERIFY(carrier);
    // isHidden() asks about the widget's own state, whereas !isVisible() would also be true just
    // because a parent is hidden.
    QVERIFY(carrier->isHidden());
    // The field is never seen, but it still names the variable it is bound to, so removing it from
    // the page would drop that link.
    QCOMPARE(carrier->property("variableName").toString(), QString("ScrPlDmtInj"));
    QCOMPARE(m_home->findChild<QLabel*>("label_109")->text(),
             QString("<html><head/><body><p>Clamp</p></body></html>"));
    QVERIFY(m_home->findChild<QLabel*>("label_124")->text().contains(" Process"));
    // The two keys differ on purpose in this check: one has no icon, while the other must have
    // one.
    QVERIFY(m_home->findChild<QPushButton*>("menuMoldHeating0")->icon().isNull());
    QVERIFY(!m_home->findChild<QPushButton*>("menuMonitoring0")->icon().isNull());
    QCOMPARE(m_home->findChild<QPushButton*>("menuMonitoring2")->geometry(), QRect(535, 152, 51, 51));
    QCOMPARE(m_home->findChild<QPushButton*>("menuMonitoring3")->geometry(), QRect(532, 204, 157, 28));
    QCOMPARE(m_home->findChild<QPushButton*>("menuInputOutput_0")->geometry(), QRect(525, 317, 166, 28));
    QCOMPARE(m_home->findChild<QPushButton*>("menuMold0")->geometry(), QRect(13, 13, 60, 60));
}

void TestFormHome::picture()
{
    // Turned on so that the saved picture includes the browser entry too.
    m_h->store()->setValue("RSFirefox", true);
    m_home->hide();
    m_home->show();
    QVERIFY(!PageHarness::saveScreen(m_home, "formHome").isEmpty());
}

QTEST_MAIN(TestFormHome)
#include "tst_formhome.moc"
