// Dosing and suck-back profile page: step columns by count and dosing unit, the position and
// volume conversion, the suck-back enabling, the running-step highlight, the graph page's
// dosing view and slide bar, and its picture.
#include "dosingprofile.h"

#include "pageharness.h"
#include "writegate.h"
#include "pagegraph.h"
#include "processvalues.h"

#include "datastore.h"
#include "displayunitmanager.h"

#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>

#include <QLabel>
#include <QtTest>

#include <algorithm>
#include <cmath>

using PressconTest::PageHarness;
using Edit = Mivo::Widgets::EditInteger;

namespace {

// Runs the dosing profile page on a small variable database and checks what it does to its fields,
// to linked variables and to the graph. init() builds the harness, the graph and the page anew for
// each test, and cleanup() takes them down and resets the PanelState values they share. Values
// come in two ways: a plain setValue() stands for the controller or a recipe, while
// WriteGate::set() with Origin::Operator is an entry, and only an entry derives other positions
// and volumes. Raw values are integers scaled by dec, so 4000 is 40.00 mm, and a step count is
// stored one lower than the number of steps.
const char* const kFixture = R"(var Dummy int
var NPSpdDos int default=4 choices="0:1 step|1:2 steps|2:3 steps|3:4 steps|4:5 steps|5:6 steps|6:7 steps|7:8 steps|8:9 steps|9:10 steps"
var NPTrqDos int default=4 choices="0:1 step|1:2 steps|2:3 steps|3:4 steps|4:5 steps|5:6 steps|6:7 steps|7:8 steps|8:9 steps|9:10 steps"
var SpdDos{0..9} int unit=rpm default=120
var PosSDos{0..8} int dec=2 unit=mm default=0
var PosDos int dec=2 unit=mm default=100.00
var BkPrDos{0..9} int dec=1 unit=MPa min=0 max=200.0 default=8.0
var PosBkPrDos{0..8} int dec=2 unit=mm default=0
var Cm3SDos int unit=cm3
var Cm3SDos{5..8} int unit=cm3
var Cm3BkPrDos{5..8} int unit=cm3
var DosUnitSel int default=0 choices="0:mm|1:cm3"
var SModSbk int default=0 choices="0:None|1:Before dosing|2:After dosing|3:Before and after dosing"
var SpdSbkBfD int dec=1 unit=mm/s default=20.0
var PosSbkBfD int dec=2 unit=mm default=3.00
var TrqSbkBfD int dec=1 unit=% default=30.0
var SpdSbkAfD int dec=1 unit=mm/s default=20.0
var PosSbkAfD int dec=2 unit=mm default=5.00
var TrqSbkAfD int dec=1 unit=% default=30.0
var STDSbkBfD int dec=2 unit=sec
var STDSbkAft int dec=2 unit=sec
var TrqInjH9 int dec=1 unit=MPa
var RActPosInj int dec=2 unit=mm
var DosMachineSpeed int unit=rpm default=350
)";

// Bits of PanelState::statusFlags; the page reads them to decide which group of fields may be
// highlighted.
constexpr int kDosing = 0x800000;
constexpr int kSuckBack = 0x400000;

// Makes sure the last write changes the value, because the tests wait for the page's reaction to a
// change. With NPSpdDos at its default 4, a request for 4 writes 5 and then 4.
void setFresh(Mivo::DataStore& s, const char* name, int v)
{
    if (s.getValueAsInt(name) == v)
        s.setValue(name, v + 1);
    s.setValue(name, v);
}

// Both ends are included: names("PosS%1", 5, 6) gives PosS5 and PosS6. The order counts, since the
// results are compared as lists.
QStringList names(const char* pattern, int from, int to)
{
    QStringList out;
    for (int k = from; k <= to; ++k)
        out << QString::fromLatin1(pattern).arg(k);
    return out;
}

// Variables and the raw values an entry derives.
using Derived = QList<QPair<QString, int>>;

} // namespace

