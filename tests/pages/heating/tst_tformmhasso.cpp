// Mould heater boards page on the shipped heater-board variables and the controller stand-in:
// the eight board grids bind their zones, the read-out index tables, paging through the
// board groups, the switching of the two read-out blocks at construction, show and by the
// mould heating switch, and the refresh that follows the blocks on the wire.
#include "tformmhasso.h"

#include "pageharness.h"
#include "panelstate.h"

#include "datastore.h"

#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>

#include <QFile>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QtTest>

using PressconTest::PageHarness;

namespace {

// Puts a connection line and the variables the page needs besides the read-outs in front of the
// shipped heater-board file, so the tests run on the shipped block layout. The zone modes start at
// 1, which makes any reset to 0 show up. The result is empty when the file cannot be opened.
QString fixture()
{
    QFile f(QStringLiteral(PRESSCON_SOURCE_DIR "/resources/dbcfg/63-heaterboards.cfg"));
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QStringLiteral("connection plc host=@PLC_HOST@ port=@PLC_PORT@\n"
                          "var Dummy int\n"
                          "var I_RSCCASSO int default=0 remote=plc addr=100\n"
                          "var RSMTEZ{0..13} int default=1 remote=plc addr=110\n")
        + QString::fromUtf8(f.readAll());
}

// Tries the three bound widget classes in turn. Any other widget, and a null pointer too, gives an
// empty name, which then fails the comparison at the caller.
QString bindingOf(QWidget* w)
{
    if (auto* l = qobject_cast<Mivo::Widgets::Label*>(w))
        return l->variableName();
    if (auto* e = qobject_cast<Mivo::Widgets::EditInteger*>(w))
        return e->variableName();
    if (auto* c = qobject_cast<Mivo::Widgets::ComboBox*>(w))
        return c->variableName();
    return QString();
}

// Pads the number with zeros to five digits: 5000 gives I_ASSO05000, while 10000 already fills the
// width and gives I_ASSO10000.
QString asso(int number)
{
    return QStringLiteral("I_ASSO%1").arg(number, 5, 10, QLatin1Char('0'));
}

// Debug lines of the block switching, collected while a test runs.
QStringList blockLog;
// The handler that was active before init() installed the recorder. Messages that are not about
// the blocks must be passed on to it, or QtTest would never see the warnings announced with
// ignoreMessage().
QtMessageHandler previousHandler = nullptr;
// Matching lines are kept in blockLog and go no further; the rest is forwarded unchanged.
void recordBlockLog(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (text.contains(QLatin1String("ASSO Blocks")))
        blockLog << text;
    else if (previousHandler)
        previousHandler(type, context, text);
}

} // namespace

class TestTFormMHAsso : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void boardGridsBindTheirZones();
    void readoutTablesFollowAddresses();
    void paging_data();
    void paging();
    void boardCountDropWhileSecondGroupShown();
    void constructionSwitchesBlocks_data();
    void constructionSwitchesBlocks();
    void showRereadsBoardsAndSwitch();
    void hideChangesNoBlock();
    void moldSwitchSwitchesBlocks();
    void moldSwitchOnKeepsRunningRefresh();
    void refreshFollowsBlocksOnTheWire();
    void missingReadoutBlocksAreLogged();
    void pictures();

private:
    void setController(const char* name, int value);
    void passMarker(bool value);
    TFormMHAsso* construct(bool show);
    // Looks up the read-out block through one of its variables. The callers use the result without
    // a null check, so the variable has to belong to a block: I_ASSO05000 stands for the first one
    // and I_ASSO05125 for the second.
    std::shared_ptr<Mivo::VariableBlock> block(const char* variable) const
    {
        return h->store()->getDescriptionPtr(variable)->getVariableBlock();
    }
    QList<int> visibleBoards() const;

    std::unique_ptr<PageHarness> h;
    // Handed to the harness in construct(); it is not deleted here, only cleared once the harness
    // is gone.
    TFormMHAsso* page = nullptr;
};

