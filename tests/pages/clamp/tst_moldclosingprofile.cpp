// Mould profile page: step rows and headers by the step counts, the active-step highlight
// (also in inch units), the ejector positions kept below the mould-open position, the
// profile graph link, and the page's picture.
#include "moldclosingprofile.h"
#include "profilegraphlink.h"

#include "keypadentry.h"
#include "pageharness.h"
#include "mainwindowpages.h"
#include "processvalues.h"

#include "datastore.h"
#include "displayunitmanager.h"

#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>

#include <QLabel>
#include <QtTest>

using PressconTest::PageHarness;
using Edit = Mivo::Widgets::EditInteger;

namespace {

// With dec=2 the store holds hundredths, so default=300.00 is the integer 30000 in the tests; the
// speeds have dec=1 and hold tenths. A step count is stored as one less than the number of steps:
// 4 means 5 steps. Addresses leave two per value, so SpdClCl0 to 9 fill 110 to 129 and PosSClCl
// starts at 130; a longer range needs the following addresses moved.
const char* const kFixture = R"(connection plc host=@PLC_HOST@ port=@PLC_PORT@
var Dummy int
begin remote=plc
var NPSpdClCl int default=4 addr=100 choices="2:3 steps|3:4 steps|4:5 steps"
var NPSpdClOp int default=4 addr=102 choices="0:1 step|1:2 steps|2:3 steps|3:4 steps|4:5 steps"
var SpdClCl{0..9} int dec=1 unit=mm/s default=100.0 addr=110
var PosSClCl{0..8} int dec=2 unit=mm default=300.00 addr=130
var TrqClCl9 int dec=2 unit=% default=200.00 addr=150
var SpdClOp{0..9} int dec=1 unit=mm/s default=100.0 addr=160
var PosSClOp{0..8} int dec=2 unit=mm default=300.00 addr=180
var PosClOp int dec=2 unit=mm min=0 max=600 default=300.00 addr=198
var TrqClOp9 int dec=2 unit=% default=100.00 addr=200
var SpdMsClOp int dec=1 unit=mm/s default=20.0 addr=202
var RActPosCH int dec=2 unit=mm addr=204
var RActPosCl int dec=2 unit=mm addr=206
var PosSEjFw0 int dec=2 unit=mm min=0 max=600 default=60.00 addr=208 descr="Ejector forward switch position 0"
var PosSEjFw1 int dec=2 unit=mm min=0 max=600 default=40.00 addr=210 descr="Ejector forward switch position 1"
var PosEjFw int dec=2 unit=mm min=0 max=600 default=50.00 addr=212 descr="Ejector forward end position"
end
)";

// Closing switch positions 250, 150, 50, 10 mm; opening 20, 80, 200, 280 mm, open at 300 mm.
void setProfile(Mivo::DataStore& s)
{
    // Raw hundredths of a millimetre, written to the variables numbered 5 to 8. Closing positions
    // must fall and opening positions must rise, because the highlight rows take the active step
    // from where the clamp position lies between them.
    const int closing[4] = {25000, 15000, 5000, 1000};
    const int opening[4] = {2000, 8000, 20000, 28000};
    for (int k = 0; k < 4; ++k) {
        s.setValue("PosSClCl" + std::to_string(5 + k), closing[k]);
        s.setValue("PosSClOp" + std::to_string(5 + k), opening[k]);
    }
    s.setValue("PosClOp", 30000);
}

// Sets a step count so that the change signal fires.
void setCount(Mivo::DataStore& s, const char* name, int n)
{
    // Writing the value already held would be no change, so a detour through another valid choice
    // comes first: for n = 4 the store goes 4, 3, 4, and for n = 3 it goes 3, 4, 3.
    if (s.getValueAsInt(name) == n)
        s.setValue(name, n == 4 ? 3 : 4);
    s.setValue(name, n);
}

} // namespace

// Each test function gets a harness, store and page of its own from init(). The PanelState members
// are shared by the whole process, so init() and cleanup() both reset the ones listed there, and a
// test that depends on another value sets it itself.
class TestMoldClosingProfile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void allStepsShownBeforeFirstShow();
    void stepRows_data();
    void stepRows();
    void showTakesTheSelectorIndexes();
    void highlight_data();
    void highlight();
    void ejectorPositionsStayBelowMouldOpen();
    void mouldOpenFromTheControllerMovesNothing();
    void graphFollowsTheEditedDirection();
    void picture();