// Lets a test table carry a Derived column. It specialises a Qt template, so it has to stand
// outside the unnamed namespace.
Q_DECLARE_METATYPE(Derived)

class TestDosingProfile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void construction();
    void derivedEndPositions_data();
    void derivedEndPositions();
    void columns_data();
    void columns();
    void conversion_data();
    void conversion();
    void volumeWithoutRadiusKeepsThePosition();
    void otherFieldsOnlyRefreshTheGraph();
    void suckBackEnabling_data();
    void suckBackEnabling();
    void highlight_data();
    void highlight();
    void slideBar();
    void unitChange();
    void unitLabelsKeepTheVolumeUnit();
    void pressesChooseTheDosingView();
    void picture();

private:
    QStringList shown(const QStringList& fields) const;
    QStringList highlighted(const QStringList& fields) const;
    // Finds a child by object name. A name that is not on the page gives null, and the tests use
    // the result unchecked, so a renamed field in the form crashes the test instead of failing a
    // comparison.
    template <class T = QWidget>
    T* w(const QString& name) const { return page->findChild<T*>(name); }

    std::unique_ptr<PageHarness> h;
    // PanelState::pageGraph holds a plain pointer to this object, so that pointer has to be
    // cleared before the graph is destroyed.
    std::unique_ptr<PageGraph> graph;
    // Borrowed from the harness's build(); no test deletes it.
    DosingProfile* page = nullptr;
};

void TestDosingProfile::init()
{
    PanelState::statusFlags = 0;
    // Conversions use the cross-section 2.5² × pi, about 19.63. The data functions repeat the 2.5
    // for their expected values, so both must change together.
    PanelState::screwRadius = 2.5f;
    PanelState::refreshTickCount = 0;
    PanelState::graphBuiltMode = -1;
    h = std::make_unique<PageHarness>(QString::fromUtf8(kFixture));
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    auto s = h->store();
    // Speed end positions 100 (PosDos), 80, 60, 40, 20 mm for columns 0 to 4.
    const int ends[4] = {8000, 6000, 4000, 2000};
    // Variable numbers run against the columns: column 1 ends at PosSDos8 and column 4 at
    // PosSDos5, that is 9 minus the column. Column 0 has PosDos, whose default is already 100.00.
    for (int k = 0; k < 4; ++k)
        s->setValue("PosSDos" + std::to_string(8 - k), ends[k]);
    graph = std::make_unique<PageGraph>();
    // Set before the page is built, so that whatever the page does while it is built and shown
    // already finds the graph.
    PanelState::pageGraph = graph.get();
    page = h->build<DosingProfile>();
}

void TestDosingProfile::cleanup()
{
    // The order matters: the global pointer goes first, then the harness with the page, and the
    // graph last, so nothing can reach a destroyed graph through PanelState.
    PanelState::pageGraph = nullptr;
    h.reset();
    graph.reset();
    page = nullptr;
    PanelState::statusFlags = 0;
    PanelState::screwRadius = 0.0f;
    PanelState::dosingUnitMode = 0;
    PanelState::refreshTickCount = 0;
    PanelState::graphBuiltMode = -1;
}

// Asks isVisibleTo(page) and not isVisible(), so the answer depends on the field's own state and
// not on whether the page is on screen. The result keeps the order of the given list.
QStringList TestDosingProfile::shown(const QStringList& fields) const
{
    QStringList out;
    for (const QString& n : fields)
        if (w(n)->isVisibleTo(page))
            out << n;
    return out;
}

// Returns the fields that carry the highlight style. A field with neither the highlight nor the
// normal style comes back with a question mark, so a stray style also fails the comparison.
QStringList TestDosingProfile::highlighted(const QStringList& fields) const
{
    QStringList out;
    for (const QString& n : fields) {
        const QString style = w(n)->styleSheet();
        if (style == QLatin1String(DosingProfile::kHighlightStyle))
            out << n;
        else if (style != QLatin1String(DosingProfile::kNormalStyle))
            out << n + "?";
    }
    return out;
}