// The board count in PanelState and the log are global to the process and would otherwise carry
// over from the previous test. The recorder is installed before the harness exists, so nothing
// logged during its start is missed.
void TestTFormMHAsso::init()
{
    PanelState::heaterBoardAssociation = 0;
    blockLog.clear();
    previousHandler = qInstallMessageHandler(recordBlockLog);
    h = std::make_unique<PageHarness>(fixture(), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
}

// The harness goes first, while the recorder is still installed, and only then is the earlier
// message handler put back.
void TestTFormMHAsso::cleanup()
{
    h.reset();
    page = nullptr;
    qInstallMessageHandler(previousHandler);
    PanelState::heaterBoardAssociation = 0;
}

// Changes a value on the controller side and waits until polling has brought it into the store.
// Code that runs afterwards, such as the page's constructor, therefore reads the new value and not
// the old one.
void TestTFormMHAsso::setController(const char* name, int value)
{
    QVERIFY(h->setControllerInt(name, value));
    QVERIFY(h->waitForStoreInt(name, value));
}

// A value outside the blocks that reaches the store: a later poll pass has run.
void TestTFormMHAsso::passMarker(bool value)
{
    // The marker proves a new poll pass only if the value differs from the one the store already
    // holds; otherwise the wait below is met at once. Callers therefore alternate between true and
    // false.
    QVERIFY(h->setControllerBool("SetUpDos_06", value));
    QVERIFY(PageHarness::waitUntil([&] { return h->store()->getValueAsBool("SetUpDos_06") == value; }));
}

// With show false the page is built but never shown, so a test can tell what the constructor does
// from what a show does.
TFormMHAsso* TestTFormMHAsso::construct(bool show)
{
    page = new TFormMHAsso;
    h->adopt(page, show);
    return page;
}

QList<int> TestTFormMHAsso::visibleBoards() const
{
    QList<int> boards;
    // isVisibleTo() asks whether the frame would be visible if the page were, so the answer does
    // not depend on the page itself being on screen.
    for (int b = 1; b <= 8; ++b)
        if (page->findChild<QFrame*>(QStringLiteral("frameAssoSc%1").arg(b))->isVisibleTo(page))
            boards << b;
    return boards;
}

// Walks all eight grids cell by cell and computes the expected variable of each cell from its
// board and row, so a single swapped binding in the form is found.
void TestTFormMHAsso::boardGridsBindTheirZones()
{
    construct(true);
    QCOMPARE(page->objectName(), QStringLiteral("TFormMHAsso"));
    QSet<QString> bound;
    for (int b = 1; b <= 8; ++b) {
        auto* frame = page->findChild<QFrame*>(QStringLiteral("frameAssoSc%1").arg(b));
        QVERIFY(frame);
        auto* grid = qobject_cast<QGridLayout*>(frame->layout());
        QVERIFY(grid);
        QCOMPARE(grid->objectName(), QStringLiteral("gridLayout_%1").arg(b + 6));
        auto* title = qobject_cast<QLabel*>(grid->itemAtPosition(0, 1)->widget());
        QCOMPARE(title->text(), QStringLiteral("MOLD HEATING ZONES - BOARD %1").arg(b));
        QCOMPARE(title->objectName(), QStringLiteral("frame_%1").arg(b + 1));
        // The two double headers span a value column and its neighbour.
        for (int col : {4, 6}) {
            // A spanning item is returned for each cell it covers, so the span has to be read from
            // the layout by the item's index.
            int row, column, rowSpan, columnSpan;
            grid->getItemPosition(grid->indexOf(grid->itemAtPosition(1, col)->widget()), &row, &column, &rowSpan, &columnSpan);
            QCOMPARE(columnSpan, 2);
        }
        QCOMPARE(qobject_cast<QLabel*>(grid->itemAtPosition(1, 4)->widget())->text(), QStringLiteral("SET °C"));
        QCOMPARE(qobject_cast<QLabel*>(grid->itemAtPosition(1, 6)->widget())->text(), QStringLiteral("MAN POWER - MODE"));
        for (int r = 1; r <= 4; ++r) {
            // Read-outs advance by 4 per zone, settings by 16 per board. Board 2, row 1 is zone 5
            // with read-outs from 5016 and settings from 10016, so its columns hold 5016, 5017,
            // 5018, 10016, 5019, 10020 and 10024.
            const int zone = 4 * (b - 1) + r;
            const int readout = 5000 + 4 * (zone - 1);
            const int setting = 10000 + 16 * (b - 1);
            auto* caption = qobject_cast<QLabel*>(grid->itemAtPosition(r + 1, 0)->widget());
            QCOMPARE(caption->text(), QStringLiteral("Z.%1").arg(zone));
            const QStringList expected{asso(readout), asso(readout + 1), asso(readout + 2), asso(setting + r - 1),
                                       asso(readout + 3), asso(setting + r + 3), asso(setting + r + 7)};
            for (int col = 1; col <= 7; ++col) {
                const QString name = bindingOf(grid->itemAtPosition(r + 1, col)->widget());
                QCOMPARE(name, expected[col - 1]);
                // A variable may appear in one cell only; a copied row with an unchanged binding
                // fails here and names the variable.
                QVERIFY2(!bound.contains(name), qPrintable(name));
                bound.insert(name);
            }
        }
    }
    // 8 boards with 4 rows of 7 bound cells each.
    QCOMPARE(bound.size(), 224);
    // The last four setting numbers of each board name no widget.
    for (int b = 1; b <= 8; ++b)
        for (int i = 12; i < 16; ++i)
            QVERIFY(!bound.contains(asso(10000 + 16 * (b - 1) + i)));
    QCOMPARE(bindingOf(page->findChild<QWidget*>("selAsso")), QStringLiteral("SHeatMld"));
    QCOMPARE(page->findChild<QAbstractButton*>("mivoCheckBox")->text(), QStringLiteral("Ferma il ciclo"));
    QCOMPARE(page->findChild<QLabel*>("label_10")->text(), QStringLiteral("Mold Switch"));
    QCOMPARE(page->debugLabel, page->findChild<QLabel*>("dbgAsso"));
    QVERIFY(page->debugLabel->text().isEmpty());
    QVERIFY(!page->findChild<QPushButton*>("pbAsso638")->icon().isNull());
}

// The page keeps one store index per zone for the state and one for the alarm read-out. For the
// zone at index k these are registers 5000 + 4k and 5001 + 4k, so index 31 leads to 5124 and 5125.
void TestTFormMHAsso::readoutTablesFollowAddresses()
{
    construct(true);
    for (int k = 0; k < TFormMHAsso::kZones; ++k) {
        QCOMPARE(page->stateReadoutIndex[k], h->store()->indexOf(asso(5000 + 4 * k).toStdString()));
        QCOMPARE(page->alarmReadoutIndex[k], h->store()->indexOf(asso(5001 + 4 * k).toStdString()));
    }
    // Zone 32's alarm read-out lies in the second block and is still known.
    QVERIFY(page->alarmReadoutIndex[31] >= 0);
}

// A group shows four boards, cut off at the board count, and a press changes the group only if
// there are more than four. With 6 boards the first press shows 5 and 6 and the second returns to
// 1 to 4; with 3 boards a press changes nothing.
void TestTFormMHAsso::paging_data()
{
    QTest::addColumn<int>("boards");
    QTest::addColumn<int>("count"); // the number of boards the page works with
    QTest::addColumn<int>("presses");
    QTest::addColumn<QList<int>>("visible");
    QTest::addColumn<int>("group");
    QTest::newRow("no board") << 0 << 0 << 0 << QList<int>{} << 0;
    QTest::newRow("no board, pressed") << 0 << 0 << 1 << QList<int>{} << 0;
    QTest::newRow("3 boards") << 3 << 3 << 0 << QList<int>{1, 2, 3} << 0;
    QTest::newRow("3 boards, pressed") << 3 << 3 << 1 << QList<int>{1, 2, 3} << 0;
    QTest::newRow("6 boards") << 6 << 6 << 0 << QList<int>{1, 2, 3, 4} << 0;
    QTest::newRow("6 boards, pressed") << 6 << 6 << 1 << QList<int>{5, 6} << 1;
    QTest::newRow("6 boards, pressed twice") << 6 << 6 << 2 << QList<int>{1, 2, 3, 4} << 0;
    QTest::newRow("8 boards, pressed") << 8 << 8 << 1 << QList<int>{5, 6, 7, 8} << 1;
    // At most eight boards exist: a larger count is taken as 8, a negative one as none.
    QTest::newRow("12 boards: 8, pressed") << 12 << 8 << 1 << QList<int>{5, 6, 7, 8} << 1;
    QTest::newRow("12 boards: 8, pressed twice") << 12 << 8 << 2 << QList<int>{1, 2, 3, 4} << 0;
    QTest::newRow("-3 boards: none") << -3 << 0 << 1 << QList<int>{} << 0;
}

void TestTFormMHAsso::paging()
{
    QFETCH(int, boards);
    QFETCH(int, count);
    QFETCH(int, presses);
    QFETCH(QList<int>, visible);
    QFETCH(int, group);
    setController("I_RSCCASSO", boards);
    // The warning has to be announced before the page is built, because the constructor reads the
    // count. An announced warning that never comes fails the test as well.
    if (count != boards)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("I_RSCCASSO -?\\d+ is outside 0 to 8"));
    construct(true);
    QCOMPARE(PanelState::heaterBoardAssociation, count);
    QCOMPARE(page->boardCount, count);
    if (count != boards) // the controller's value itself is left as it is
        QCOMPARE(h->controllerInt("I_RSCCASSO"), boards);
    // Boards 5 to 8 stand where boards 1 to 4 stand.
    for (int b = 5; b <= 8; ++b)
        QCOMPARE(page->findChild<QFrame*>(QStringLiteral("frameAssoSc%1").arg(b))->pos(),
                 page->findChild<QFrame*>(QStringLiteral("frameAssoSc%1").arg(b - 4))->pos());
    // The presses are real clicks on the paging button, so the button's connection is covered
    // along with the group change.
    for (int i = 0; i < presses; ++i)
        PageHarness::click(page->findChild<QPushButton*>("pbAsso638"));
    QCOMPARE(page->currentCardPage(), group);
    QCOMPARE(visibleBoards(), visible);
}