private:
    QStringList shown(const QStringList& names) const;
    QString header(const char* name) const { return page->findChild<QLabel*>(name)->text(); }
    // Changes a value from the controller's side. The first wait lets the controller catch up with
    // the store, so that a panel write still under way cannot land after the new value and replace
    // it. The Qt check macros return from this helper alone: on a failure the test is marked
    // failed, but the calling test function runs on.
    void setController(const char* name, int raw)
    {
        QTRY_COMPARE(h->controllerInt(name), h->store()->getValueAsInt(name));
        QVERIFY(h->setControllerInt(name, raw));
        QVERIFY(h->waitForStoreInt(name, raw));
    }

    std::unique_ptr<PageHarness> h;
    // Obtained from h and never deleted here; it must not be used once h has been reset.
    MoldClosingProfile* page = nullptr;
};

void TestMoldClosingProfile::init()
{
    // These are set before the page is built, so that it starts with no movement flag, a tick
    // count that still counts as loading, and no profile recorded as built (-1).
    PanelState::statusFlags = 0;
    PanelState::refreshTickCount = 0;
    PanelState::graphBuiltMode = -1;
    h = std::make_unique<PageHarness>(QString::fromUtf8(kFixture), PageHarness::WithController);
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
    // The switch positions go in before the page exists, so the page is built on this profile and
    // not on the equal 300.00 defaults, which would leave no step to tell apart.
    setProfile(*h->store());
    page = h->build<MoldClosingProfile>();
}

void TestMoldClosingProfile::cleanup()
{
    h.reset();
    page = nullptr;
    PanelState::statusFlags = 0;
    PanelState::refreshTickCount = 0;
    PanelState::graphBuiltMode = -1;
}

QStringList TestMoldClosingProfile::shown(const QStringList& names) const
{
    // isVisibleTo(page) tells whether a field would show if the page did, so the result does not
    // depend on the page itself being on screen. The output keeps the order of names, and the
    // expected lists must use the same order. A name without a matching field would dereference
    // null.
    QStringList out;
    for (const QString& n : names)
        if (page->findChild<Edit*>(n)->isVisibleTo(page))
            out << n;
    return out;
}

void TestMoldClosingProfile::allStepsShownBeforeFirstShow()
{
    // This instance has no parent and is never shown, so what is checked here is the state left by
    // the constructor. The headers still carry arrows ("1 >", "< 1"), unlike the plain numbers
    // that the step counts produce later.
    MoldClosingProfile hidden;
    for (const char* n : {"Speed0", "Speed1", "Speed2", "Speed3", "Speed4", "PosS1", "PosS2", "PosS3", "PosS4",
                          "Speed0_2", "Speed1_2", "Speed2_2", "Speed3_2", "Speed4_2", "PosS0_2", "PosS1_2", "PosS2_2",
                          "PosS3_2", "PosS4_2"})
        QVERIFY2(hidden.findChild<Edit*>(n)->isVisibleTo(&hidden), n);
    QCOMPARE(hidden.findChild<QLabel*>("labelMoldClose1")->text(), QStringLiteral("1 >"));
    QCOMPARE(hidden.findChild<QLabel*>("labelMoldClose4")->text(), QStringLiteral("Protection"));
    QCOMPARE(hidden.findChild<QLabel*>("labelMoldOpen1")->text(), QStringLiteral("< 1"));
}

