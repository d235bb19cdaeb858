// Injection and holding profile page: step columns by the point counts, headings and the
// actual-position label, switch-over groups, the running-step highlight, the graph page's
// profile, slide bar and first holding pressure, the injection ramp presets, and its picture.
#include "injectorprofile.h"

#include "pageharness.h"
#include "pagescroller.h"
#include "writegate.h"
#include "pagegraph.h"
#include "processvalues.h"

#include "datastore.h"

#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>

#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QtTest>

using PressconTest::PageHarness;
using Edit = Mivo::Widgets::EditInteger;

namespace {

// Declares the variables the tests use, in the text form the harness takes. A brace range stands
// for a numbered series, so SpdInjFl{0..9} gives ten variables. Defaults are written in display
// units while the tests read and write raw integers: with dec=2, 10.00 mm is raw 1000. The filling
// counts store steps minus one (4 means 5 steps), but NPTrqInjH stores the number of steps itself.
const char* const kFixture = R"(var Dummy int
var NPSpdInjFl int default=4 choices="0:1 step|1:2 steps|2:3 steps|3:4 steps|4:5 steps|5:6 steps|6:7 steps|7:8 steps|8:9 steps|9:10 steps"
var NPTrqInjFl int default=4 choices="0:1 step|1:2 steps|2:3 steps|3:4 steps|4:5 steps|5:6 steps|6:7 steps|7:8 steps|8:9 steps|9:10 steps"
var NPTrqInjH int default=3 choices="1:1 step|2:2 steps|3:3 steps|4:4 steps|5:5 steps|6:6 steps|7:7 steps|8:8 steps|9:9 steps|10:10 steps"
var SpdInjFl{0..9} int dec=1 unit=mm/s default=80.0
var TrqInjFl{0..9} int dec=1 unit=MPa default=120.0
var PosSInjFl{0..8} int dec=2 unit=mm default=0
var PosInjH int dec=2 unit=mm default=10.00
var TrqInjH{0..9} int dec=1 unit=MPa default=40.0
var TimTInjH{0..9} int unit=ms default=300
var TrqInjHFrs int dec=1 unit=MPa default=40.0
var SModHlInj int default=3 choices="0:None|2:Position and speed|3:Position|4:Position and pressure|5:Time|7:Position and speed limit"
var PosEnInjH int dec=2 unit=mm default=10.00
var SpdEnInjH int dec=1 unit=mm/s default=20.0
var TrqEnInjH int dec=1 unit=MPa default=60.0
var TimEnInjH int unit=ms default=2000
var SpdInjH int dec=1 unit=mm/s default=30.0
var CamTypInjH int default=0 choices="0:Linear|1:S-ramp|2:Spline|3:Rounded steps|4:Steps"
var TSRmpInjH int unit=ms default=50
var STDInj int dec=2 unit=sec default=0.50
var SInjRamp int default=0 choices="0:Stored|1:Soft|2:Medium|3:Fast|4:Very fast"
var MaxHoldPrs int dec=1 unit=MPa default=180.0
var RvPrdInjPrBfrD int dec=1 unit=MPa
var PosTInjFl5 int dec=2 unit=mm
var InjMachineStroke int dec=2 unit=mm default=180.00
var InjMachineSpeed int dec=1 unit=mm/s default=250.0
var MIMachTons int dec=1 unit=t default=170.0
var SpdRmpInjFEnd int default=1
var SpdRmpInjF{5..9} int default=1
var SpdRmpInjFLoadEnd int default=1000
var SpdRmpInjFLoad{5..9} int default=1000
var RActPosInj int dec=2 unit=mm
var RActPrsInj int dec=1 unit=MPa
var ETHldT int dec=2 unit=sec
var ETDInj int dec=2 unit=sec
var PosDos int dec=2 unit=mm default=120.00
var SModSbk int default=0
var PosSbkAfD int dec=2 unit=mm default=5.00
)";

// Bit of PanelState::statusFlags under which the step highlights are expected; with the flags at 0
// the tests expect no column to be highlighted.
constexpr int kInjecting = 0x200000;