// Covers a count that falls below the first board of the group on screen. The frames stay as they
// are through hide and show, and the next press leads back to group 0, now cut to boards 1 to 3.
void TestTFormMHAsso::boardCountDropWhileSecondGroupShown()
{
    setController("I_RSCCASSO", 8);
    construct(true);
    PageHarness::click(page->findChild<QPushButton*>("pbAsso638"));
    QCOMPARE(visibleBoards(), (QList<int>{5, 6, 7, 8}));
    setController("I_RSCCASSO", 3);
    page->hide();
    page->show();
    QCOMPARE(PanelState::heaterBoardAssociation, 3);
    QCOMPARE(visibleBoards(), (QList<int>{5, 6, 7, 8})); // a show does not re-page
    PageHarness::click(page->findChild<QPushButton*>("pbAsso638"));
    QCOMPARE(page->currentCardPage(), 0);
    QCOMPARE(visibleBoards(), (QList<int>{1, 2, 3}));
}

// A period of -1 means that the block is not refreshed. The first block's count is 16 registers
// per board, so 3 boards give 48 and 7 give 112. Eight boards need 128, more than the 125 the
// first block holds, so its count becomes -1 for the whole block and the second block is turned on
// too.
void TestTFormMHAsso::constructionSwitchesBlocks_data()
{
    QTest::addColumn<int>("boards");
    QTest::addColumn<int>("moldSwitch");
    QTest::addColumn<int>("periodBefore");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("second");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("log");
    const QStringList on{QStringLiteral("ASSO Blocks abilitati!")};
    const QStringList off{QStringLiteral("ASSO Blocks disabilitati!")};
    QTest::newRow("7 boards, switch on") << 7 << 1 << -1 << 20 << -1 << 112 << on;
    QTest::newRow("8 boards, switch on") << 8 << 1 << -1 << 20 << 20 << -1 << on;
    QTest::newRow("3 boards, switch off, blocks on") << 3 << 0 << 20 << -1 << -1 << 48 << off;
    QTest::newRow("no board, blocks on") << 0 << 1 << 20 << -1 << -1 << 0 << off;
    // The blocks are off already, so nothing is switched and nothing is logged.
    QTest::newRow("no board, blocks off") << 0 << 1 << -1 << -1 << -1 << 0 << QStringList{};
    // Blocks that already run keep their periods, so the second stays at 20 although three boards
    // do not reach it. Only the count is adapted, to 3 * 16 = 48.
    QTest::newRow("switch on, blocks on") << 3 << 1 << 20 << 20 << 20 << 48 << QStringList{};
}

