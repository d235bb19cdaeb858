// The modification-history viewer: the current week newest first, new lines on top, the
// range search over the week files (week 53 followed by week 1, bounded to ten years), the
// newest lines kept however many were booked or read, and the CSV export.
#include "formmodhistory.h"
#include "modhistorylog.h"
#include "panelstate.h"
#include "settingsfixture.h"
#include "writegate.h"

#include <pageharness.h>

#include "datastore.h"

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QDate>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <memory>

using PressconTest::PageHarness;
using SettingsTest::BoxRecorder;
using SettingsTest::writeWeekFile;

namespace {

// The four range variables carry the defaults 2025, weeks 1 to 52. tickOffersThisYear() repeats
// these numbers as the range that counts as not chosen by the operator, so the two have to be
// changed together.
const char* const kDb = R"(
var Dummy int
var SModHistoryS bool default=0 descr="Modification history range mode"
var ModHistFromYear int default=2025 min=2000 max=2099 descr="History search first year"
var ModHistFromWeek int default=1 min=1 max=53 descr="History search first week"
var ModHistToYear int default=2025 min=2000 max=2099 descr="History search last year"
var ModHistToWeek int default=52 min=1 max=53 descr="History search last week"
)";

// One history line: six fields separated by tabs. line("A") gives the variable name "A", the
// description "description of A", the old value 1 and the new value 2. The tests then recognise a
// line by its tag in column 2.
QString line(const QString& tag, const QString& oldValue = QStringLiteral("1"))
{
    return QStringLiteral("01.02.2024 10:00:00\toperator\t%1\tdescription of %1\t%2\t2").arg(tag, oldValue);
}

} // namespace

// Most tests write week files into the harness's folder, build the page and compare one column of
// its table from top to bottom. Unlike the harness and the recorder, the page is not built in
// init(), because the files have to exist before it loads the current week.
class TestFormModHistory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void currentWeekNewestFirst();
    void createsHistoryFolder();
    void newLineGoesOnTop();
    void searchFiles_data();
    void searchFiles();
    void searchReadsWeeksInOrder();
    void searchRefusesBadInput_data();
    void searchRefusesBadInput();
    void searchBoundedToTenYears();
    void searchButtonFollowsOperatorClicks();
    void keepsTheNewestLines_data();
    void keepsTheNewestLines();
    void tickOffersThisYear_data();
    void tickOffersThisYear();
    void untickingReloadsCurrentWeek();
    void exportWritesTable();
    void exportOfEmptyTable();
    void shippedVariables();
    void picture();

private:
    formModHistory* build();
    QAbstractItemModel* model(formModHistory* page) const;
    QStringList column(formModHistory* page, int col) const;
    void setRange(int fromYear, int fromWeek, int toYear, int toWeek);
    void search(formModHistory* page);

    std::unique_ptr<SettingsTest::IsolatedSettings> m_settings;
    std::unique_ptr<PageHarness> m_h;
    std::unique_ptr<BoxRecorder> m_boxes;
};

void TestFormModHistory::initTestCase()
{
    m_settings = std::make_unique<SettingsTest::IsolatedSettings>();
    QVERIFY(m_settings->isValid());
}

void TestFormModHistory::init()
{
    m_h = std::make_unique<PageHarness>(QString::fromUtf8(kDb));
    QVERIFY2(m_h->isReady(), qPrintable(m_h->error()));
    m_boxes = std::make_unique<BoxRecorder>();
}

void TestFormModHistory::cleanup()
{
    m_h.reset();
    m_boxes.reset();
}

formModHistory* TestFormModHistory::build()
{
    return m_h->build<formModHistory>(nullptr);
}

// Looked up afresh on every call and not kept, so the tests also hold if the page gives its view
// another model after a search.
QAbstractItemModel* TestFormModHistory::model(formModHistory* page) const
{
    return page->findChild<QTableView*>(QStringLiteral("tableView"))->model();
}