// Sets a value so that the change signal fires even when it already holds it.
void setFresh(Mivo::DataStore& s, const char* name, int v)
{
    // If the value is already there, v + 1 is stored first, so the page's handlers run twice and
    // see that neighbouring value before v. The final value is v either way.
    if (s.getValueAsInt(name) == v)
        s.setValue(name, v + 1);
    s.setValue(name, v);
}

// The same value entered by the operator (through the write gate).
bool enterFresh(Mivo::DataStore& s, const char* name, int v)
{
    // The detour over v + 1 goes straight to the store, and only the second write passes the gate
    // as the operator's. When the gate refuses v, the store may be left at v + 1, so callers must
    // check the result before they rely on the value.
    if (s.getValueAsInt(name) == v)
        s.setValue(name, v + 1);
    return WriteGate::set(s, name, v, WriteGate::Origin::Operator);
}

// Both ends are included, so names("Speed%1", 0, 4) gives five names, Speed0 to Speed4. An end
// below the start gives an empty list. The ascending order matters because the results are
// compared as whole lists.
QStringList names(const char* pattern, int from, int to)
{
    QStringList out;
    for (int k = from; k <= to; ++k)
        out << QString::fromLatin1(pattern).arg(k);
    return out;
}

} // namespace

// Qt Test runs the private slots as tests, taking the rows of a test from the slot with the same
// name plus _data. It calls init() before and cleanup() after each row, so a row starts with a
// fresh store, graph and page and cannot lean on what an earlier row changed.
class TestInjectorProfile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void constructionHidesTheSpareColumns();
    void noSidewaysScrollToTheParkedWidgets();
    void fillingColumns_data();
    void fillingColumns();
    void showTakesTheSelectorIndexes();
    void holdingColumns();
    void switchOverGroups_data();
    void switchOverGroups();
    void fillingHighlight_data();
    void fillingHighlight();
    void holdingHighlight_data();
    void holdingHighlight();
    void slideBar();
    void graphFollowsTheEditedProfile();
    void pressesChooseTheProfile();
    void rampPreset_data();
    void rampPreset();
    void firstHoldingPressure();
    void firstHoldingPressureCopy_data();
    void firstHoldingPressureCopy();
    void picture();

private:
    // Keeps the order of the list passed in, not the order on the page, so expected lists must
    // follow the argument's order.
    QStringList shown(const QStringList& fields) const;
    QStringList highlighted(const QStringList& fields) const;
    // Looks a widget up by object name and type. An unknown name or a wrong type yields null,
    // which the callers dereference without a check, so a renamed form widget shows up as a crash
    // rather than a failed comparison.
    template <class T = QWidget>
    T* w(const QString& name) const { return page->findChild<T*>(name); }

    std::unique_ptr<PageHarness> h;
    std::unique_ptr<PageGraph> graph;
    // Not owned here: the harness builds the page, and cleanup() just drops this pointer after
    // resetting the harness.
    injectorProfile* page = nullptr;
};

void TestInjectorProfile::init()
{
    // These values are static and outlive a page, so they are put back both here and in cleanup();
    // otherwise a language or status flag set in one row would carry over to the next.
    PanelState::statusFlags = 0;
    PanelState::currentLanguage = 0;
    PanelState::refreshTickCount = 0;
    PanelState::graphBuiltMode = -1;
    h = std::make_unique<PageHarness>(QString::fromUtf8(kFixture));
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    auto s = h->store();
    // End positions run backwards through the series: k = 0 writes PosSInjFl8 = 3000 (30.00 mm,
    // column 1) and k = 3 writes PosSInjFl5 = 9000 (90.00 mm, column 4). Column 0 takes its 10.00
    // mm from the default of PosInjH.
    const int ends[4] = {3000, 5000, 7000, 9000};
    for (int k = 0; k < 4; ++k)
        s->setValue("PosSInjFl" + std::to_string(8 - k), ends[k]);
    // The graph is published before the page is built, so that it is already there when the page
    // is constructed and first shown.
    graph = std::make_unique<PageGraph>();
    PanelState::pageGraph = graph.get();
    page = h->build<injectorProfile>();
}