void TestTFormMHAsso::constructionSwitchesBlocks()
{
    QFETCH(int, boards);
    QFETCH(int, moldSwitch);
    QFETCH(int, periodBefore);
    QFETCH(int, first);
    QFETCH(int, second);
    QFETCH(int, count);
    QFETCH(QStringList, log);
    setController("I_RSCCASSO", boards);
    setController("SHeatMld", moldSwitch);
    // Puts both blocks into the state the row asks for before the page exists, as if something
    // else had switched them earlier.
    block("I_ASSO05000")->setRefresh(periodBefore);
    block("I_ASSO05125")->setRefresh(periodBefore);
    blockLog.clear();

    // Not shown on purpose: a show also adjusts the blocks and would hide a constructor that does
    // not.
    construct(false);
    QCOMPARE(block("I_ASSO05000")->refresh(), first);
    QCOMPARE(block("I_ASSO05125")->refresh(), second);
    QCOMPARE(block("I_ASSO05000")->count(), count);
    QCOMPARE(PanelState::heaterBoardAssociation, boards);
    QCOMPARE(blockLog, log);
    // Building the page switches the read-outs only: the zone modes are the machine's own.
    QTest::qWait(100);
    // The wait above gives an unwanted write time to reach the controller, so both the store and
    // the controller are checked for untouched modes.
    for (int zone = 0; zone <= 13; ++zone) {
        const std::string name = QStringLiteral("RSMTEZ%1").arg(zone).toStdString();
        QCOMPARE(h->store()->getValueAsInt(name), 1);
        QCOMPARE(h->controllerInt(name), 1);
    }
    QVERIFY(PageHarness::historyLines(h->dir()).isEmpty());
}