QStringList TestFormModHistory::column(formModHistory* page, int col) const
{
    QStringList out;
    QAbstractItemModel* m = model(page);
    // Without a model the result is an empty list, so the comparison in the calling test fails
    // with a readable message and nothing is dereferenced.
    if (!m)
        return out;
    for (int r = 0; r < m->rowCount(); ++r)
        out << m->index(r, col).data().toString();
    return out;
}

// Sets the range through the store's variables, the way the page's bound fields get their values.
// Call it before search(): ticking the box replaces a range that still looks like the database's
// default.
void TestFormModHistory::setRange(int fromYear, int fromWeek, int toYear, int toWeek)
{
    auto s = m_h->store();
    s->setValue("ModHistFromYear", fromYear);
    s->setValue("ModHistFromWeek", fromWeek);
    s->setValue("ModHistToYear", toYear);
    s->setValue("ModHistToWeek", toWeek);
}

// The box is clicked only when it is off; a click on a ticked box would turn the range mode off
// and load the current week again. The click is needed, not just the state, because it is what
// enables the Search button.
void TestFormModHistory::search(formModHistory* page)
{
    auto* box = page->findChild<QCheckBox*>(QStringLiteral("mivoCheckBox"));
    if (!box->isChecked())
        PageHarness::click(box);
    PageHarness::click(page->findChild<QPushButton*>(QStringLiteral("pbSearch")));
}

void TestFormModHistory::currentWeekNewestFirst()
{
    // The name is taken from today's date by the same function the log uses, so the test does not
    // depend on the week it runs in.
    const QString name = ModHistoryLog::fileName(QDate::currentDate());
    QVERIFY(writeWeekFile(m_h->dir(), name,
                          {line("A"),
                           line("B") + QStringLiteral("\textra"),                  // seven fields
                           QStringLiteral("01.02.2024 10:00:00\toperator\tC\tno values"), // four
                           line("D", QString()),                                  // empty old value
                           line("E")}));
    formModHistory* page = build();

    QAbstractItemModel* m = model(page);
    QVERIFY(m);
    QCOMPARE(m->columnCount(), 6);
    QStringList headers;
    for (int c = 0; c < 6; ++c)
        headers << m->headerData(c, Qt::Horizontal).toString();
    QCOMPARE(headers, QStringList({"Date-Time", "User", "Var.name", "Variable Description",
                                   "Old value", "New value"}));
    // Of five lines three remain, the last one first. B with seven fields and C with four are
    // dropped, while D has six fields of which one is empty and counts as complete.
    QCOMPARE(column(page, 2), QStringList({"E", "D", "A"}));
    // Row 1 is D. Its old value has to show as empty, and the new value must not move into its
    // column.
    QCOMPARE(m->index(1, 4).data().toString(), QString());
    QCOMPARE(m->index(0, 3).data().toString(), QString("description of E"));
    QCOMPARE(page->findChild<QTableView*>("tableView")->editTriggers(),
             QAbstractItemView::EditTriggers(QAbstractItemView::NoEditTriggers));
}

void TestFormModHistory::createsHistoryFolder()
{
    // Makes sure the folder is really missing at the start, so that the check after build() proves
    // the page created it.
    QVERIFY(!QDir(m_h->filePath("history")).exists());
    formModHistory* page = build();
    QVERIFY(QDir(m_h->filePath("history")).exists());
    QCOMPARE(model(page)->rowCount(), 0);
    // Even with no lines the model has its six columns, which the export relies on for its heading
    // row.
    QCOMPARE(model(page)->columnCount(), 6);
}