void TestInjectorProfile::cleanup()
{
    // The shared pointer is cleared first and the harness goes before the graph, so nothing that
    // runs while the harness is torn down can reach a destroyed graph through PanelState.
    PanelState::pageGraph = nullptr;
    h.reset();
    graph.reset();
    page = nullptr;
    PanelState::statusFlags = 0;
    PanelState::currentLanguage = 0;
    PanelState::refreshTickCount = 0;
    PanelState::graphBuiltMode = -1;
}

// isVisibleTo(page) tells whether a field would show if the page did, so the answer depends on the
// field's own hidden state and also holds while the page is hidden.
QStringList TestInjectorProfile::shown(const QStringList& fields) const
{
    QStringList out;
    for (const QString& n : fields)
        if (w(n)->isVisibleTo(page))
            out << n;
    return out;
}

// Compares the complete style sheet with the page's two styles. A field with neither is returned
// with "?" appended, so it fails the comparison instead of passing as not highlighted.
QStringList TestInjectorProfile::highlighted(const QStringList& fields) const
{
    QStringList out;
    for (const QString& n : fields) {
        const QString style = w(n)->styleSheet();
        if (style == QLatin1String(injectorProfile::kHighlightStyle))
            out << n;
        else if (style != QLatin1String(injectorProfile::kNormalStyle))
            out << n + "?";
    }
    return out;
}

void TestInjectorProfile::constructionHidesTheSpareColumns()
{
    // A second page that is never shown, to see the state the constructor alone leaves: five
    // columns visible, the first heading still "< 5" and the refresh timer stopped. The page from
    // init() is the shown counterpart, with its timer running.
    injectorProfile hidden;
    QCOMPARE(hidden.objectName(), QStringLiteral("injectorProfile"));
    for (const QString& n : names("Speed%1", 5, 9) + names("PosS%1", 5, 9) + names("Force%1", 5, 9)
                                + names("label_4%1", 0, 4))
        QVERIFY2(!hidden.findChild<QWidget*>(n)->isVisibleTo(&hidden), qPrintable(n));
    QVERIFY(hidden.findChild<Edit*>("Speed4")->isVisibleTo(&hidden));
    QCOMPARE(hidden.findChild<QLabel*>("labelInjection1")->text(), QStringLiteral("< 5"));
    QVERIFY(!hidden.findChild<QTimer*>("refreshTimer")->isActive());
    // PosInjH is shown twice; the unit label without a variable keeps its text, the holding
    // times' caption names the unit they are shown in.
    QCOMPARE(w<Edit>("PosS0")->text(), w<Edit>("PosF0")->text());
    QCOMPARE(w<QLabel>("unitTime")->text(), QStringLiteral("(ms)"));
    QCOMPARE(w<QLabel>("mivoUnitLabel_6")->text(), QStringLiteral("(ms)"));
    // TimTInjH0 has no decimals, so the field text and the raw value are both 300 milliseconds.
    QCOMPARE(w<Edit>("TimeH0")->text(), QStringLiteral("300"));
    QCOMPARE(h->store()->getValueAsInt("TimTInjH0"), 300);
    QVERIFY(w<QTimer>("refreshTimer")->isActive()); // the shown page
}

// Shown in the main window's 696 px wide page area (scrolling where the page is larger), the
// page does not scroll sideways to the spare grids and fields its form parks right of it.
void TestInjectorProfile::noSidewaysScrollToTheParkedWidgets()
{
    // The height of 300 is deliberately less than the page needs, which forces a vertical scroll
    // bar; its presence is checked first, because the sideways limit below is measured against its
    // width.
    page->resize(696, 300);
    QScrollArea* scroll = PageScroller::install(page);
    QVERIFY(scroll);
    // Lets the event loop run so that the layout and the scroll ranges are settled before they are
    // read.
    QTest::qWait(50);
    QVERIFY(scroll->verticalScrollBar()->maximum() > 0); // what lies below is reached
    // At most the width the vertical bar takes from the page.
    QVERIFY2(scroll->horizontalScrollBar()->maximum() <= scroll->verticalScrollBar()->sizeHint().width(),
             qPrintable(QString::number(scroll->horizontalScrollBar()->maximum())));
}

