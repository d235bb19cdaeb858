// The manual-command strip: bindings, the held flag, the purge rule and the browser button.
#include "mancom.h"
#include "panelstate.h"

#include <pageharness.h>

#include "datastore.h"
#include <mivo/widgets/pushbutton.h>

#include <QGridLayout>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using PressconTest::PageHarness;

namespace {

// The tests build the manual-command panel on a small variable database held as text, work its
// buttons with simulated mouse events and read the outcome back from the data store and the panel.
// Before each test init() makes a new harness, signs in at level 1 and builds the panel; cleanup()
// drops the harness and clears the global main window pointer. The table in buttons_data() feeds
// buttons(), which runs once per row. The other tests cover rules that span several buttons or
// need a changed store.
const char* const kDb = R"(
var Dummy int
var RSFirefox bool default=0
var MSEnbAutPrg bool default=1 descr="Automatic purge enabled"
var HMI_MCmdClOp bool
var HMI_MCmdClCl bool
var HMI_MCmdCor1Fw bool
var HMI_MCmdCor1Bw bool
var HMI_MCmdInj bool
var HMI_MCmdSck bool
var HMI_ReqGrLub bool
var HMI_MCmdEjBw bool
var HMI_MCmdEjFw bool
var HMI_MCmdCor2Fw bool
var HMI_MCmdCor2Bw bool
var HMI_ReqAPrg bool
var HMI_MCmdDos bool
var HMI_ReqTckAdj bool
var HMI_MCmdSftDrOpn bool
var HMI_MCmdSftDrCls bool
var HMI_MCmdAirBls1 bool
var HMI_MCmdAirBls2 bool
var HMI_MCmdInjUFw bool
var HMI_MCmdInjUBw bool
var HMI_MCmdDieHgtBw bool
var HMI_MCmdDieHgtFw bool
)";

// Stands in for the main window's menu-key handler.
class MenuKeyReceiver : public QWidget {
    Q_OBJECT
public:
    QStringList keys;
public slots:
    // This type is local to the test, so the panel can reach the slot only through the
    // meta-object. Its name and its QString parameter are part of what is tested.
    void menuChoosedPage(const QString& key) { keys << key; }
};

}

class TestManCom : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void buttons_data();
    void buttons();
    void oneFlagNotACount();
    void injectionSwitchesAutomaticPurgeOff();
    void refusedInjectionTriggersNothing();
    void browserButtonFollowsRSFirefox();
    void browserButtonCallsTheMainWindow();
    void secondProfilePageIsNeverShown();
    void picture();

private:
    // Searches by object name and by type, so a missing child and a child of another class both
    // give null. Callers have to check the result before using it.
    Mivo::Widgets::PushButton* bound(const QString& name) const
    {
        return m_panel->findChild<Mivo::Widgets::PushButton*>(name);
    }
    bool value(const char* name) const { return m_h->store()->getValueAsBool(name); }

    std::unique_ptr<PageHarness> m_h;
    // Valid only between init() and cleanup(): cleanup() neither deletes it nor sets it to null,
    // and the next init() overwrites it.
    ManCom* m_panel = nullptr;
};

void TestManCom::init()
{
    m_h = std::make_unique<PageHarness>(QString::fromUtf8(kDb));
    // A failed check returns from init() here, so no panel is built on a database that could not
    // be read.
    QVERIFY2(m_h->isReady(), qPrintable(m_h->error()));
    // Level 1 is the base the refusal test builds on: it raises a limit to 2, just above this
    // session.
    m_h->store()->accessLevel(1);
    m_panel = m_h->build<ManCom>(nullptr);
    m_panel->resize(768, 272);
}

void TestManCom::cleanup()
{
    m_h.reset();
    // A test may have stored the address of a widget on its own stack here. That widget is gone by
    // now, so the pointer must not reach the next test.
    PanelState::mainWindow = nullptr;
}