void TestFormModHistory::newLineGoesOnTop()
{
    QVERIFY(writeWeekFile(m_h->dir(), ModHistoryLog::fileName(QDate::currentDate()), {line("A")}));
    formModHistory* page = build();

    page->addNewField(line("N1"));
    page->addNewField(line("bad") + QStringLiteral("\tseventh"));
    page->addNewField(QStringLiteral("only\ttwo"));
    // Lines with seven or two fields are ignored, just as in a file. rows() gives back the
    // complete lines, newest first.
    QCOMPARE(page->rows(), QStringList({line("N1"), line("A")}));

    // A line that arrives while a searched range is shown still becomes the top row.
    QVERIFY(writeWeekFile(m_h->dir(), "2014-29.txt", {line("W29")}));
    setRange(2014, 28, 2014, 30);
    // The search replaces the current week's rows, so N1 and A are gone and only W29 is left
    // before the next line arrives.
    search(page);
    QCOMPARE(column(page, 2), QStringList({"W29"}));
    page->addNewField(line("N2"));
    QCOMPARE(column(page, 2), QStringList({"N2", "W29"}));
}

void TestFormModHistory::searchFiles_data()
{
    // The order in a range is first year, first week, last year, last week. The expected names are
    // shortened to year and week, and the week has no leading zero: "2021-1".
    QTest::addColumn<QList<int>>("range");
    QTest::addColumn<QStringList>("files");
    QTest::newRow("three weeks") << QList<int>{2014, 28, 2014, 30}
                                 << QStringList{"2014-28", "2014-29", "2014-30"};
    // The year ends with week 53 and goes on with week 1 of the next, so this range has six files:
    // four of 2020 and two of 2021.
    QTest::newRow("over the new year") << QList<int>{2020, 50, 2021, 2}
                                       << QStringList{"2020-50", "2020-51", "2020-52", "2020-53",
                                                      "2021-1", "2021-2"};
    QTest::newRow("one week") << QList<int>{2024, 1, 2024, 1} << QStringList{"2024-1"};
    QTest::newRow("week 53 to week 1") << QList<int>{2015, 53, 2016, 1}
                                       << QStringList{"2015-53", "2016-1"};
    // A range whose end lies before its start gives no files; the ends are not swapped.
    QTest::newRow("backwards in a year") << QList<int>{2015, 10, 2015, 9} << QStringList{};
    QTest::newRow("backwards over years") << QList<int>{2016, 40, 2015, 45} << QStringList{};
    QTest::newRow("week 0") << QList<int>{2015, 0, 2015, 3} << QStringList{};
    QTest::newRow("week 54") << QList<int>{2015, 1, 2015, 54} << QStringList{};
}

void TestFormModHistory::searchFiles()
{
    QFETCH(QList<int>, range);
    QFETCH(QStringList, files);
    QStringList expected;
    for (const QString& f : files)
        expected << QStringLiteral("./history/") + f + QStringLiteral(".txt");
    // Starts as true on purpose: the function has to write false for a range it did not shorten,
    // also when the result is empty.
    bool bounded = true;
    QCOMPARE(formModHistory::searchFiles(range[0], range[1], range[2], range[3], &bounded), expected);
    QVERIFY(!bounded);
}

void TestFormModHistory::searchReadsWeeksInOrder()
{
    // Weeks 49 and 3 lie directly outside the range on either side and must not turn up, which
    // catches an end that is off by one.
    QVERIFY(writeWeekFile(m_h->dir(), "2020-49.txt", {line("w49")}));
    QVERIFY(writeWeekFile(m_h->dir(), "2020-50.txt", {line("w50a"), line("w50b")}));
    QVERIFY(writeWeekFile(m_h->dir(), "2020-52.txt", {line("w52")}));
    QVERIFY(writeWeekFile(m_h->dir(), "2020-53.txt", {line("w53a"), line("w53b")}));
    QVERIFY(writeWeekFile(m_h->dir(), "2021-1.txt", {line("w1")}));
    QVERIFY(writeWeekFile(m_h->dir(), "2021-2.txt", {line("w2a"), line("w2b")}));
    QVERIFY(writeWeekFile(m_h->dir(), "2021-3.txt", {line("w3")}));
    formModHistory* page = build();

    setRange(2020, 50, 2021, 2);
    // Files are read from the oldest week to the newest and each from its first line to its last.
    // The table shows this order reversed, so a missing week 51 leaves no gap and does not stop
    // the reading.
    search(page);
    // Weeks 50, 51 (missing), 52, 53 of 2020, then 1 and 2 of 2021: the last line read on top.
    QCOMPARE(column(page, 2), QStringList({"w2b", "w2a", "w1", "w53b", "w53a", "w52", "w50b", "w50a"}));
    // isHidden() tells whether the label itself was hidden, whatever the state of the page around
    // it.
    QVERIFY(page->findChild<QLabel*>("labelRangeNote")->isHidden());
}