void TestDosingProfile::construction()
{
    QCOMPARE(page->objectName(), QStringLiteral("DosingProfile"));
    QCOMPARE(w<QLabel>("label_48")->text(), QStringLiteral("1"));
    QCOMPARE(w<QLabel>("label_51")->text(), QStringLiteral("5"));
    // Volume and position fields share one place in the form, so only one of each pair may be
    // visible at a time.
    QCOMPARE(w("Cm3S2")->pos(), w("PosS2")->pos());
    QCOMPARE(w("Cm3F4")->pos(), w("PosF4")->pos());
    QVERIFY(!w("SpdDosPNum")->isEnabled() && !w("TrqDosPNum")->isEnabled());
    QCOMPARE(w<QComboBox>("TrqDosPNum")->currentIndex(), 4); // follows NPTrqDos, not the form's request
    QCOMPARE(w<QLabel>("mivoUnitLabel_6")->text(), QStringLiteral("(rpm)"));
    QCOMPARE(w<QLabel>("mivoUnitLabel_7")->text(), QStringLiteral("(%)"));
    // Without tracking, Qt delivers mouse moves only while a button is held, and
    // pressesChooseTheDosingView() relies on moves without one.
    QVERIFY(page->hasMouseTracking());
}

void TestDosingProfile::derivedEndPositions_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("value");
    QTest::addColumn<Derived>("derived");
    const double r = 2.5;
    const double pi = 3.141592653589793;
    // 4000 is 40.00 mm or 4 cm, so the volume is 6.25 × 4 × pi = 78.54, cut to 78. The casts to
    // float and int are part of the expected result.
    const int volume = int(float(std::pow(r, 2.0) * (float(4000 * 0.001) * pi)));
    // The way back: 30 cm3 over 19.63 cm2 is 1.5279 cm, and times 1000 and cut this gives 1527, or
    // 15.27 mm.
    const int position = int(float(30 / (std::pow(r, 2.0) * pi)) * 1000);
    // Columns 0 to 3: the speed end position is the backpressure end position too.
    QTest::newRow("speed end position of column 2")
        << 0 << "PosSDos7" << 4000
        << Derived{{"PosBkPrDos7", 4000}, {"Cm3SDos7", volume}, {"Cm3BkPrDos7", volume}};
    QTest::newRow("speed end position of column 1")
        << 0 << "PosSDos8" << 4000
        << Derived{{"PosBkPrDos8", 4000}, {"Cm3SDos8", volume}, {"Cm3BkPrDos8", volume}};
    // Column 4 still gets its volume, but its backpressure end position stays as it was.
    QTest::newRow("column 4 has no link") << 0 << "PosSDos5" << 4000 << Derived{{"Cm3SDos5", volume}};
    // Column 0 has PosDos alone for both tables, so there is no second position to copy to and one
    // volume to derive.
    QTest::newRow("dosing end position, one variable") << 0 << "PosDos" << 4000 << Derived{{"Cm3SDos", volume}};
    // The link runs one way only, from speed to backpressure.
    QTest::newRow("the backpressure end position leads nowhere")
        << 0 << "PosBkPrDos7" << 4000 << Derived{{"Cm3BkPrDos7", volume}};
    // PosSDos3 belongs to column 6, beyond the linked columns, and has no volume variable.
    QTest::newRow("an extension column") << 0 << "PosSDos3" << 4000 << Derived{};
    // Volumes: the speed position derived from the volume is the backpressure one too.
    QTest::newRow("speed volume of column 1")
        << 1 << "Cm3SDos8" << 30 << Derived{{"PosSDos8", position}, {"PosBkPrDos8", position}};
    QTest::newRow("backpressure volume of column 1") << 1 << "Cm3BkPrDos8" << 30 << Derived{{"PosBkPrDos8", position}};
    // The copy to the backpressure position does not depend on the unit; only the conversion to
    // volumes is left out here.
    QTest::newRow("a position while volumes are entered")
        << 1 << "PosSDos7" << 4000 << Derived{{"PosBkPrDos7", 4000}};
}