void TestMoldClosingProfile::stepRows_data()
{
    // The column n is the stored count, one less than the number of steps. Numbering is aligned to
    // the last header: a numbered header i reads i - (4 - n) and is blank below 1. For opening
    // with n = 2, header 3 reads 1 and header 5 reads 3. On the closing side headers 4 and 5 keep
    // their names, whatever n is.
    QTest::addColumn<bool>("closing");
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("visible");
    QTest::addColumn<QStringList>("headers");

    const QStringList all{"Speed0", "Speed1", "Speed2", "Speed3", "Speed4", "PosS1", "PosS2", "PosS3", "PosS4"};
    QTest::newRow("closing 2") << true << 2 << QStringList{"Speed0", "Speed1", "Speed2", "PosS1", "PosS2"}
                               << QStringList{"", "", "1", "Protection", "HighTorque"};
    QTest::newRow("closing 3") << true << 3
                               << QStringList{"Speed0", "Speed1", "Speed2", "Speed3", "PosS1", "PosS2", "PosS3"}
                               << QStringList{"", "1", "2", "Protection", "HighTorque"};
    QTest::newRow("closing 4") << true << 4 << all << QStringList{"1", "2", "3", "Protection", "HighTorque"};
    QTest::newRow("opening 0") << false << 0 << QStringList{"Speed0_2", "PosS0_2"} << QStringList{"", "", "", "", "1"};
    QTest::newRow("opening 1") << false << 1 << QStringList{"Speed0_2", "Speed1_2", "PosS0_2", "PosS1_2"}
                               << QStringList{"", "", "", "1", "2"};
    QTest::newRow("opening 2") << false << 2
                               << QStringList{"Speed0_2", "Speed1_2", "Speed2_2", "PosS0_2", "PosS1_2", "PosS2_2"}
                               << QStringList{"", "", "1", "2", "3"};
    QTest::newRow("opening 3") << false << 3
                               << QStringList{"Speed0_2", "Speed1_2", "Speed2_2", "Speed3_2", "PosS0_2", "PosS1_2",
                                              "PosS2_2", "PosS3_2"}
                               << QStringList{"", "1", "2", "3", "4"};
    QTest::newRow("opening 4") << false << 4
                               << QStringList{"Speed0_2", "Speed1_2", "Speed2_2", "Speed3_2", "Speed4_2", "PosS0_2",
                                              "PosS1_2", "PosS2_2", "PosS3_2", "PosS4_2"}
                               << QStringList{"1", "2", "3", "4", "5"};
}

void TestMoldClosingProfile::stepRows()
{
    QFETCH(bool, closing);
    QFETCH(int, n);
    QFETCH(QStringList, visible);
    QFETCH(QStringList, headers);
    // The count arrives from the controller.
    const char* name = closing ? "NPSpdClCl" : "NPSpdClOp";
    // Both counts default to 4, so the rows with n = 4 would bring no change. They go to 3 first,
    // and the wait makes sure the store has seen the 3 before the 4 follows.
    if (h->store()->getValueAsInt(name) == n) {
        QVERIFY(h->setControllerInt(name, n == 4 ? 3 : 4));
        QVERIFY(h->waitForStoreInt(name, n == 4 ? 3 : 4));
    }
    QVERIFY(h->setControllerInt(name, n));
    QVERIFY(h->waitForStoreInt(name, n));
    // Listed in the same order as the expected columns, since the lists are compared element by
    // element.
    const QStringList fields = closing
        ? QStringList{"Speed0", "Speed1", "Speed2", "Speed3", "Speed4", "PosS1", "PosS2", "PosS3", "PosS4"}
        : QStringList{"Speed0_2", "Speed1_2", "Speed2_2", "Speed3_2", "Speed4_2", "PosS0_2", "PosS1_2", "PosS2_2",
                      "PosS3_2", "PosS4_2"};
    QCOMPARE(shown(fields), visible);
    QStringList texts;
    for (int i = 1; i <= 5; ++i)
        texts << header(qPrintable(QString::fromLatin1(closing ? "labelMoldClose%1" : "labelMoldOpen%1").arg(i)));
    QCOMPARE(texts, headers);
}

void TestMoldClosingProfile::showTakesTheSelectorIndexes()
{
    // A selector without a current item when the page is shown: opening n = -1, closing n = 1.
    page->hide();
    // The closing choices start at the value 2, so closing takes index + 2 and -1 gives n = 1; the
    // opening choices start at 0, so there the index is the count itself. Neither -1 nor 1 is a
    // choice offered by its selector.
    page->findChild<Mivo::Widgets::ComboBox*>("SpdOpPNum")->setCurrentIndex(-1);
    page->findChild<Mivo::Widgets::ComboBox*>("SpdClPNum")->setCurrentIndex(-1);
    page->show();
    // With n = -1 no opening speed is left, but the mould-open position in PosS0_2 stays visible.
    // The headers checked below read 1 and 5, so the shift used for regular counts does not apply
    // here.
    QCOMPARE(shown({"Speed0_2", "Speed1_2", "Speed2_2", "Speed3_2", "Speed4_2", "PosS0_2"}), QStringList{"PosS0_2"});
    QCOMPARE(header("labelMoldOpen1"), QStringLiteral("1"));
    QCOMPARE(header("labelMoldOpen5"), QStringLiteral("5"));
    // For n = 1 PosS2 stays although Speed2 is gone. The outer parentheses around the expected
    // list are needed because the macro would otherwise split it at its commas.
    QCOMPARE(shown({"Speed0", "Speed1", "Speed2", "Speed3", "Speed4", "PosS1", "PosS2", "PosS3", "PosS4"}),
             (QStringList{"Speed0", "Speed1", "PosS1", "PosS2"}));
    QCOMPARE(header("labelMoldClose3"), QStringLiteral("3"));
}