void TestFormModHistory::searchRefusesBadInput_data()
{
    // The last two columns are used by rows that put unusable text into one field; the other rows
    // name no field and rely on the range alone.
    QTest::addColumn<QList<int>>("range");
    QTest::addColumn<QString>("emptyField");
    QTest::addColumn<QString>("text");
    QTest::newRow("backwards in a year") << QList<int>{2015, 10, 2015, 9} << QString() << QString();
    QTest::newRow("backwards over years") << QList<int>{2016, 40, 2015, 45} << QString() << QString();
    QTest::newRow("empty field") << QList<int>{2014, 28, 2014, 30} << QString("toWeek") << QString("");
    QTest::newRow("not a number") << QList<int>{2014, 28, 2014, 30} << QString("fromYear") << QString("20x4");
}

void TestFormModHistory::searchRefusesBadInput()
{
    QFETCH(QList<int>, range);
    QFETCH(QString, emptyField);
    QFETCH(QString, text);
    QVERIFY(writeWeekFile(m_h->dir(), ModHistoryLog::fileName(QDate::currentDate()), {line("now")}));
    // These two weeks lie inside or at the edge of the tested ranges. A search that ran after all,
    // for instance with swapped ends, would show W29 or W45.
    QVERIFY(writeWeekFile(m_h->dir(), "2014-29.txt", {line("W29")}));
    QVERIFY(writeWeekFile(m_h->dir(), "2015-45.txt", {line("W45")}));
    formModHistory* page = build();

    setRange(range[0], range[1], range[2], range[3]);
    // Comes after setRange(), since the fields show the store's values and a later write would
    // replace the text put in here.
    if (!emptyField.isEmpty())
        page->findChild<QLineEdit*>(emptyField)->setText(text);
    search(page);
    // A refused search leaves the table alone. An empty table would be wrong too, because it would
    // look like a valid range without any changes.
    QCOMPARE(column(page, 2), QStringList({"now"}));
}

void TestFormModHistory::searchBoundedToTenYears()
{
    // Starts as false, the opposite of what is expected, so the function has to set it.
    bool bounded = false;
    QStringList files = formModHistory::searchFiles(2000, 1, 2020, 10, &bounded);
    QVERIFY(bounded);
    QCOMPARE(files.size(), formModHistory::kMaxSearchWeeks);
    // A range that is too long is cut at its old end: the last week stays as asked for and the
    // first one moves from week 1 of 2000 to week 11 of 2010.
    QCOMPARE(files.last(), QString("./history/2020-10.txt"));
    QCOMPARE(files.first(), QString("./history/2010-11.txt"));

    // Exactly ten years of weeks is not cut.
    files = formModHistory::searchFiles(2010, 11, 2020, 10, &bounded);
    QVERIFY(!bounded);
    QCOMPARE(files.size(), formModHistory::kMaxSearchWeeks);

    // Week 20 of 2005 is within the range asked for but before the cut. Its line must be missing
    // from the table, while the first and the last week that are still searched both appear.
    QVERIFY(writeWeekFile(m_h->dir(), "2005-20.txt", {line("old")}));
    QVERIFY(writeWeekFile(m_h->dir(), "2010-11.txt", {line("first")}));
    QVERIFY(writeWeekFile(m_h->dir(), "2020-10.txt", {line("last")}));
    formModHistory* page = build();
    auto* note = page->findChild<QLabel*>("labelRangeNote");
    QVERIFY(note->isHidden());

    setRange(2000, 1, 2020, 10);
    search(page);
    QCOMPARE(column(page, 2), QStringList({"last", "first"}));
    // isVisible() is true only if the page is shown as well, so this is stronger than the note not
    // being hidden.
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QString("Range longer than ten years: searched from 2010 week 11 on."));
    PageHarness::saveScreen(page, "formModHistory-bounded");

    // A range within the bound takes the note away.
    setRange(2020, 1, 2020, 10);
    search(page);
    // The note belongs to the last search and has to go with it, or it would claim a cut that did
    // not happen.
    QVERIFY(note->isHidden());
    QCOMPARE(column(page, 2), QStringList({"last"}));
}