// The values an end position derives follow the operator's entry only, through the write
// gate with a derived history line each; a value from the controller or a recipe derives
// nothing.
void TestDosingProfile::derivedEndPositions()
{
    QFETCH(int, unit);
    QFETCH(QString, source);
    QFETCH(int, value);
    QFETCH(Derived, derived);
    auto s = h->store();
    s->setValue("DosUnitSel", unit);
    // Shows the page afresh so that it has settled in the row's unit before any value is checked.
    page->hide();
    page->show();
    PanelState::currentUser = QStringLiteral("anna");
    // Holds every end position and volume of the fixture, including the extension columns that no
    // rule may touch, so an unwanted derivation is noticed as well as a missing one.
    QStringList linked{"PosDos", "Cm3SDos"};
    for (int k = 0; k <= 8; ++k)
        linked << QStringLiteral("PosSDos%1").arg(k) << QStringLiteral("PosBkPrDos%1").arg(k);
    for (int k = 5; k <= 8; ++k)
        linked << QStringLiteral("Cm3SDos%1").arg(k) << QStringLiteral("Cm3BkPrDos%1").arg(k);
    // Every value of its own, away from what a rule would make of another.
    int own = 11;
    // The 28 variables get 11 to 38, so a value copied from one to another cannot go unnoticed.
    for (const QString& name : linked)
        s->setValue(name.toStdString(), own++);
    auto values = [&] {
        QMap<QString, int> out;
        for (const QString& name : linked)
            out[name] = s->getValueAsInt(name.toStdString());
        return out;
    };
    const std::string sourceName = source.toStdString();

    QMap<QString, int> before = values();
    // A plain store write must change the source and nothing else.
    s->setValue(sourceName, value);
    before[source] = value;
    QCOMPARE(values(), before);
    // Moves the source off the value, so that the operator's entry below is a real change.
    s->setValue(sourceName, value + 1);

    before = values();
    QVERIFY(WriteGate::set(*s, sourceName, value, WriteGate::Origin::Operator));
    QMap<QString, int> expected = before;
    expected[source] = value;
    for (const auto& d : derived)
        expected[d.first] = d.second;
    // Compares the whole set, not just the derived names: the other variables must keep their own
    // numbers.
    QCOMPARE(values(), expected);
    QStringList users;
    // History lines are split at tabs; field 2 is the variable and field 1 the user, turned round
    // here to read "PosSDos7=anna".
    for (const QString& line : PageHarness::historyLines())
        users << line.split('\t').value(2) + QLatin1Char('=') + line.split('\t').value(1);
    QStringList expectedUsers{source + QStringLiteral("=anna")};
    for (const auto& d : derived)
        expectedUsers << d.first + QStringLiteral("=anna (derived)");
    // Both lists are sorted because the order in which the derived lines are written is not being
    // tested.
    std::sort(users.begin(), users.end());
    std::sort(expectedUsers.begin(), expectedUsers.end());
    QCOMPARE(users, expectedUsers);
}

void TestDosingProfile::columns_data()
{
    QTest::addColumn<int>("unit");
    // The raw value of NPSpdDos: n = 2 stands for 3 steps and shows columns 0 to 2.
    QTest::addColumn<int>("n");
    QTest::addColumn<QStringList>("fields");
    QTest::addColumn<QString>("firstLabel"); // labelDosing1 .. 5 joined
    // The five labels fill from the right: with one step four are empty and the last reads 1.
    QTest::newRow("1 step, positions") << 0 << 0 << QStringList{"Speed0", "PosS0"} << "||||1";
    QTest::newRow("3 steps, positions") << 0 << 2 << names("Speed%1", 0, 2) + names("PosS%1", 0, 2) << "||1|2|3";
    QTest::newRow("10 steps, positions") << 0 << 9 << names("Speed%1", 0, 9) + names("PosS%1", 0, 9) << "1|2|3|4|5";
    QTest::newRow("3 steps, volumes") << 1 << 2 << names("Speed%1", 0, 2) + names("Cm3S%1", 0, 2) << "||1|2|3";
    // Volume fields exist for columns 0 to 4 only, so columns 5 and 6 go on showing positions.
    QTest::newRow("7 steps, volumes")
        << 1 << 6 << names("Speed%1", 0, 6) + names("PosS%1", 5, 6) + names("Cm3S%1", 0, 4) << "1|2|3|4|5";
}