void TestMoldClosingProfile::highlight_data()
{
    // The flag 0x20000 stands for opening and 0x40000 for closing; positions are raw hundredths of
    // a millimetre. A step includes its end position. Opening at 8000 is still step 6 (2000 to
    // 8000) and 8001 is step 7; closing runs downwards, so 15000 is still step 6 and 14999 is step
    // 7.
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("inch");
    QTest::addColumn<QStringList>("active");

    // 15.00 mm lies before the first switch at 20.00 mm. That is the first step, whose row is not
    // among the tracked fields, so nothing is expected to light up.
    QTest::newRow("opening, before the first switch") << 0x20000 << 1500 << false << QStringList{};
    QTest::newRow("opening, step 6") << 0x20000 << 5000 << false << QStringList{"Speed3_2", "PosS3_2"};
    QTest::newRow("opening, at the end of step 6") << 0x20000 << 8000 << false << QStringList{"Speed3_2", "PosS3_2"};
    QTest::newRow("opening, just past it") << 0x20000 << 8001 << false << QStringList{"Speed2_2", "PosS2_2"};
    QTest::newRow("opening, last step") << 0x20000 << 29000 << false << QStringList{"Speed0_2", "PosS0_2"};
    QTest::newRow("opening, last step, inches") << 0x20000 << 29000 << true << QStringList{"Speed0_2", "PosS0_2"};
    // In inches 80.00 mm and 80.01 mm both display as 3.15, so a comparison of the displayed texts
    // could not tell step 6 from step 7. The row passes only if the stored values are compared.
    QTest::newRow("opening, step 7, inches") << 0x20000 << 8001 << true << QStringList{"Speed2_2", "PosS2_2"};
    QTest::newRow("closing, step 6") << 0x40000 << 20000 << false << QStringList{"Speed3", "PosS3"};
    QTest::newRow("closing, at the end of step 6") << 0x40000 << 15000 << false << QStringList{"Speed3", "PosS3"};
    QTest::newRow("closing, protection step") << 0x40000 << 3000 << false << QStringList{"Speed1", "PosS1"};
    QTest::newRow("closing, step 7, inches") << 0x40000 << 14999 << true << QStringList{"Speed2", "PosS2"};
    // The position 50.00 mm would light step 6 during opening; without a movement flag it must
    // light nothing.
    QTest::newRow("no movement") << 0 << 5000 << false << QStringList{};
}

void TestMoldClosingProfile::highlight()
{
    QFETCH(int, flags);
    QFETCH(int, position);
    QFETCH(bool, inch);
    QFETCH(QStringList, active);
    if (inch) {
        Mivo::DisplayUnitManager::setDefaultsForSystem(1);
        h->store()->redisplayAll();
        // Confirms that the inch display is in force before the highlight is judged: PosS3_2 shows
        // 80.00 mm, and 80 / 25.4 = 3.15.
        QCOMPARE(page->findChild<Edit*>("PosS3_2")->text(), QStringLiteral("3.15"));
    }
    // The flag is a plain variable, so it is set first and is already in place when the change of
    // position arrives.
    PanelState::statusFlags = flags;
    QVERIFY(h->setControllerInt("RActPosCl", position));
    QVERIFY(h->waitForStoreInt("RActPosCl", position));
    const QStringList tracked{"Speed3_2", "PosS3_2", "Speed2_2", "PosS2_2", "Speed1_2", "PosS1_2", "Speed0_2",
                              "PosS0_2", "Speed3", "PosS3", "Speed2", "PosS2", "Speed1", "PosS1"};
    // Every tracked field carries the highlight or the plain style, nothing else.
    QStringList expected;
    for (const QString& n : tracked)
        expected << QString::fromLatin1(active.contains(n) ? MoldClosingProfile::kActiveStyle
                                                           : MoldClosingProfile::kIdleStyle);
    // Reads the style sheets afresh on each call, because the comparison below repeats until the
    // page has caught up or the time runs out.
    auto current = [&] {
        QStringList out;
        for (const QString& n : tracked)
            out << page->findChild<Edit*>(n)->styleSheet();
        return out;
    };
    QTRY_COMPARE(current(), expected);
    // The first row of each direction, the high-torque speed and the torques keep their form style.
    for (const char* n : {"Speed4_2", "PosS4_2", "Speed4", "PosS4", "Speed0", "Force9", "Force9_2"})
        QVERIFY2(page->findChild<Edit*>(n)->styleSheet().startsWith(QLatin1String("QWidget {")), n);
}