// The page is built with no boards. Board count and switch then change while it is hidden, so the
// following show has to pick up both.
void TestTFormMHAsso::showRereadsBoardsAndSwitch()
{
    construct(true);
    QCOMPARE(block("I_ASSO05000")->refresh(), -1);
    page->hide();
    setController("I_RSCCASSO", 8);
    setController("SHeatMld", 1);
    // Cleared after both values have reached the store, so the line expected below can only come
    // from the show itself.
    blockLog.clear();
    page->show();
    QCOMPARE(PanelState::heaterBoardAssociation, 8);
    QCOMPARE(page->boardCount, 8);
    QCOMPARE(block("I_ASSO05000")->refresh(), 20);
    QCOMPARE(block("I_ASSO05125")->refresh(), 20);
    QCOMPARE(block("I_ASSO05000")->count(), -1);
    QCOMPARE(blockLog, QStringList{"ASSO Blocks abilitati!"});
    QCOMPARE(h->store()->getValueAsInt("RSMTEZ6"), 1); // a show resets no mode
    QCOMPARE(visibleBoards(), QList<int>{});            // nor does a show re-page
    // A show with the blocks running only follows the board count.
    page->hide();
    setController("I_RSCCASSO", 2);
    blockLog.clear();
    page->show();
    // 2 boards * 16 registers. Only the count moves; the period stays and nothing is logged, since
    // the blocks were running.
    QCOMPARE(block("I_ASSO05000")->count(), 32);
    QCOMPARE(block("I_ASSO05000")->refresh(), 20);
    QCOMPARE(blockLog, QStringList{});
}