void TestDosingProfile::columns()
{
    QFETCH(int, unit);
    QFETCH(int, n);
    QFETCH(QStringList, fields);
    QFETCH(QString, firstLabel);
    auto s = h->store();
    s->setValue("DosUnitSel", unit);
    setFresh(*s, "NPSpdDos", n);
    // Same order as the expected lists: speeds, positions, volumes.
    const QStringList all = names("Speed%1", 0, 9) + names("PosS%1", 0, 9) + names("Cm3S%1", 0, 4);
    QCOMPARE(shown(all), fields);
    QStringList labels;
    for (int i = 1; i <= 5; ++i)
        labels << w<QLabel>(QStringLiteral("labelDosing%1").arg(i))->text();
    QCOMPARE(labels.join('|'), firstLabel);
    QCOMPARE(w<QLabel>("lbPosS")->text(), unit ? QStringLiteral("Volume") : QStringLiteral("Position"));
    QCOMPARE(w<QLabel>("mivoUnitLabel")->text(), unit ? QStringLiteral("cm3") : QStringLiteral("mm"));
    // The backpressure table keeps its own count.
    QCOMPARE(shown(names("Force%1", 0, 9)), names("Force%1", 0, 4));
    // 4 is the graph's dosing view, which a change of the step count selects.
    QCOMPARE(graph->mode, 4);
}

void TestDosingProfile::conversion_data()
{
    QTest::addColumn<int>("unit");
    QTest::addColumn<QString>("source");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("target");
    QTest::addColumn<int>("expected");
    const double r = 2.5;
    const double pi = 3.141592653589793;
    const int volume = int(float(std::pow(r, 2.0) * (float(4000 * 0.001) * pi)));
    const float q = float(30 / (std::pow(r, 2.0) * pi));
    // Multiplied as a float and then cut, not rounded: 1527.9 becomes 1527.
    const int position = int(q * 1000);
    QTest::newRow("position of column 2") << 0 << "PosSDos7" << 4000 << "Cm3SDos7" << volume;
    QTest::newRow("backpressure position of column 2") << 0 << "PosBkPrDos7" << 4000 << "Cm3BkPrDos7" << volume;
    QTest::newRow("dosing end position") << 0 << "PosDos" << 4000 << "Cm3SDos" << volume;
    QTest::newRow("volume of column 1") << 1 << "Cm3SDos8" << 30 << "PosSDos8" << position;
    QTest::newRow("backpressure volume of column 3") << 1 << "Cm3BkPrDos6" << 30 << "PosBkPrDos6" << position;
    QTest::newRow("dosing end volume") << 1 << "Cm3SDos" << 30 << "PosDos" << position;
}

void TestDosingProfile::conversion()
{
    QFETCH(int, unit);
    QFETCH(QString, source);
    QFETCH(int, value);
    QFETCH(QString, target);
    QFETCH(int, expected);
    auto s = h->store();
    s->setValue("DosUnitSel", unit);
    page->hide();
    page->show();
    QCOMPARE(PanelState::dosingUnitMode, unit);
    // A mark that neither formula yields here (they give 78 and 1527), so an untouched target can
    // be told from a converted one.
    s->setValue(target.toStdString(), 7);
    // A value from the controller or a recipe is the machine's own: nothing is converted.
    s->setValue(source.toStdString(), value + 1);
    QCOMPARE(s->getValueAsInt(target.toStdString()), 7);
    // The operator's entry is converted into the other unit.
    QString why;
    QVERIFY2(WriteGate::set(*s, source.toStdString(), value, WriteGate::Origin::Operator, &why), qPrintable(why));
    QCOMPARE(s->getValueAsInt(target.toStdString()), expected);
    // Converting back would lose the cut-off part: 78 cm3 returns as 3972 and not 4000, so the
    // source must not be written again.
    QCOMPARE(s->getValueAsInt(source.toStdString()), value); // the returning change converts nothing
}