// How more lines than the table keeps reach the page.
enum class Many { Booked, WeekRead, Searched };

void TestFormModHistory::keepsTheNewestLines_data()
{
    // The enum travels as an int, which the test table takes without a metatype being declared for
    // it.
    QTest::addColumn<int>("many");
    QTest::newRow("changes booked one after another") << int(Many::Booked);
    QTest::newRow("the current week's file read") << int(Many::WeekRead);
    QTest::newRow("a searched range read") << int(Many::Searched);
}

void TestFormModHistory::keepsTheNewestLines()
{
    // The table keeps the newest lines and says so; the week files keep every one.
    QFETCH(int, many);
    // A hundred lines more than the table keeps. Tagged 1 to n from old to new, the first hundred
    // have to be missing in each of the three cases.
    const int n = formModHistory::kMaxRows + 100;
    QStringList tags;
    for (int i = 1; i <= n; ++i)
        tags << QString::number(i);
    // Both ends are included and counted from 1 like the tags, hence the index i - 1.
    auto lines = [&](int from, int to) {
        QStringList out;
        for (int i = from; i <= to; ++i)
            out << line(tags[i - 1]);
        return out;
    };
    // This file has to be there before the page is built, because the current week is read at that
    // point. The other two cases bring their lines in afterwards.
    if (Many(many) == Many::WeekRead)
        QVERIFY(writeWeekFile(m_h->dir(), ModHistoryLog::fileName(QDate::currentDate()), lines(1, n)));
    formModHistory* page = build();
    auto* note = page->findChild<QLabel*>("labelRangeNote");
    int tagColumn = 2;
    if (Many(many) == Many::Booked) {
        QVERIFY(note->isHidden());
        // Joins the gate's signal to the page here in the test, so every booked change arrives as
        // one new line. With the page as receiver the connection ends when the page does.
        connect(WriteGate::notifier(), &WriteGateNotifier::written, page, &formModHistory::addNewField);
        PanelState::currentUser = QStringLiteral("anna");
        m_h->store()->accessLevel(1);
        // Every value differs from the one before, so each pass is a real change. Writing the same
        // value again could not be counted on to produce a line.
        for (int i = 1; i <= n; ++i)
            QVERIFY(WriteGate::set(*m_h->store(), "Dummy", i, WriteGate::Origin::Operator));
        // The current user is shared by the whole process and is put back, so that later tests do
        // not book under this name.
        PanelState::currentUser = PanelState::noUser();
        // The log itself must hold all n lines; only the table is limited.
        QCOMPARE(PageHarness::historyLinesOf(QStringLiteral("Dummy")).size(), n);
        tagColumn = 5; // the new value
    } else if (Many(many) == Many::Searched) {
        QVERIFY(writeWeekFile(m_h->dir(), "2014-28.txt", lines(1, n / 2)));
        // The second file goes on where the first one stops, so the tags run from 1 to n without a
        // gap, whether n is even or odd.
        QVERIFY(writeWeekFile(m_h->dir(), "2014-29.txt", lines(n / 2 + 1, n)));
        setRange(2014, 28, 2014, 29);
        search(page);
    }

    const QStringList shown = column(page, tagColumn);
    QCOMPARE(shown.size(), formModHistory::kMaxRows);
    QCOMPARE(shown.first(), tags.last());
    // The oldest line still shown: n - kMaxRows is 100, and index 100 holds the tag "101".
    // Together with the size and the first row this pins down which lines were dropped.
    QCOMPARE(shown.last(), tags.at(n - formModHistory::kMaxRows));
    QVERIFY(note->isVisible());
    QCOMPARE(note->text(), QStringLiteral("Only the newest %1 changes are shown.").arg(formModHistory::kMaxRows));
}