// Also covers switch changes that come from the controller: they turn the blocks off and on but,
// unlike the operator's choice, leave the zone modes at 1 and write no history.
void TestTFormMHAsso::hideChangesNoBlock()
{
    setController("I_RSCCASSO", 4);
    setController("SHeatMld", 1);
    construct(true);
    QCOMPARE(block("I_ASSO05000")->refresh(), 20);
    setController("SHeatMld", 0); // arrives while shown: the switch turns the blocks off
    QCOMPARE(block("I_ASSO05000")->refresh(), -1);
    setController("SHeatMld", 1); // and on again, leaving the zone modes as they are
    QCOMPARE(block("I_ASSO05000")->refresh(), 20);
    QCOMPARE(h->store()->getValueAsInt("RSMTEZ6"), 1);
    QVERIFY(PageHarness::historyLines(h->dir()).isEmpty());
    block("I_ASSO05000")->setRefresh(-1);
    block("I_ASSO05000")->setRefresh(20);
    page->hide();
    QCOMPARE(block("I_ASSO05000")->refresh(), 20);
    // 4 boards * 16 registers, still in force after the hide.
    QCOMPARE(block("I_ASSO05000")->count(), 64);
}

// Follows the operator's choice in the selector through its effects: both blocks, the modes of
// zones 6 to 13, the history and the value sent to the controller.
void TestTFormMHAsso::moldSwitchSwitchesBlocks()
{
    setController("I_RSCCASSO", 2);
    construct(true);
    QCOMPARE(block("I_ASSO05000")->refresh(), -1);
    auto* selector = page->findChild<QComboBox*>("selAsso");
    blockLog.clear();
    // Has to be set before the choice, because the history lines name the user signed in at that
    // moment.
    PanelState::currentUser = QStringLiteral("anna");
    PageHarness::choose(selector, 1);
    QCOMPARE(block("I_ASSO05000")->refresh(), 20);
    QCOMPARE(block("I_ASSO05125")->refresh(), 20); // whatever the board count
    // The operator's switch hands zones 6 to 13 to the boards: their modes go off, each with a
    // history line under the operator, marked derived.
    QCOMPARE(h->store()->getValueAsInt("RSMTEZ6"), 0);
    QCOMPARE(h->store()->getValueAsInt("RSMTEZ13"), 0);
    QVERIFY(PageHarness::waitUntil([&] { return h->controllerInt("RSMTEZ13") == 0; }));
    // A history line is certain only once the controller has answered the write, so the history is
    // read after this wait.
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    const QStringList modes = PageHarness::historyLinesOf(QStringLiteral("RSMTEZ9"));
    QCOMPARE(modes.size(), 1);
    // The fields of a history line are separated by tabs; the one at index 1 holds the user.
    QCOMPARE(modes.first().split('\t').value(1), QStringLiteral("anna (derived)"));
    QCOMPARE(blockLog, QStringList{"ASSO Blocks abilitati!"});
    QVERIFY(PageHarness::waitUntil([&] { return h->controllerInt("SHeatMld") == 1; }));

    blockLog.clear();
    PageHarness::choose(selector, 0);
    QCOMPARE(block("I_ASSO05000")->refresh(), -1);
    QCOMPARE(block("I_ASSO05125")->refresh(), -1);
    QCOMPARE(blockLog, QStringList{"ASSO Blocks disabilitati!"});

    // Without boards the switch turns nothing on.
    page->hide();
    // Changed while the page is hidden; the show below takes over the count of 0 before the switch
    // is turned on again.
    setController("I_RSCCASSO", 0);
    page->show();
    PageHarness::choose(selector, 1);
    QCOMPARE(block("I_ASSO05000")->refresh(), -1);
    QCOMPARE(block("I_ASSO05125")->refresh(), -1);
}