// Positions are grid indices with gaps: columns 2, 5 and 8 have no row here. ComCore1In, for
// example, is the third button of its line but sits in column 3.
void TestManCom::buttons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QString>("variable");
    QTest::addColumn<int>("interval");   // 0: the library's default
    // States whether manualKeyDown must be true while the button is held. It is false for
    // ComPurge, ComGateOpening and ComGateClosing, which still drive their variables.
    QTest::addColumn<bool>("reportsHeld");

    QTest::newRow("ComMoldOpen") << "ComMoldOpen" << 0 << 0 << "HMI_MCmdClOp" << 100 << true;
    QTest::newRow("ComMoldClose") << "ComMoldClose" << 0 << 1 << "HMI_MCmdClCl" << 100 << true;
    QTest::newRow("ComCore1In") << "ComCore1In" << 0 << 3 << "HMI_MCmdCor1Fw" << 100 << true;
    QTest::newRow("ComCore1Out") << "ComCore1Out" << 0 << 4 << "HMI_MCmdCor1Bw" << 100 << true;
    QTest::newRow("ComInjection") << "ComInjection" << 0 << 6 << "HMI_MCmdInj" << 0 << true;
    QTest::newRow("ComSuckBack") << "ComSuckBack" << 0 << 7 << "HMI_MCmdSck" << 0 << true;
    QTest::newRow("ComLubrication") << "ComLubrication" << 0 << 10 << "HMI_ReqGrLub" << 200 << true;
    QTest::newRow("ComEjectBw") << "ComEjectBw" << 1 << 0 << "HMI_MCmdEjBw" << 0 << true;
    QTest::newRow("ComEjectFw") << "ComEjectFw" << 1 << 1 << "HMI_MCmdEjFw" << 0 << true;
    QTest::newRow("ComCore2In") << "ComCore2In" << 1 << 3 << "HMI_MCmdCor2Fw" << 100 << true;
    QTest::newRow("ComCore2Out") << "ComCore2Out" << 1 << 4 << "HMI_MCmdCor2Bw" << 100 << true;
    QTest::newRow("ComPurge") << "ComPurge" << 1 << 6 << "HMI_ReqAPrg" << 0 << false;
    QTest::newRow("ComDosing") << "ComDosing" << 1 << 7 << "HMI_MCmdDos" << 0 << true;
    QTest::newRow("ComAutoMoldAdjust") << "ComAutoMoldAdjust" << 1 << 9 << "HMI_ReqTckAdj" << 100 << true;
    QTest::newRow("ComGateOpening") << "ComGateOpening" << 2 << 0 << "HMI_MCmdSftDrOpn" << 0 << false;
    QTest::newRow("ComGateClosing") << "ComGateClosing" << 2 << 1 << "HMI_MCmdSftDrCls" << 0 << false;
    QTest::newRow("ComAirBlow1") << "ComAirBlow1" << 2 << 3 << "HMI_MCmdAirBls1" << 0 << true;
    QTest::newRow("ComAirBlow2") << "ComAirBlow2" << 2 << 4 << "HMI_MCmdAirBls2" << 0 << true;
    QTest::newRow("ComCarriageFw") << "ComCarriageFw" << 2 << 6 << "HMI_MCmdInjUFw" << 200 << true;
    QTest::newRow("ComCarriageBw") << "ComCarriageBw" << 2 << 7 << "HMI_MCmdInjUBw" << 200 << true;
    QTest::newRow("ComIncMHeight") << "ComIncMHeight" << 2 << 9 << "HMI_MCmdDieHgtBw" << 0 << true;
    QTest::newRow("ComDecMHeight") << "ComDecMHeight" << 2 << 10 << "HMI_MCmdDieHgtFw" << 0 << true;
}

void TestManCom::buttons()
{
    QFETCH(QString, button);
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QString, variable);
    QFETCH(int, interval);
    QFETCH(bool, reportsHeld);

    Mivo::Widgets::PushButton* b = bound(button);
    QVERIFY(b);
    QCOMPARE(b->variableName(), variable);
    // An interval of 0 is checked against a newly made button instead of a fixed number, so these
    // rows keep passing if the library changes its default.
    if (interval > 0)
        QCOMPARE(b->emitInterval(), interval);
    else
        QCOMPARE(b->emitInterval(), Mivo::Widgets::PushButton(nullptr).emitInterval());
    QVERIFY(b->text().isEmpty());
    QVERIFY(!b->icon().isNull());
    QCOMPARE(b->iconSize(), QSize(60, 60));
    QCOMPARE(b->focusPolicy(), Qt::NoFocus);
    auto* grid = m_panel->findChild<QGridLayout*>("gridLayout");
    // If the button is not in the grid, indexOf() gives -1 and getItemPosition() leaves these
    // values alone. The row then stays -1 and the comparison below fails.
    int r = -1, c = -1, rs = 0, cs = 0;
    grid->getItemPosition(grid->indexOf(b), &r, &c, &rs, &cs);
    QCOMPARE(r, row);
    QCOMPARE(c, column);

    // The button commands its variable while it is held; the strip notes the hold.
    const std::string var = variable.toStdString();
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    QVERIFY(m_h->store()->getValueAsBool(var));
    // Read between press and release, because after the release the flag is false for every row
    // and could no longer tell the two kinds of button apart.
    QCOMPARE(m_panel->manualKeyDown, reportsHeld);
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
    QVERIFY(!m_h->store()->getValueAsBool(var));
    QVERIFY(!m_panel->manualKeyDown);
}

void TestManCom::oneFlagNotACount()
{
    QTest::mousePress(m_panel->ComMoldOpen, Qt::LeftButton);
    QTest::mousePress(m_panel->ComEjectFw, Qt::LeftButton);
    QVERIFY(m_panel->manualKeyDown);
    // Both presses set the same flag and only the second button is released. A counter would still
    // stand at 1 here; the single flag is already false.
    QTest::mouseRelease(m_panel->ComEjectFw, Qt::LeftButton);
    QVERIFY(!m_panel->manualKeyDown);   // the mould key let go at the touch elsewhere: one flag
    // Lets the mould button go before the purge check, so that no earlier press is still open when
    // the flag is read again.
    QTest::mouseRelease(m_panel->ComMoldOpen, Qt::LeftButton);

    // Purge and the gate never set the flag.
    QTest::mousePress(m_panel->ComPurge, Qt::LeftButton);
    QVERIFY(!m_panel->manualKeyDown);
    QTest::mouseRelease(m_panel->ComPurge, Qt::LeftButton);
}