void TestInjectorProfile::fillingColumns_data()
{
    // n is the stored count, one less than the number of steps. Headings are right-aligned over
    // five labels: with n = 1 the first three stay empty and the last two read 1 and 2. From five
    // steps on they read 1 to 5.
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("headings");
    QTest::newRow("1 step") << 0 << QStringList{"", "", "", "", "1"};
    QTest::newRow("2 steps") << 1 << QStringList{"", "", "", "1", "2"};
    QTest::newRow("5 steps") << 4 << QStringList{"1", "2", "3", "4", "5"};
    QTest::newRow("8 steps") << 7 << QStringList{"1", "2", "3", "4", "5"};
}

void TestInjectorProfile::fillingColumns()
{
    QFETCH(int, n);
    QFETCH(QStringList, headings);
    auto s = h->store();
    // A count from the controller or a recipe moves the columns, and leaves the pressure
    // count as the machine has it.
    const int pressures = s->getValueAsInt("NPTrqInjFl");
    // The same count is written twice, first as a plain store write and then as the operator's
    // entry, because only the second may pull the pressure count along. The Force columns checked
    // further down reach n just because of that.
    setFresh(*s, "NPSpdInjFl", n);
    QCOMPARE(s->getValueAsInt("NPTrqInjFl"), pressures);
    QVERIFY(enterFresh(*s, "NPSpdInjFl", n));
    const QStringList all = names("Speed%1", 0, 9) + names("PosS%1", 0, 9) + names("Force%1", 0, 9);
    const QStringList expected = names("Speed%1", 0, n) + names("PosS%1", 0, n) + names("Force%1", 0, n);
    QCOMPARE(shown(all), expected);
    QStringList texts;
    for (int i = 1; i <= 5; ++i)
        texts << w<QLabel>(QStringLiteral("labelInjection%1").arg(i))->text();
    QCOMPARE(texts, headings);
    // The actual-position label moves 60 pixels per column from PosS1: n = 0 puts it exactly
    // there, n = 4 puts it 240 pixels to the right.
    QCOMPARE(w("actInjector")->pos(), w("PosS1")->pos() + QPoint(60 * n, 0));
    QCOMPARE(s->getValueAsInt("NPTrqInjFl"), n); // the operator's count: the pressure count follows
    QVERIFY(shown(names("label_4%1", 0, 4)).isEmpty());
    QCOMPARE(graph->mode, 3);
    // The filling curve has four points more than there are steps: n = 4 is five steps and gives 9
    // points.
    QCOMPARE(graph->fillingPosition.size(), size_t(n + 5));
}

void TestInjectorProfile::showTakesTheSelectorIndexes()
{
    // The selectors are changed while the page is hidden, so the columns checked afterwards come
    // from what showing the page reads. Index 4 gives five speed columns, index 2 three pressure
    // columns, and index -1 no holding column.
    page->hide();
    w<QComboBox>("SpdInjFPNum")->setCurrentIndex(4);
    w<QComboBox>("TrqInjFPNum")->setCurrentIndex(2);
    w<QComboBox>("TrqInjHPNum")->setCurrentIndex(-1);
    page->show();
    QCOMPARE(shown(names("Speed%1", 0, 9)), names("Speed%1", 0, 4));
    QCOMPARE(shown(names("Force%1", 0, 9)), names("Force%1", 0, 2));
    QVERIFY(shown(names("TimeH%1", 0, 9) + names("labelHolding%1", 0, 9)).isEmpty());

    // A change of the pressure count alone changes nothing until the next showing.
    setFresh(*h->store(), "NPTrqInjFl", 4);
    QCOMPARE(shown(names("Force%1", 0, 9)), names("Force%1", 0, 2));

    // No current item: every speed and end position hidden, all headings numbered.
    page->hide();
    w<QComboBox>("SpdInjFPNum")->setCurrentIndex(-1);
    page->show();
    QVERIFY(shown(names("Speed%1", 0, 9) + names("PosS%1", 0, 9)).isEmpty());
    QCOMPARE(w<QLabel>("labelInjection5")->text(), QStringLiteral("5"));
    // Index -1 follows the same 60 pixel rule as a real count, so the label ends up one column to
    // the left of PosS1.
    QCOMPARE(w("actInjector")->pos(), w("PosS1")->pos() - QPoint(60, 0));
}