void TestMoldClosingProfile::ejectorPositionsStayBelowMouldOpen()
{
    // The operator enters a new mould-open position on the page: forward positions beyond it
    // become one step below it, never below their minimum, each with a history line.
    setController("PosSEjFw0", 6000);
    // Against the mould-open position of 50.00 mm entered below, the three positions cover the
    // cases: 60.00 is beyond it and becomes 49.99, 40.00 is below it, and 50.00 is exactly equal;
    // the last two stay.
    setController("PosSEjFw1", 4000);
    setController("PosEjFw", 5000);
    // A second, never shown instance (the manual panel keeps one) runs the same check.
    MoldClosingProfile second;
    // The user must be set before the entry, because the history line names the user together with
    // the "(derived)" mark.
    PanelState::currentUser = QStringLiteral("anna");
    PressconTest::KeypadEntry keypad(page);
    QVERIFY(keypad.enter(page->findChild<Edit*>("PosS0_2"), "50"));
    auto s = h->store();
    QCOMPARE(s->getValueAsInt("PosClOp"), 5000);
    QCOMPARE(s->getValueAsInt("PosSEjFw0"), 4999);
    QCOMPARE(s->getValueAsInt("PosSEjFw1"), 4000);
    QCOMPARE(s->getValueAsInt("PosEjFw"), 5000);
    QTRY_COMPARE(h->controllerInt("PosSEjFw0"), 4999);
    QCOMPARE(h->controllerInt("PosEjFw"), 5000);
    // The history is read after the writes have been answered, so that the count below does not
    // run ahead of them.
    QVERIFY(PageHarness::writesAnswered(*h->store()));
    const QStringList lines = PageHarness::historyLinesOf(QStringLiteral("PosSEjFw0"));
    // Exactly one line, although two page instances are alive and both run the check.
    QCOMPARE(lines.size(), 1);
    // The fields after the first are user, variable, description, old value and new value, the
    // values being written with their two decimals.
    QCOMPARE(lines.first().split('\t').mid(1), (QStringList{"anna (derived)", "PosSEjFw0",
                                                            "Ejector forward switch position 0", "60.00", "49.99"}));
    QVERIFY(PageHarness::historyLinesOf(QStringLiteral("PosEjFw")).isEmpty());

    // A mould-open position of 0: the positions stop at their minimum, not at -0.01.
    QVERIFY(keypad.enter(page->findChild<Edit*>("PosS0_2"), "0"));
    // With the mould-open position at 0, all three positions (49.99, 40.00 and 50.00) lie beyond
    // it, so each one has to come down to its minimum.
    for (const char* n : {"PosSEjFw0", "PosSEjFw1", "PosEjFw"}) {
        QVERIFY2(s->getValueAsInt(n) == 0, n);
        QTRY_COMPARE(h->controllerInt(n), 0);
    }
}

void TestMoldClosingProfile::mouldOpenFromTheControllerMovesNothing()
{
    // The mould-open position from the controller (or a recipe) comes with the machine's own
    // ejector positions: nothing is written.
    setController("PosSEjFw0", 6000);
    setController("PosEjFw", 5000);
    // 30.00 mm is below both ejector positions set above, so the same value entered on the page
    // would have moved them.
    setController("PosClOp", 3000);
    // A write that should not happen gives no signal to wait for; the pause gives one time to
    // reach the controller before the values are compared.
    QTest::qWait(200);
    QCOMPARE(h->store()->getValueAsInt("PosSEjFw0"), 6000);
    QCOMPARE(h->controllerInt("PosSEjFw0"), 6000);
    QCOMPARE(h->controllerInt("PosEjFw"), 5000);
    QVERIFY(PageHarness::historyLines().isEmpty());
}