void TestFormModHistory::searchButtonFollowsOperatorClicks()
{
    // Set before the page exists, so the box starts out ticked without anyone having clicked it.
    // The Search button stays disabled in that state.
    m_h->store()->setValue("SModHistoryS", true);
    formModHistory* page = build();
    auto* box = page->findChild<QCheckBox*>("mivoCheckBox");
    auto* searchButton = page->findChild<QPushButton*>("pbSearch");
    QVERIFY(box->isChecked());
    QVERIFY(!searchButton->isEnabled());

    PageHarness::click(box); // off
    QVERIFY(!searchButton->isEnabled());
    QVERIFY(!m_h->store()->getValueAsBool("SModHistoryS"));
    PageHarness::click(box); // on
    // The button follows the clicks on the box, and each click also writes the variable. A change
    // of the variable alone goes the other way and reaches only the box, as the last step shows.
    QVERIFY(searchButton->isEnabled());
    QVERIFY(m_h->store()->getValueAsBool("SModHistoryS"));

    // A change that comes from the store alone moves the box, not the button.
    m_h->store()->setValue("SModHistoryS", false);
    QVERIFY(!box->isChecked());
    QVERIFY(searchButton->isEnabled());
}

// Turning the range on offers this year's weeks in place of the database's range of an
// earlier year or of no range; a range of the operator's stays.
void TestFormModHistory::tickOffersThisYear_data()
{
    QTest::addColumn<QList<int>>("held"); // empty: the database's defaults (2025, 1 to 52)
    QTest::addColumn<bool>("offered");
    QTest::newRow("database defaults") << QList<int>() << true;
    QTest::newRow("no range") << QList<int>{0, 0, 0, 0} << true;
    QTest::newRow("the operator's range") << QList<int>{2024, 3, 2024, 9} << false;
    // One number away from the defaults, 2 in place of 1 for the first week, and already treated
    // as the operator's own range. All four values have to match before the range is replaced.
    QTest::newRow("the defaults' year, other weeks") << QList<int>{2025, 2, 2025, 52} << false;
}