void TestDosingProfile::volumeWithoutRadiusKeepsThePosition()
{
    auto s = h->store();
    PanelState::screwRadius = 0.0f;
    const auto entered = WriteGate::Origin::Operator;
    // With radius 0 the cross-section is 0, and so is any volume.
    QVERIFY(WriteGate::set(*s, "PosSDos7", 4000, entered)); // position mode: volume 0
    QCOMPARE(s->getValueAsInt("Cm3SDos7"), 0);
    s->setValue("DosUnitSel", 1);
    page->hide();
    page->show();
    // The way back would divide by that zero cross-section, so the page has to leave the position
    // of 4000 alone.
    QVERIFY(WriteGate::set(*s, "Cm3SDos7", 25, entered));
    QCOMPARE(s->getValueAsInt("PosSDos7"), 4000);
}

void TestDosingProfile::otherFieldsOnlyRefreshTheGraph()
{
    auto s = h->store();
    s->setValue("Cm3SDos8", 5);
    // Put out of the dosing view first, so that the 4 below can only come from the page.
    graph->mode = 0;
    s->setValue("SpdDos8", 150);
    QCOMPARE(graph->mode, 4);
    QCOMPARE(graph->titleLabel->text(), QStringLiteral("Dosing"));
    QVERIFY(WriteGate::set(*s, "PosSDos2", 1111, WriteGate::Origin::Operator)); // an extension column
    QVERIFY(WriteGate::set(*s, "Cm3SDos8", 9, WriteGate::Origin::Operator));    // a volume while positions are entered
    // Still the 80.00 mm from init(): the volume entry above has not been converted.
    QCOMPARE(s->getValueAsInt("PosSDos8"), 8000);
    PanelState::pageGraph = nullptr;
    // There is nothing to compare here; the change passes if the page gets through it without a
    // graph.
    s->setValue("SpdDos8", 151);
}

void TestDosingProfile::suckBackEnabling_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("before");
    QTest::addColumn<bool>("after");
    // The mode works like two bits: 1 enables the fields before dosing, 2 those after, and 3 both.
    QTest::newRow("0") << 0 << false << false;
    QTest::newRow("1") << 1 << true << false;
    QTest::newRow("2") << 2 << false << true;
    QTest::newRow("3") << 3 << true << true;
}

void TestDosingProfile::suckBackEnabling()
{
    QFETCH(int, mode);
    QFETCH(bool, before);
    QFETCH(bool, after);
    // Needed for mode 0, which is the default: it writes 1 and then 0, so the page sees a change
    // in that row too.
    setFresh(*h->store(), "SModSbk", mode);
    for (const char* n : {"SpdSbkBfD", "PosSbkBfD", "TrqSbkBfD"})
        QCOMPARE(w(n)->isEnabled(), before);
    for (const char* n : {"SpdSbkAfD", "PosSbkAfD", "TrqSbkAfD"})
        QCOMPARE(w(n)->isEnabled(), after);
    // This field does not depend on the mode and stays enabled in all four rows.
    QVERIFY(w("STDSbkBfD")->isEnabled());
    // Showing the page again must arrive at the same enabling without a new change of SModSbk.
    page->hide();
    page->show();
    QCOMPARE(w("PosSbkAfD")->isEnabled(), after);
}