void TestInjectorProfile::holdingColumns()
{
    // The stored value is the count itself, so 3 shows columns 0 to 2. The holding curve has two
    // points more than steps, here 5.
    setFresh(*h->store(), "NPTrqInjH", 3);
    const QStringList all = names("ForceH%1", 0, 9) + names("TimeH%1", 0, 9) + names("labelHolding%1", 0, 9);
    QCOMPARE(shown(all), names("ForceH%1", 0, 2) + names("TimeH%1", 0, 2) + names("labelHolding%1", 0, 2));
    QCOMPARE(graph->mode, 0);
    QCOMPARE(graph->holdingTime.size(), size_t(5));
}

void TestInjectorProfile::switchOverGroups_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("fields");
    QTest::newRow("2 position and speed") << 2 << QStringList{"mivoEdHoldPos", "mivoEdHoldSpeed"};
    QTest::newRow("3 position") << 3 << QStringList{"mivoEdHoldPos"};
    QTest::newRow("4 position and pressure") << 4 << QStringList{"mivoEdHoldPrs", "mivoEdHoldPos"};
    QTest::newRow("5 time") << 5 << QStringList{"mivoEdHoldTime"};
    QTest::newRow("7 position and speed") << 7 << QStringList{"mivoEdHoldPos", "mivoEdHoldSpeed"};
    QTest::newRow("0 none") << 0 << QStringList{};
}

void TestInjectorProfile::switchOverGroups()
{
    QFETCH(int, mode);
    QFETCH(QStringList, fields);
    setFresh(*h->store(), "SModHlInj", mode);
    // The order of this list decides the order in the expected rows, which is why mode 4 names the
    // pressure field before the position field.
    const QStringList all{"mivoEdHoldPrs", "mivoEdHoldTime", "mivoEdHoldPos", "mivoEdHoldSpeed"};
    QCOMPARE(shown(all), fields);
    // Captions and unit labels go with their fields.
    QCOMPARE(w("labelPos")->isVisibleTo(page), fields.contains("mivoEdHoldPos"));
    QCOMPARE(w("unitPress")->isVisibleTo(page), fields.contains("mivoEdHoldPrs"));
    // Showing applies the stored mode again.
    page->hide();
    page->show();
    QCOMPARE(shown(all), fields);
}

void TestInjectorProfile::fillingHighlight_data()
{
    // Positions are raw hundredths of a millimetre. The highlighted column is the one with the
    // highest end position already reached: 5000 is exactly 50 mm and picks column 2, 2000 lies
    // between 10 and 30 mm and picks column 0, and 500 is below 10 mm and picks none.
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("active");
    // End positions 10, 30, 50, 70, 90 mm for columns 0 to 4 (five steps).
    QTest::newRow("at end position 2") << kInjecting << 5000 << QStringList{"Speed2", "PosS2"};
    QTest::newRow("at end position 3") << kInjecting << 7000 << QStringList{"Speed3", "PosS3"};
    QTest::newRow("between 0 and 1") << kInjecting << 2000 << QStringList{"Speed0", "PosS0"};
    QTest::newRow("beyond the last, next hidden") << kInjecting << 9500 << QStringList{"Speed4", "PosS4"};
    QTest::newRow("below end position 0") << kInjecting << 500 << QStringList{};
    QTest::newRow("not injecting") << 0 << 5000 << QStringList{};
}

void TestInjectorProfile::fillingHighlight()
{
    QFETCH(int, flags);
    QFETCH(int, position);
    QFETCH(QStringList, active);
    PanelState::statusFlags = flags;
    h->store()->setValue("RActPosInj", position);
    // refreshVars() is called directly, so the result does not depend on when the refresh timer
    // next fires.
    page->refreshVars();
    QCOMPARE(highlighted(names("Speed%1", 0, 4) + names("PosS%1", 0, 4)), active);
    QVERIFY(w("Force2")->styleSheet().startsWith(QLatin1String("QWidget { /*Mivo")));
}