void TestMoldClosingProfile::graphFollowsTheEditedDirection()
{
    PageGraph graph;
    graph.show();
    // The page reaches the graph through this shared pointer, and the graph is a local object
    // here, so the pointer has to be cleared before the function ends.
    PanelState::pageGraph = &graph;
    auto s = h->store();
    // The graph rewrites its title whenever it rebuilds a profile.
    const QString untouched = QStringLiteral("untouched");
    graph.titleLabel->setText(untouched);

    // Within the first five seconds after loading an edit does not redraw the graph.
    s->setValue("SpdClCl6", 1234);
    QCOMPARE(graph.titleLabel->text(), untouched);
    QCOMPARE(PanelState::graphBuiltMode, -1);

    PanelState::refreshTickCount = 50;
    // A different number from the write above, so that it counts as a change; with the tick count
    // at 50 it now redraws the graph.
    s->setValue("SpdClCl6", 1235);
    QCOMPARE(graph.mode, int(ProfileGraphLink::Closing));
    QCOMPARE(PanelState::graphBuiltMode, int(ProfileGraphLink::Closing));
    QCOMPARE(graph.titleLabel->text(), QStringLiteral("Closing"));
    QVERIFY(graph.dataset1);
    QCOMPARE(graph.dataset1->points().size(), size_t(6)); // five closing steps and the open position
    // The edited variable decides the direction: a closing speed brought up the closing profile,
    // an opening torque switches to the opening one.
    s->setValue("TrqClOp9", 5000);
    QCOMPARE(graph.mode, int(ProfileGraphLink::Opening));
    QCOMPARE(graph.titleLabel->text(), QStringLiteral("Opening"));

    // While the graph shows a mould profile the marker follows the clamp (negated position).
    QVERIFY(h->setControllerInt("RActPosCl", 12000));
    // 12000 is 120.00 mm and is drawn at -120. The neighbouring x values lie 0.001 further out,
    // which makes the marker a narrow spike with its second point at the clamp position.
    QTRY_COMPARE(graph.slideBarX.at(1), -120.0);
    QVERIFY(qFuzzyCompare(graph.slideBarX.at(0), -120.001) && qFuzzyCompare(graph.slideBarX.at(2), -120.001));
    QCOMPARE(graph.slideBar->points().size(), size_t(4));
    QCOMPARE(graph.slideBar->points()[1].x(), -120.0);

    // A press in the upper half switches the graph to the closing profile, once.
    QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, QPoint(3, 60));
    QCOMPARE(graph.mode, int(ProfileGraphLink::Closing));
    QCOMPARE(PanelState::graphBuiltMode, int(ProfileGraphLink::Closing));
    graph.titleLabel->setText(untouched);
    // Still in the upper half, where the closing profile is already built, so the title must not
    // be rewritten. The press at 200 falls in the lower half and brings up the opening profile.
    QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, QPoint(3, 80));
    QCOMPARE(graph.titleLabel->text(), untouched);
    QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, QPoint(3, 200));
    QCOMPARE(graph.mode, int(ProfileGraphLink::Opening));

    // A hidden page leaves the graph alone.
    page->hide();
    graph.titleLabel->setText(untouched);
    s->setValue("SpdClCl6", 1236);
    QCOMPARE(graph.titleLabel->text(), untouched);
    // The last edit runs with no graph registered and the page hidden, and has to pass without
    // reaching for one.
    PanelState::pageGraph = nullptr;
    s->setValue("SpdClCl6", 1237);
}

void TestMoldClosingProfile::picture()
{
    // With 4 opening steps on show, 120.00 mm lies between the switches at 80 and 200 mm, which is
    // step 7 and the row of PosS2_2. The wait for its active style below keeps the picture from
    // being taken before the highlight is drawn.
    setCount(*h->store(), "NPSpdClOp", 3);
    PanelState::statusFlags = 0x20000;
    QVERIFY(h->setControllerInt("RActPosCl", 12000));
    QVERIFY(h->waitForStoreInt("RActPosCl", 12000));
    QTRY_COMPARE(page->findChild<Edit*>("PosS2_2")->styleSheet(), QString::fromLatin1(MoldClosingProfile::kActiveStyle));
    // focusWidget() returns null when no child holds the focus, hence the test.
    if (QWidget* focused = page->focusWidget())
        focused->clearFocus(); // no field is being edited on the picture
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("MoldClosingProfile")).isEmpty());
}

// Supplies main() with an application object and runs the private slots as tests. The moc include
// has to come after the class definition, because Q_OBJECT is used in a source file.
QTEST_MAIN(TestMoldClosingProfile)
#include "tst_moldclosingprofile.moc"