void TestFormModHistory::tickOffersThisYear()
{
    QFETCH(QList<int>, held);
    QFETCH(bool, offered);
    const int year = QDate::currentDate().year();
    // The expectations need 2025 to be an earlier year. With a clock set to 2025 or before, the
    // test stops here with this message and not with a confusing mismatch further down.
    QVERIFY2(year > 2025, "the database's range is this year's");
    QVERIFY(writeWeekFile(m_h->dir(), ModHistoryLog::fileName(QDate::currentDate()), {line("now")}));
    if (!held.isEmpty())
        setRange(held[0], held[1], held[2], held[3]);
    else
        held = {2025, 1, 2025, 52};
    formModHistory* page = build();
    const char* names[4] = {"ModHistFromYear", "ModHistFromWeek", "ModHistToYear", "ModHistToWeek"};
    // Reads the four variables back from the store in the order in which setRange() takes them.
    auto range = [&] {
        QList<int> out;
        for (const char* name : names)
            out << m_h->store()->getValueAsInt(name);
        return out;
    };
    // Building the page must not touch the range; the offer is made only when the box is ticked,
    // which search() does next.
    QCOMPARE(range(), held); // built: nothing written

    search(page);
    // The offered range ends with week 53, so it covers the whole year whether that year has 52 or
    // 53 weeks.
    const QList<int> expected = offered ? QList<int>{year, 1, year, 53} : held;
    QCOMPARE(range(), expected);
    QCOMPARE(page->findChild<QLineEdit*>("toWeek")->text(), QString::number(expected[3]));
    // Looks for the line and does not compare the whole column, because the clicks themselves may
    // have booked lines in the current week.
    if (offered)
        QVERIFY(column(page, 2).contains(QStringLiteral("now")));
    // Off and on again: what the operator has now stays.
    setRange(year, 10, year, 12);
    PageHarness::click(page->findChild<QCheckBox*>("mivoCheckBox"));
    // The second click turns the mode on again, which is when the offer is considered. Weeks 10 to
    // 12 are a range of the operator's, so they are left alone.
    PageHarness::click(page->findChild<QCheckBox*>("mivoCheckBox"));
    QCOMPARE(range(), QList<int>({year, 10, year, 12}));
}

void TestFormModHistory::untickingReloadsCurrentWeek()
{
    QVERIFY(writeWeekFile(m_h->dir(), ModHistoryLog::fileName(QDate::currentDate()), {line("now")}));
    QVERIFY(writeWeekFile(m_h->dir(), "2014-28.txt", {line("W28")}));
    formModHistory* page = build();
    auto* box = page->findChild<QCheckBox*>("mivoCheckBox");

    PageHarness::click(box); // ticking changes nothing
    QCOMPARE(column(page, 2), QStringList({"now"}));
    // Weeks 29 and 30 have no file, so W28 is the only line the search can find. The box is
    // already ticked here, and search() therefore does not click it again.
    setRange(2014, 28, 2014, 30);
    search(page);
    QCOMPARE(column(page, 2), QStringList({"W28"}));
    PageHarness::click(box); // unticking: the current week again (with the box's own lines)
    // Taken as a snapshot, because the exact rows depend on what the clicks booked. The last check
    // compares against it to show that ticking alone loads nothing.
    QStringList week = column(page, 2);
    QVERIFY2(week.contains(QStringLiteral("now")) && !week.contains(QStringLiteral("W28")), qPrintable(week.join(',')));
    PageHarness::click(box); // ticking again: unchanged until Search
    QCOMPARE(column(page, 2), week);
}