void TestInjectorProfile::holdingHighlight_data()
{
    // The steps last 500 and 300 ms, so step 0 ends at raw 50 and step 1 at raw 80. Raw 40 falls
    // in the first and 60 in the second; 90 is past both, and the highlight stays on the last
    // visible step.
    QTest::addColumn<int>("elapsed"); // ETHldT raw, hundredths of a second
    QTest::addColumn<QStringList>("active");
    QTest::newRow("0.00") << 0 << QStringList{"ForceH0", "TimeH0"};
    QTest::newRow("0.40") << 40 << QStringList{"ForceH0", "TimeH0"};
    QTest::newRow("0.60") << 60 << QStringList{"ForceH1", "TimeH1"};
    QTest::newRow("0.90, step 3 hidden") << 90 << QStringList{"ForceH1", "TimeH1"};
}

void TestInjectorProfile::holdingHighlight()
{
    QFETCH(int, elapsed);
    QFETCH(QStringList, active);
    auto s = h->store();
    // The times are stored before the count, so the rebuild that the count triggers already uses
    // them. The curve runs on a negative time axis: 0 is the start, -500 the end of the first step
    // and -800 the end of the second, 500 + 300 ms.
    s->setValue("TimTInjH0", 500);
    s->setValue("TimTInjH1", 300);
    setFresh(*s, "NPTrqInjH", 2); // rebuilds the holding curve: -800, -800, -500, 0
    QCOMPARE(graph->holdingTime, (std::vector<double>{-800, -800, -500, 0}));
    PanelState::statusFlags = kInjecting;
    s->setValue("ETHldT", elapsed);
    page->refreshVars();
    QCOMPARE(highlighted(names("ForceH%1", 0, 9) + names("TimeH%1", 0, 9)), active);
    // Clearing the flag must also take back a highlight already set. The empty list proves that
    // each field is back to the normal style, since any other style would be listed with "?".
    PanelState::statusFlags = 0;
    page->refreshVars();
    QVERIFY(highlighted(names("ForceH%1", 0, 9) + names("TimeH%1", 0, 9)).isEmpty());
}

void TestInjectorProfile::slideBar()
{
    graph->show();
    PanelState::refreshTickCount = 50;
    h->store()->setValue("RActPosInj", 1250);
    graph->mode = 1;
    // The graph is built for mode 1, so the refresh must leave the bar at its initial 1.0 although
    // RActPosInj holds a new position.
    graph->buttonAddClicked(); // the graph shows a mould profile
    page->refreshVars();
    QCOMPARE(graph->slideBarX.at(1), 1.0); // not this page's profile
    graph->mode = 3;
    page->refreshVars();
    // Raw 1250 is 12.50 mm. The bar's other x value is 0.001 lower, which makes the line
    // practically vertical while its two x values still differ.
    QCOMPARE(graph->slideBarX.at(1), 12.5);
    QVERIFY(qFuzzyCompare(graph->slideBarX.at(0), 12.499));
    QVERIFY(graph->slideBar->points().empty()); // built for the opening profile
    // Changing the mode alone moved the x values but drew nothing. The bar gets its four points
    // only once the graph has been rebuilt for the filling profile and refreshed again.
    graph->buttonAddClicked();
    page->refreshVars();
    QCOMPARE(graph->slideBar->points().size(), size_t(4));
    QCOMPARE(graph->slideBar->points()[1].x(), 12.5);
    QCOMPARE(graph->slideBar->points()[1].y(), 999.9);
    // Holding: the elapsed holding time as negative milliseconds.
    graph->mode = 0;
    // Raw 40 is 0.40 s, or 400 ms, negated to match the holding curve's time axis.
    h->store()->setValue("ETHldT", 40);
    page->refreshVars();
    QCOMPARE(graph->slideBarX.at(1), -400.0);
}