void TestManCom::injectionSwitchesAutomaticPurgeOff()
{
    // The database text declares this variable with default=1, so the test starts with automatic
    // purge on.
    QVERIFY(value("MSEnbAutPrg"));
    PageHarness::click(m_panel->ComSuckBack);
    QVERIFY(value("MSEnbAutPrg"));   // other buttons leave it alone
    PageHarness::click(m_panel->ComInjection);
    QVERIFY(!value("MSEnbAutPrg"));
    // The second click tells switching off from toggling: a toggle would go true, false, true,
    // while the expected course is true, false, false.
    PageHarness::click(m_panel->ComInjection);
    QVERIFY(!value("MSEnbAutPrg"));
}

void TestManCom::refusedInjectionTriggersNothing()
{
    // The operator's level opens the purge switch but not the injection: the press is refused
    // and leaves the automatic purge as it was.
    m_h->store()->getDescription("HMI_MCmdInj").levels[3] = 2;
    // The session has level 1 and the limit was just set to 2, so the press must change neither
    // the command variable nor the held flag.
    QTest::mousePress(m_panel->ComInjection, Qt::LeftButton);
    QVERIFY(!value("HMI_MCmdInj"));
    QVERIFY(!m_panel->manualKeyDown);
    QVERIFY(value("MSEnbAutPrg"));
    QTest::mouseRelease(m_panel->ComInjection, Qt::LeftButton);
    // Checked again because the release is an event of its own and could switch the purge off even
    // though the press was refused.
    QVERIFY(value("MSEnbAutPrg"));
}

void TestManCom::browserButtonFollowsRSFirefox()
{
    // RSFirefox is declared with default=0, so the button starts disabled and shows the spare
    // picture.
    QVERIFY(!m_panel->menuProcessControl2->isEnabled());
    // QIcon has no comparison of its own, so both icons are rendered at the same size and compared
    // as images.
    QCOMPARE(m_panel->menuProcessControl2->icon().pixmap(60, 60).toImage(),
             QIcon(":/1SpareBtn.png").pixmap(60, 60).toImage());
    m_h->store()->setValue("RSFirefox", true);
    QVERIFY(m_panel->menuProcessControl2->isEnabled());   // at once
    // The enabled state is expected right after the write, but the new icon is checked only once
    // the panel has been hidden and shown again.
    m_panel->hide();
    m_panel->show();
    QVERIFY(m_panel->menuProcessControl2->isEnabled());
    QCOMPARE(m_panel->menuProcessControl2->icon().pixmap(60, 60).toImage(),
             QIcon(":/mozilla-ON.png").pixmap(60, 60).toImage());
}

void TestManCom::browserButtonCallsTheMainWindow()
{
    MenuKeyReceiver mainWindow;
    // The receiver lives on this test's stack; cleanup() clears the pointer after the test has
    // returned.
    PanelState::mainWindow = &mainWindow;
    m_h->store()->setValue("RSFirefox", true);
    m_panel->hide();
    m_panel->show();
    QTest::mousePress(m_panel->menuProcessControl2, Qt::LeftButton);
    // The key must be sent on release, not on press. Comparing the whole list afterwards also
    // proves that it was sent exactly once.
    QVERIFY(mainWindow.keys.isEmpty());
    QTest::mouseRelease(m_panel->menuProcessControl2, Qt::LeftButton);
    QCOMPARE(mainWindow.keys, QStringList { "menuProcessControl2" });
    QVERIFY(!m_panel->manualKeyDown);
    QCOMPARE(m_panel->ComPrintScreen->focusPolicy() == Qt::NoFocus, false);
}

void TestManCom::secondProfilePageIsNeverShown()
{
#if __has_include("moldclosingprofile.h")
    QWidget* page = m_panel->profilePage();
    QVERIFY(page);
    QCOMPARE(page->metaObject()->className(), "MoldClosingProfile");
    // Without a parent the page would open as a window of its own if shown, so it must still be
    // hidden after the panel itself is shown again.
    QVERIFY(page->parentWidget() == nullptr);
    m_panel->hide();
    m_panel->show();
    QVERIFY(page->isHidden());
#else
    QVERIFY(m_panel->profilePage() == nullptr);
#endif
}

void TestManCom::picture()
{
    // Turns the browser button on first, so that the saved picture shows it in its enabled state.
    m_h->store()->setValue("RSFirefox", true);
    m_panel->hide();
    m_panel->show();
    QVERIFY(!PageHarness::saveScreen(m_panel, "ManCom").isEmpty());
}

// Two classes in this source file use Q_OBJECT, so the generated moc file has to be included after
// their definitions.
QTEST_MAIN(TestManCom)
#include "tst_mancom.moc"