void TestDosingProfile::highlight_data()
{
    QTest::addColumn<int>("flags");
    QTest::addColumn<int>("position");
    QTest::addColumn<QStringList>("active");
    // Speed end positions 100, 80, 60, 40, 20 mm for columns 0 to 4; suck-back before at 3 mm.
    QTest::newRow("at end position 2") << kDosing << 6000 << QStringList{"Speed2", "Force2", "PosS2"};
    QTest::newRow("at end position 3") << kDosing << 4000 << QStringList{"Speed3", "Force3", "PosS3"};
    // 10.00 mm lies below the end position of column 4, and column 5 is hidden with five steps, so
    // the last visible column stays lit.
    QTest::newRow("below the first, next hidden") << kDosing << 1000 << QStringList{"Speed4", "Force4", "PosS4"};
    // 101.00 mm is beyond the 100.00 of column 0, so no step is active.
    QTest::newRow("above end position 0") << kDosing << 10100 << QStringList{};
    QTest::newRow("not dosing") << 0 << 6000 << QStringList{};
    // The limit is PosSbkBfD, 3.00 mm by default: 300 still counts as before dosing, and 301 as
    // after.
    QTest::newRow("suck-back before") << kSuckBack << 300 << QStringList{"SpdSbkBfD", "PosSbkBfD", "TrqSbkBfD"};
    QTest::newRow("suck-back after") << kSuckBack << 301 << QStringList{"SpdSbkAfD", "PosSbkAfD", "TrqSbkAfD"};
}

void TestDosingProfile::highlight()
{
    QFETCH(int, flags);
    QFETCH(int, position);
    QFETCH(QStringList, active);
    PanelState::statusFlags = flags;
    h->store()->setValue("RActPosInj", position);
    // Called directly, so the test does not wait for the refresh timer.
    page->refreshVars();
    // init() leaves the backpressure end positions at 0, yet the Force fields light up together
    // with the Speed fields, so the speed end positions decide for both tables.
    const QStringList tracked = QStringList{"Speed4", "Force4", "PosS4", "Speed3", "Force3", "PosS3", "Speed2", "Force2",
                                            "PosS2", "Speed1", "Force1", "PosS1", "Speed0", "Force0", "PosS0",
                                            "SpdSbkBfD", "PosSbkBfD", "TrqSbkBfD", "SpdSbkAfD", "PosSbkAfD", "TrqSbkAfD"};
    QStringList expected;
    // Puts the expected names in the order of tracked, since highlighted() returns them in that
    // order.
    for (const QString& n : tracked)
        if (active.contains(n))
            expected << n;
    QCOMPARE(highlighted(tracked), expected);
}

void TestDosingProfile::slideBar()
{
    graph->show();
    PanelState::refreshTickCount = 50;
    h->store()->setValue("RActPosInj", 4550);
    graph->mode = 3;
    page->refreshVars();
    // In mode 3 the graph is not showing dosing, so the page must not move the bar to 45.5.
    QCOMPARE(graph->slideBarX.at(1), 1.0);
    graph->mode = 4;
    graph->buttonAddClicked();
    page->refreshVars();
    // The raw position 4550 with two decimals is 45.50 mm on the graph's axis.
    QCOMPARE(graph->slideBarX.at(1), 45.5);
    QCOMPARE(graph->slideBar->points().size(), size_t(4));
    QCOMPARE(graph->slideBar->points()[2].y(), -999.9);
}

void TestDosingProfile::unitChange()
{
    auto s = h->store();
    // While shown: the page shows itself again with the volumes.
    s->setValue("DosUnitSel", 1);
    QCOMPARE(PanelState::dosingUnitMode, 1);
    QVERIFY(w("Cm3S1")->isVisibleTo(page) && !w("PosS1")->isVisibleTo(page));
    // Showing itself again must leave the refresh timer running.
    QVERIFY(w<QTimer>("refreshTimer")->isActive());
    // While hidden: the unit is followed at once (edits convert with the new one), the page
    // shows itself again at the next showing.
    page->hide();
    s->setValue("DosUnitSel", 0);
    QCOMPARE(PanelState::dosingUnitMode, 0);
    // In position mode a volume is no entry: it converts into no position.
    const int position = s->getValueAsInt("PosSDos8");
    QVERIFY(WriteGate::set(*s, "Cm3SDos8", 30, WriteGate::Origin::Operator));
    QCOMPARE(s->getValueAsInt("PosSDos8"), position);
    page->show();
    QCOMPARE(PanelState::dosingUnitMode, 0);
    QVERIFY(!w("Cm3S1")->isVisibleTo(page) && w("PosS1")->isVisibleTo(page));
}