void TestInjectorProfile::graphFollowsTheEditedProfile()
{
    auto s = h->store();
    // Editing a filling value switches the graph to mode 3 and editing a holding time switches it
    // to mode 0, so the mode follows whichever profile was edited last. Raw 555 with one decimal
    // is drawn as 55.5.
    s->setValue("SpdInjFl9", 555);
    QCOMPARE(graph->mode, 3);
    QCOMPARE(graph->titleLabel->text(), QStringLiteral("Filling"));
    QCOMPARE(graph->fillingSpeed.at(1), 55.5);
    s->setValue("TimTInjH0", 450);
    QCOMPARE(graph->mode, 0);
    // The sum covers the three holding steps of the default count: 450 + 300 + 300 = 1050 ms.
    QCOMPARE(graph->holdingTotalTime, 450.0 + 300 + 300);

    // The interpolation and the S-ramp time rebuild the holding data sets.
    graph->show();
    PanelState::refreshTickCount = 50;
    graph->buttonAddClicked();
    // Kept for comparison: the new interpolation must produce a different data set, not alter the
    // present one. The S-ramp takes its parameter "t" from TSRmpInjH in milliseconds, first the
    // default 50, then 80.
    const auto first = graph->dataset1;
    setFresh(*s, "CamTypInjH", 1);
    QVERIFY(graph->dataset1 != first);
    QCOMPARE(int(graph->dataset1->kind()), 3);
    QCOMPARE(graph->dataset1->interpolatorParameters().get("t", 0), 50.0);
    s->setValue("TSRmpInjH", 80);
    QCOMPARE(graph->dataset1->interpolatorParameters().get("t", 0), 80.0);

    // Without a graph page the edits change nothing else.
    PanelState::pageGraph = nullptr;
    s->setValue("SpdInjFl9", 556);
    s->setValue("TrqInjHFrs", 100);
    setFresh(*s, "CamTypInjH", 2);
}

void TestInjectorProfile::pressesChooseTheProfile()
{
    // The marker text shows whether a press really rebuilt the profile. The border between the two
    // zones lies between y = 149 (filling) and y = 150 (holding). The press at y = 20 finds mode 3
    // already set and must leave the marker alone.
    graph->mode = 0;
    graph->titleLabel->setText(QStringLiteral("untouched"));
    QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, QPoint(700, 149));
    QCOMPARE(graph->mode, 3);
    QCOMPARE(graph->titleLabel->text(), QStringLiteral("Filling"));
    graph->titleLabel->setText(QStringLiteral("untouched"));
    QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, QPoint(700, 20));
    QCOMPARE(graph->titleLabel->text(), QStringLiteral("untouched"));
    QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, QPoint(700, 150));
    QCOMPARE(graph->mode, 0);
    // A move without a pressed button does not reach the page.
    QMouseEvent move(QEvent::MouseMove, QPointF(700, 20), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(page, &move);
    QCOMPARE(graph->mode, 0);
}

void TestInjectorProfile::rampPreset_data()
{
    // Raw tenths of a tonne: 809 is 80.9 t and uses the 80 t table after the fraction is dropped.
    // 100 t has no table, so preset 2 changes nothing there, while preset 0 still works because it
    // copies the SpdRmpInjFLoad series, whose default is 1000.
    QTest::addColumn<int>("tons");
    QTest::addColumn<int>("preset");
    QTest::addColumn<int>("speed"); // -1: the six ramp speeds keep their value 1
    QTest::newRow("170 t, preset 3") << 1700 << 3 << 4500;
    QTest::newRow("80.9 t counts as 80") << 809 << 1 << 4000;
    QTest::newRow("330 t, preset 4") << 3300 << 4 << 4500;
    QTest::newRow("100 t: no table") << 1000 << 2 << -1;
    QTest::newRow("preset 0 copies the stored speeds") << 1000 << 0 << 1000;
    QTest::newRow("preset 5: nothing") << 1700 << 5 << -1;
}

void TestInjectorProfile::rampPreset()
{
    QFETCH(int, tons);
    QFETCH(int, preset);
    QFETCH(int, speed);
    auto s = h->store();
    s->setValue("MIMachTons", tons);
    const char* const ramps[] = {"SpdRmpInjFEnd", "SpdRmpInjF9", "SpdRmpInjF8", "SpdRmpInjF7", "SpdRmpInjF6", "SpdRmpInjF5"};
    // A preset number from the controller or a recipe comes with the machine's own ramps.
    setFresh(*s, "SInjRamp", preset);
    for (const char* name : ramps)
        QCOMPARE(s->getValueAsInt(name), 1);
    // The operator's choice sets them.
    const bool chosen = enterFresh(*s, "SInjRamp", preset);
    // Preset 5 is not among the choices of SInjRamp, so the gate refuses it. An accepted choice
    // need not change the ramps: at 100 t preset 2 is stored and the speeds stay at 1.
    QCOMPARE(chosen, preset <= 4);
    if (chosen)
        QCOMPARE(s->getValueAsInt("SInjRamp"), preset);
    for (const char* name : ramps)
        QCOMPARE(s->getValueAsInt(name), speed < 0 ? 1 : speed);
}