void TestTFormMHAsso::moldSwitchOnKeepsRunningRefresh()
{
    // The blocks were switched on elsewhere (hardware configuration); turning the mould
    // heating on must not stop the zones' read-outs.
    setController("I_RSCCASSO", 3);
    construct(true);
    // One block on and the other off, a state the page's own switch does not produce. If the
    // choice below touched the blocks at all, the second would go to 20.
    block("I_ASSO05000")->setRefresh(20);
    block("I_ASSO05125")->setRefresh(-1);
    blockLog.clear();
    PageHarness::choose(page->findChild<QComboBox*>("selAsso"), 1);
    QCOMPARE(block("I_ASSO05000")->refresh(), 20);
    QCOMPARE(block("I_ASSO05125")->refresh(), -1);
    QCOMPARE(blockLog, QStringList{});
}

// Checks the effect on the actual polling and not just the block's settings: a register inside the
// count arrives, one beyond it does not, and after switching off none does.
void TestTFormMHAsso::refreshFollowsBlocksOnTheWire()
{
    setController("I_RSCCASSO", 1);
    setController("SHeatMld", 1);
    construct(true);
    // One board covers registers 5000 to 5015, so 5016, the first read-out of board 2, lies just
    // outside.
    QCOMPARE(block("I_ASSO05000")->count(), 16);
    auto* state = page->findChild<QLabel*>("mivoLabel");
    // Board 1's read-outs are refreshed, board 2's are beyond the count.
    QVERIFY(h->setControllerInt("I_ASSO05000", 7));
    QVERIFY(h->setControllerInt("I_ASSO05016", 9));
    QTRY_COMPARE(state->text(), QStringLiteral("7"));
    // Without a completed later pass, the 0 checked below could simply mean that the value had not
    // arrived yet.
    passMarker(true);
    QCOMPARE(h->store()->getValueAsInt("I_ASSO05016"), 0);

    PageHarness::choose(page->findChild<QComboBox*>("selAsso"), 0);
    QCOMPARE(block("I_ASSO05000")->refresh(), -1);
    QVERIFY(h->setControllerInt("I_ASSO05000", 8));
    // The marker is still true from above, so it goes to false and back; both changes have to
    // travel through polling after the 8 was written.
    passMarker(false);
    passMarker(true);
    QCOMPARE(state->text(), QStringLiteral("7"));
}

void TestTFormMHAsso::missingReadoutBlocksAreLogged()
{
    // A database without the boards' read-out blocks: the page says so instead of staying
    // silent, and switches nothing.
    h.reset();
    // The harness from init() is released first, so two never exist side by side. This one has no
    // controller. With two boards and the switch on, the page would have reason to turn the blocks
    // on, so only their absence keeps it from doing so.
    h = std::make_unique<PageHarness>(QStringLiteral("var Dummy int\n"
                                                     "var I_RSCCASSO int default=2\n"
                                                     "var SHeatMld bool default=1\n"
                                                     "var RSMTEZ{0..13} int default=1\n"));
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    // Both warnings are announced before the page is built; QtTest fails the test if either does
    // not appear.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no read-out block holds I_ASSO05000"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no read-out block holds I_ASSO05125"));
    construct(true);
    QCOMPARE(page->boardCount, 2);
    QCOMPARE(h->store()->getValueAsInt("RSMTEZ6"), 1);
    QVERIFY(blockLog.isEmpty());
}

void TestTFormMHAsso::pictures()
{
    setController("I_RSCCASSO", 6);
    setController("SHeatMld", 1);
    // Written without waiting for the store, unlike setController(): these registers belong to a
    // block whose refresh the page governs, so the wait comes after construct().
    QVERIFY(h->setControllerInt("I_ASSO05002", 231));
    QVERIFY(h->setControllerInt("I_ASSO05003", 230));
    construct(true);
    QVERIFY(h->waitForStoreInt("I_ASSO05002", 231));
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("TFormMHAsso")).isEmpty());
    // With six boards the second picture shows boards 5 and 6 only.
    PageHarness::click(page->findChild<QPushButton*>("pbAsso638"));
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("TFormMHAsso_boards5-8")).isEmpty());
}

QTEST_MAIN(TestTFormMHAsso)
#include "tst_tformmhasso.moc"