void TestDosingProfile::unitLabelsKeepTheVolumeUnit()
{
    // The two end-position unit labels stand beside the volumes in volume mode: a change of
    // the position variables they show in position mode must not bring "mm" back.
    auto s = h->store();
    auto* speedUnit = w<QLabel>("mivoUnitLabel");
    auto* backpressureUnit = w<QLabel>("mivoUnitLabel_2");
    s->setValue("DosUnitSel", 1);
    QCOMPARE(speedUnit->text(), QStringLiteral("cm3"));
    // These belong to column 4, whose variables the two unit labels follow in position mode.
    s->setValue("PosSDos5", 1234);
    s->setValue("PosBkPrDos5", 4321);
    s->redisplayAll();
    QCOMPARE(speedUnit->text(), QStringLiteral("cm3"));
    QCOMPARE(backpressureUnit->text(), QStringLiteral("cm3"));
    // System 1 shows lengths in inches; the labels must not take that up while volumes are
    // displayed.
    Mivo::DisplayUnitManager::setDefaultsForSystem(1);
    QCOMPARE(speedUnit->text(), QStringLiteral("cm3"));
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("DosingProfile-volume")).isEmpty());
    // Position mode: the unit the end positions are shown in.
    s->setValue("DosUnitSel", 0);
    // Back in position mode the label shows the inches chosen while it read cm3, so that change
    // was not lost.
    QCOMPARE(speedUnit->text(), QStringLiteral("in"));
    QCOMPARE(backpressureUnit->text(), QStringLiteral("in"));
    Mivo::DisplayUnitManager::setDefaultsForSystem(0);
    QCOMPARE(speedUnit->text(), QStringLiteral("mm"));
    s->setValue("PosSDos5", 99);
    QCOMPARE(backpressureUnit->text(), QStringLiteral("mm"));
    // The unit manager is one object for the whole program, so its defaults are cleared to keep
    // them from the tests that follow.
    Mivo::DisplayUnitManager::Instance()->clearDefaults();
}

void TestDosingProfile::pressesChooseTheDosingView()
{
    graph->mode = 0;
    // At y = 150 the press must leave the graph alone; one pixel higher, at 149, the move below
    // takes effect.
    QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, QPoint(700, 150));
    QCOMPARE(graph->mode, 0);
    // Moves reach the page without a pressed button.
    QMouseEvent move(QEvent::MouseMove, QPointF(700, 149), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // sendEvent() delivers at once and does not take ownership, so the event can live on the
    // stack.
    QApplication::sendEvent(page, &move);
    QCOMPARE(graph->mode, 4);
    QCOMPARE(graph->titleLabel->text(), QStringLiteral("Dosing"));
    graph->titleLabel->setText(QStringLiteral("untouched"));
    // The graph is already in the dosing view, and this press must not write its title again.
    QTest::mousePress(page, Qt::LeftButton, Qt::NoModifier, QPoint(700, 10));
    QCOMPARE(graph->titleLabel->text(), QStringLiteral("untouched"));
}

void TestDosingProfile::picture()
{
    auto s = h->store();
    setFresh(*s, "NPSpdDos", 4);
    setFresh(*s, "NPTrqDos", 3);
    setFresh(*s, "SModSbk", 3);
    PanelState::statusFlags = kDosing;
    // 50.00 mm lies between the end positions 60 and 40, so the picture shows column 2
    // highlighted.
    s->setValue("RActPosInj", 5000);
    page->refreshVars();
    // Takes the focus off the field, so that no cursor or focus frame gets into the picture.
    if (QWidget* focused = page->focusWidget())
        focused->clearFocus();
    // Checks only that a picture was saved; its content is not compared.
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("DosingProfile")).isEmpty());
}

QTEST_MAIN(TestDosingProfile)
#include "tst_dosingprofile.moc"