void TestFormModHistory::exportWritesTable()
{
    // The two lines hold the difficult cases: quotes and a semicolon inside a description, and a
    // last field that is empty but still counted because of the tab before it.
    QVERIFY(writeWeekFile(m_h->dir(), ModHistoryLog::fileName(QDate::currentDate()),
                          {QStringLiteral("01.02.2024 10:00:00\toperator\tPosClOp\tClamp \"open\"; position\t10.00\t12.50"),
                           QStringLiteral("01.02.2024 10:05:00\tguest\tLanguage\tLanguage\tEnglish\t")}));
    formModHistory* page = build();

    PageHarness::click(page->findChild<QPushButton*>("historyAlarms"));

    QFile f(m_h->filePath("modificationHistory.csv"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    // Each field is written as a quote, a blank, the text and a quote, with " ;" between fields
    // and a blank before the line end. Quotes in the text are doubled, so Clamp "open"; position
    // becomes Clamp ""open""; position and its semicolon does not split the field. The rows are
    // newest first, as in the table.
    const QByteArray expected =
        "\" Date-Time\" ;\" User\" ;\" Var.name\" ;\" Variable Description\" ;\" Old value\" ;\" New value\" \n"
        "\" 01.02.2024 10:05:00\" ;\" guest\" ;\" Language\" ;\" Language\" ;\" English\" ;\" \" \n"
        "\" 01.02.2024 10:00:00\" ;\" operator\" ;\" PosClOp\" ;\" Clamp \"\"open\"\"; position\" ;\" 10.00\" ;\" 12.50\" \n";
    QCOMPARE(f.readAll(), expected);

    QCOMPARE(m_boxes->boxes.size(), 1);
    const BoxRecorder::Box box = m_boxes->boxes.first();
    QCOMPARE(box.text, QString("Modification History"));
    QCOMPARE(box.informativeText, QString("modificationHistory.csv File Saved!\nPress OK to proceed."));
    QCOMPARE(box.icon, QMessageBox::Information);
    QCOMPARE(box.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY(box.flags & Qt::WindowStaysOnTopHint);
    QVERIFY(box.flags & Qt::X11BypassWindowManagerHint);
}

void TestFormModHistory::exportOfEmptyTable()
{
    // A previous export is replaced.
    QFile old(m_h->filePath("modificationHistory.csv"));
    // The old content has no place in the result: the export has to start the file anew and must
    // not append to it.
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("old content\nmore\nlines\n");
    old.close();

    formModHistory* page = build();
    // Called directly, without the button. With no rows the heading line alone is written, which
    // makes the complete file content easy to compare.
    page->export2CSV();
    QFile f(m_h->filePath("modificationHistory.csv"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), QByteArray("\" Date-Time\" ;\" User\" ;\" Var.name\" ;\" Variable Description\" ;"
                                     "\" Old value\" ;\" New value\" \n"));
}

void TestFormModHistory::shippedVariables()
{
    m_h.reset(); // one harness at a time
    // Uses the shipped database in place of the short one above, to show that the variables the
    // page binds to exist there too.
    m_h = std::make_unique<PageHarness>(SettingsTest::shippedDb(), PageHarness::WithController);
    QVERIFY2(m_h->isReady(), qPrintable(m_h->error()));
    formModHistory* page = build();
    QStringList unbound;
    // The names of widgets left without a variable are collected and printed on failure, so the
    // message says what is missing.
    QVERIFY2(SettingsTest::allBound(page, &unbound), qPrintable(unbound.join(", ")));
}

void TestFormModHistory::picture()
{
    QStringList lines;
    // Today at eight o'clock, with the lines five minutes apart: 08:00 to 08:20. The date keeps
    // them in line with the current week's file they are written to.
    const QDateTime t0(QDate::currentDate(), QTime(8, 0));
    const char* vars[][4] = {{"PosClOp", "Clamp open position", "450.00", "455.00"},
                             {"SpdInj1", "Injection speed 1", "80.0", "85.0"},
                             {"PVTeZ3", "Temperature zone 3", "230.0", "235.0"},
                             {"Language", "Language", "English", "Italian"},
                             {"SModInj_Cl", "Injection with clamp", "Off", "On"}};
    for (int i = 0; i < 5; ++i)
        lines << QStringLiteral("%1\toperator\t%2\t%3\t%4\t%5")
                     .arg(t0.addSecs(i * 300).toString("dd.MM.yyyy hh:mm:ss"), vars[i][0], vars[i][1],
                          vars[i][2], vars[i][3]);
    QVERIFY(writeWeekFile(m_h->dir(), ModHistoryLog::fileName(QDate::currentDate()), lines));
    formModHistory* page = build();
    // Passes as soon as a picture was saved. The picture is meant to be looked at; no reference is
    // compared here.
    QVERIFY(!PageHarness::saveScreen(page, "formModHistory").isEmpty());
}

// Makes this source file a test program of its own with a QApplication for the widgets. The moc
// output is included below because the class is declared here and not in a header.
QTEST_MAIN(TestFormModHistory)
#include "tst_formmodhistory.moc"