void TestInjectorProfile::firstHoldingPressure()
{
    auto s = h->store();
    // Showing the page writes nothing; a change of TrqInjHFrs redraws entry 0 of the holding
    // curve, in MPa like every holding pressure (one decimal).
    graph->show();
    PanelState::refreshTickCount = 50;
    graph->mode = 0;
    graph->buttonAddClicked();
    s->setValue("TrqEnInjH", 620);
    // Read after TrqEnInjH was changed, so the comparison below isolates what hiding and showing
    // the page does.
    const int first = s->getValueAsInt("TrqInjHFrs");
    page->hide();
    page->show();
    QCOMPARE(s->getValueAsInt("TrqInjHFrs"), first);
    s->setValue("TrqInjHFrs", 450);
    // Raw 450 appears as 45.0 both in the graph's own list and in the data set already drawn, so
    // the change reaches the curve without another press of the add button.
    QCOMPARE(graph->holdingPressure.at(0), 45.0);
    QCOMPARE(graph->dataset1->points().at(0).y(), 45.0);
    // Plain store writes leave no history line for this variable; the operator's copy in
    // firstHoldingPressureCopy() does.
    QVERIFY(PageHarness::historyLinesOf(QStringLiteral("TrqInjHFrs")).isEmpty());
}

void TestInjectorProfile::firstHoldingPressureCopy_data()
{
    // The interface language never changes machine data: the copy is made in all of them.
    QTest::addColumn<int>("language");
    QTest::newRow("English") << 0;
    QTest::newRow("German") << 3;
    QTest::newRow("Italian") << 4;
}

void TestInjectorProfile::firstHoldingPressureCopy()
{
    QFETCH(int, language);
    auto s = h->store();
    PanelState::currentLanguage = language;
    PanelState::currentUser = QStringLiteral("anna");
    s->setValue("TrqInjHFrs", 450);
    // A TrqInjH0 from the controller or a recipe, or a show, copies nothing.
    s->setValue("TrqInjH0", 334);
    page->hide();
    page->show();
    QCOMPARE(s->getValueAsInt("TrqInjHFrs"), 450);
    // The operator's TrqInjH0 is the first holding pressure, with a derived history line.
    QVERIFY(WriteGate::set(*s, "TrqInjH0", 333, WriteGate::Origin::Operator));
    QCOMPARE(s->getValueAsInt("TrqInjHFrs"), 333);
    QCOMPARE(graph->holdingPressure.back(), 33.3);
    const QStringList copies = PageHarness::historyLinesOf(QStringLiteral("TrqInjHFrs"));
    QCOMPARE(copies.size(), 1);
    // The first tab-separated field is skipped. The rest must hold the user marked as derived, the
    // variable name twice, and the old and new values in display units, 45.0 and 33.3 rather than
    // 450 and 333.
    QCOMPARE(copies.last().split('\t').mid(1), (QStringList{"anna (derived)", "TrqInjHFrs", "TrqInjHFrs", "45.0", "33.3"}));
}

void TestInjectorProfile::picture()
{
    auto s = h->store();
    // Sets up a full page for the picture: five filling and five holding steps, with the position
    // and pressure switch-over fields. At 60.00 mm the position lies between the end positions of
    // columns 2 and 3, so column 2 is highlighted.
    setFresh(*s, "NPSpdInjFl", 4);
    setFresh(*s, "NPTrqInjH", 5);
    setFresh(*s, "SModHlInj", 4);
    PanelState::statusFlags = kInjecting;
    s->setValue("RActPosInj", 6000);
    page->refreshVars();
    // Takes the focus away so that no cursor or focus frame gets into the picture.
    if (QWidget* focused = page->focusWidget())
        focused->clearFocus();
    // Checks that a picture was saved, not what it looks like.
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("injectorProfile")).isEmpty());
}

// Supplies main() with an application object, which the widgets need. The moc file is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestInjectorProfile)
#include "tst_injectorprofile.moc"
