// Cycle history page on its variables, the controller stand-in and real files: the load of
// stored records, the capture of new cycles (cells, waste marks, statistics, display units,
// the ring file), the pending rebuild, the column panel, CSV export, the ring-file resize
// requested by the SPC data setting page (ended by a kill at each of its steps, refused
// where the backup cannot be kept), what a clear takes off the page (for good: through
// rebuilds, restarts and resizes, the ring itself untouched), the hint of a page without
// columns, the test row and pictures.
#include "formpiecehistory.h"
#include "formprocessdata.h"

#include "historyfixture.h"
#include "writegate.h"

#include "boxrecorder.h"
#include "filequeue.h"
#include "filesystemfull.h"
#include "filewriter.h"
#include "processvalues.h"
#include "spccolumns.h"

#include <datastore.h>
#include <displayunitmanager.h>
#include <mivo/widgets/checkbox.h>

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QtTest>

#include <cerrno>
#include <cstring>

Q_DECLARE_METATYPE(FileQueue::ResizeStep)

using PanelState::spcColumnTitles;
using PressconTest::PageHarness;

namespace {

CycleRecord makeRecord(float counter, float waste, float cycleTime, float date = 240315, float time = 93005)
{
    CycleRecord r;
    for (int i = 0; i < 50; ++i)
        r.values[i] = float(i);
    r.values[0] = counter;
    r.values[1] = waste;
    r.values[2] = cycleTime;
    r.values[48] = date;
    r.values[49] = time;
    return r;
}

QList<CycleRecord> readRing(const QString& path)
{
    FileQueue q(path, CycleRecord::kSize, 1);
    QList<CycleRecord> out;
    unsigned char buf[CycleRecord::kSize];
    for (bool more = q.readFirst(buf); more; more = q.readNext(buf))
        out << CycleRecord::fromBytes(buf);
    return out;
}

} // namespace

class TestFormPieceHistory : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void loadsStoredRecords();
    void capturesCycles();
    void displayUnitsAndDecimals();
    void pendingRebuild();
    void settingsPanel();
    void exportCsv();
    void exportOnAFullDiskIsNotSaved();
    void blankSlotsAreNoCycles();
    void tableKeepsWhatTheRingKeeps();
    void resizeFromSettingPage();
    void emptyRingTakesTheCapacityWithoutAQuestion();
    void resizeEndedAtEachStep_data();
    void resizeEndedAtEachStep();
    void resizeRefusedWithoutHardLinks();
    void clearKeepsTheRing();
    void clearStaysThrough_data();
    void clearStaysThrough();
    void clearDuringTheLoad();
    void hintWithoutColumns();
    void standardDeviation_data();
    void standardDeviation();
    void testButton();
    void pictures();

private:
    QTableWidget* table() const { return page->findChild<QTableWidget*>(QStringLiteral("tableWidget")); }
    QTableWidget* stat() const { return page->findChild<QTableWidget*>(QStringLiteral("tWStat")); }
    QPushButton* button(const char* name) const { return page->findChild<QPushButton*>(QLatin1String(name)); }
    QString cell(int row, int column) const
    {
        const QTableWidgetItem* item = table()->item(row, column);
        return item ? item->text() : QStringLiteral("<none>");
    }
    QStringList headers(QTableWidget* t) const
    {
        QStringList out;
        for (int c = 0; c < t->columnCount(); ++c)
            out << (t->horizontalHeaderItem(c) ? t->horizontalHeaderItem(c)->text() : QString());
        return out;
    }
    QStringList statColumn(int c) const
    {
        QStringList out;
        for (int r = 0; r < 5; ++r)
            out << (stat()->item(r, c) ? stat()->item(r, c)->text() : QString());
        return out;
    }
    void select(std::initializer_list<int> columns)
    {
        for (int n : columns) {
            const std::string name = SpcColumns::selectionVariable(n).toStdString();
            QVERIFY(h->setControllerBool(name, true));
            QVERIFY(h->waitForStoreInt(name, 1));
        }
    }
    void setInt(const char* name, int raw)
    {
        QVERIFY(h->setControllerInt(name, raw));
        QVERIFY(h->waitForStoreInt(name, raw));
    }
    void storeRecords(const QList<CycleRecord>& records, int capacity = 100)
    {
        FileQueue q(h->filePath(QStringLiteral("QHISTORY")), CycleRecord::kSize, capacity);
        unsigned char bytes[CycleRecord::kSize];
        for (const CycleRecord& r : records) {
            r.toBytes(bytes);
            QVERIFY(q.push(bytes));
        }
    }
    void buildPages()
    {
        settingPage = h->build<formProcessData>(nullptr);
        page = h->build<formPieceHistory>(nullptr);
        page->clockSource = [] { return formPieceHistory::Clock(); }; // no reports here
        connect(settingPage, &formProcessData::fileQueueResize, page, &formPieceHistory::fileResizeReq);
        settingPage->ringCapacity = [this] { return page->queue()->header().capacity; };
        settingPage->ringRecords = [this] { return page->queue()->header().count; };
        QTRY_VERIFY(page->isHistoryLoaded());
    }
    void nextCycle(int counter)
    {
        setInt("RvPrdMCyCnt", counter);
    }
    // A row of the test button: column 1 holds the row's number.
    void testRow() { QVERIFY(QMetaObject::invokeMethod(page, "pbTestPressed")); }
    QList<int> counters() const
    {
        QList<int> out;
        for (int r = 0; r < table()->rowCount(); ++r)
            out << cell(r, 0).toInt();
        return out;
    }

    HistoryTest::IsolatedSettings settings;
    std::unique_ptr<PageHarness> h;
    formProcessData* settingPage = nullptr;
    formPieceHistory* page = nullptr;
};

void TestFormPieceHistory::init()
{
    for (QString& t : spcColumnTitles)
        t.clear();
    PanelState::industryServerUrl.clear();
    PanelState::currentUser = PanelState::noUser();
    h = HistoryTest::makeHarness();
    QVERIFY2(h->isReady(), qPrintable(h->error()));
    QVERIFY(h->waitOnline());
}

void TestFormPieceHistory::cleanup()
{
    h.reset();
    page = nullptr;
    settingPage = nullptr;
}

void TestFormPieceHistory::loadsStoredRecords()
{
    select({1, 2, 3, 49, 50});
    storeRecords({makeRecord(1, 0, 1), makeRecord(2, 4, 2), makeRecord(3, 4, 3), makeRecord(4, 5, 2)});
    settingPage = h->build<formProcessData>(nullptr);
    QCOMPARE(spcColumnTitles[0], QString());
    page = h->build<formPieceHistory>(nullptr);
    QVERIFY(!button("pbSetting")->isEnabled());
    QTRY_VERIFY(page->isHistoryLoaded());
    QTRY_VERIFY(button("pbSetting")->isEnabled());
    QCOMPARE(spcColumnTitles[0], QStringLiteral("OK"));
    QCOMPARE(page->rows(), 4);
    QCOMPARE(table()->rowCount(), 4);
    const QStringList titles {"Counter Pieces", "Counter Pieces Waste", "Cycle Time", "Date ", "Time"};
    QCOMPARE(headers(table()), titles);
    QCOMPARE(headers(stat()), titles);
    QCOMPARE(stat()->verticalHeaderItem(0)->text(), QStringLiteral("Min Val."));
    QCOMPARE(stat()->verticalHeaderItem(4)->text(), QStringLiteral("Std Dev."));
    QCOMPARE(cell(0, 0), QStringLiteral("1"));
    QCOMPARE(cell(3, 2), QStringLiteral("2.000"));
    QCOMPARE(cell(2, 3), QStringLiteral("15/03/2024"));
    QCOMPARE(cell(2, 4), QStringLiteral("09:30:05"));
    // Waste values 0, 4, 4, 5: the second and the fourth row are marked.
    for (int r = 0; r < 4; ++r) {
        const bool marked = table()->item(r, 0)->background().color() == Qt::red;
        QCOMPARE(marked, r == 1 || r == 3);
        QCOMPARE(table()->item(r, 0)->font().bold(), r == 1 || r == 3);
    }
    // Cycle times 1, 2, 3, 2: the sample standard deviation is sqrt(2 / 3).
    QCOMPARE(statColumn(2), (QStringList{"1.000", "3.000", "2.000", "2.000", "0.816"}));
    QCOMPARE(statColumn(3).first(), QStringLiteral("15/03/2024"));
    QCOMPARE(PanelState::spcStatistics.meanCycleTime.load(), 2.0f);
}

void TestFormPieceHistory::capturesCycles()
{
    select({1, 3, 49, 50});
    buildPages();
    QCOMPARE(page->rows(), 0);
    QCOMPARE(spcColumnTitles[0], QStringLiteral("OK"));

    setInt("RvPrdPcs", 7);
    setInt("RvPrdPcsW", 2);
    setInt("RvSpcVal03", 12346);
    setInt("RvSpcVal49", 240315);
    setInt("RvSpcVal50", 93005);
    nextCycle(1);
    QTRY_COMPARE(page->rows(), 1);
    QCOMPARE(cell(0, 0), QStringLiteral("7"));
    QCOMPARE(cell(0, 1), QStringLiteral("12.346"));
    QCOMPARE(cell(0, 2), QStringLiteral("15/03/2024"));
    QCOMPARE(cell(0, 3), QStringLiteral("09:30:05"));
    // The first cycle after the start has no waste count to compare with: not waste.
    QVERIFY(table()->item(0, 1)->background().color() != QColor(Qt::red));

    // The waste count goes up: a waste cycle.
    setInt("RvSpcVal03", 10000);
    setInt("RvPrdPcsW", 3);
    nextCycle(2);
    QTRY_COMPARE(page->rows(), 2);
    QCOMPARE(table()->item(1, 1)->background().color(), QColor(Qt::red));
    QVERIFY(table()->item(1, 1)->font().bold());
    QCOMPARE(statColumn(1), (QStringList{"10.000", "12.346", "11.173", "2.346", "1.659"}));

    // "0" and an unchanged counter record nothing (each seen by a tick of its own).
    nextCycle(0);
    QVERIFY(QMetaObject::invokeMethod(page, "refreshHistory"));
    setInt("RvSpcVal03", 5000);
    nextCycle(2);
    QVERIFY(QMetaObject::invokeMethod(page, "refreshHistory"));
    QCOMPARE(page->rows(), 2);
    QCOMPARE(readRing(h->filePath(QStringLiteral("QHISTORY"))).size(), 2);
    // The waste count set back (a reset) is no waste either.
    setInt("RvPrdPcsW", 0);
    nextCycle(3);
    QTRY_COMPARE(page->rows(), 3);
    QVERIFY(table()->item(2, 1)->background().color() != QColor(Qt::red));

    // Every value of the cycle is in the ring, whether shown or not.
    const QList<CycleRecord> ring = readRing(h->filePath(QStringLiteral("QHISTORY")));
    QCOMPARE(ring.size(), 3);
    QCOMPARE(ring[0].values[0], 7.0f);
    QCOMPARE(ring[0].values[1], 2.0f);
    QCOMPARE(ring[0].values[2], 12.346f);
    QCOMPARE(ring[0].values[48], 240315.0f);
    QCOMPARE(ring[0].values[49], 93005.0f);
    QCOMPARE(ring[2].values[2], 5.0f);

    // Reloaded from the ring, the date and the time read the same.
    page->restartTable();
    QTRY_VERIFY(page->isHistoryLoaded());
    QCOMPARE(page->rows(), 3);
    QCOMPARE(cell(0, 2), QStringLiteral("15/03/2024"));
    QCOMPARE(cell(0, 3), QStringLiteral("09:30:05"));
}

void TestFormPieceHistory::displayUnitsAndDecimals()
{
    Mivo::DisplayUnitManager::setDefaultsForSystem(1); // inches, °F, psi
    select({8, 15, 16, 17});
    buildPages();
    setInt("RvSpcVal08", 2540);  // 25.40 mm
    setInt("RvSpcVal15", 121);   // rpm: never converted
    setInt("RvSpcVal16", 100);   // 10.0 MPa
    setInt("RvSpcVal17", 2000);  // 200.0 °C
    nextCycle(1);
    QTRY_COMPARE(page->rows(), 1);
    QCOMPARE(cell(0, 0), QStringLiteral("1.00"));
    QCOMPARE(cell(0, 1), QStringLiteral("121"));
    QCOMPARE(cell(0, 2), QStringLiteral("1450.4"));
    QCOMPARE(cell(0, 3), QStringLiteral("392.0"));
    // The record holds the values as shown.
    const QList<CycleRecord> ring = readRing(h->filePath(QStringLiteral("QHISTORY")));
    QCOMPARE(ring.size(), 1);
    QCOMPARE(ring[0].values[16], 392.0f);
    Mivo::DisplayUnitManager::Instance()->clearDefaults();
}

void TestFormPieceHistory::pendingRebuild()
{
    select({3});
    storeRecords({makeRecord(1, 0, 4)});
    buildPages();
    QCOMPARE(page->rows(), 1);
    // A column switched on elsewhere while the page is hidden.
    page->hide();
    select({1});
    QTRY_COMPARE(spcColumnTitles[0], QStringLiteral("Rebuild-Table"));
    setInt("RvSpcVal03", 9000);
    nextCycle(5);
    QTRY_COMPARE(readRing(h->filePath(QStringLiteral("QHISTORY"))).size(), 2);
    QCOMPARE(page->rows(), 2);
    QCOMPARE(table()->rowCount(), 1); // no cells while the rebuild is pending
    QCOMPARE(statColumn(0).first(), QStringLiteral("4.000"));
    // Shown again: rebuilt with the new column and every stored record reloaded.
    page->show();
    QCOMPARE(spcColumnTitles[0], QStringLiteral("OK"));
    QTRY_VERIFY(page->isHistoryLoaded());
    QCOMPARE(headers(table()), (QStringList{"Counter Pieces", "Cycle Time"}));
    QCOMPARE(table()->rowCount(), 2);
    QCOMPARE(cell(1, 1), QStringLiteral("9.000"));
    QCOMPARE(statColumn(1), (QStringList{"4.000", "9.000", "6.500", "5.000", "3.536"}));
}

void TestFormPieceHistory::settingsPanel()
{
    select({3});
    storeRecords({makeRecord(1, 0, 1), makeRecord(2, 0, 2)});
    buildPages();
    QWidget* panel = page->findChild<QWidget*>(QStringLiteral("scrollArea"));
    QCOMPARE(panel->pos(), QPoint(730, 50));

    // Open and OK without a change: nothing is rebuilt.
    PageHarness::click(button("pbSetting"));
    QCOMPARE(panel->pos(), QPoint(30, 50));
    PageHarness::click(page->findChild<QPushButton*>(QStringLiteral("pbOK")));
    QCOMPARE(panel->pos(), QPoint(760, 20));
    QCOMPARE(spcColumnTitles[0], QStringLiteral("OK"));
    QVERIFY(page->isHistoryLoaded());
    QVERIFY(button("pbSetting")->isEnabled());

    // Tick column 40 ("Injection Max Pressure" on the panel), OK: the table gains "Text 1".
    PageHarness::click(button("pbSetting"));
    auto* box40 = page->findChild<Mivo::Widgets::CheckBox*>(QStringLiteral("mivoCheckBox_43"));
    QCOMPARE(box40->variableName(), QStringLiteral("RSPCAddr40"));
    QCOMPARE(box40->text(), QStringLiteral("Injection Max Pressure"));
    HistoryTest::clickBox(box40);
    QTRY_COMPARE(spcColumnTitles[0], QStringLiteral("Rebuild-Table"));
    PageHarness::click(page->findChild<QPushButton*>(QStringLiteral("pbOK")));
    QVERIFY(!page->isHistoryLoaded());
    QCOMPARE(headers(table()), (QStringList{"Cycle Time", "Text 1"}));
    QTRY_VERIFY(page->isHistoryLoaded());
    QCOMPARE(table()->rowCount(), 2);
    QCOMPARE(cell(1, 1), QStringLiteral("39.0"));

    // Open, tick column 5, Setting again, tick column 7, Cancel: only column 7 returns.
    PageHarness::click(button("pbSetting"));
    HistoryTest::clickBox(page->findChild<QWidget*>(QStringLiteral("mivoCheckBox_5")));
    QTRY_VERIFY(h->store()->getValueAsBool("RSPCAddr05"));
    PageHarness::click(button("pbSetting"));
    HistoryTest::clickBox(page->findChild<QWidget*>(QStringLiteral("mivoCheckBox_7")));
    QTRY_VERIFY(h->store()->getValueAsBool("RSPCAddr07"));
    PageHarness::click(page->findChild<QPushButton*>(QStringLiteral("pbCancel")));
    QCOMPARE(panel->pos(), QPoint(760, 20));
    QVERIFY(h->store()->getValueAsBool("RSPCAddr05"));
    QVERIFY(!h->store()->getValueAsBool("RSPCAddr07"));
    QTRY_COMPARE(h->controllerInt("RSPCAddr07"), 0);
    QCOMPARE(spcColumnTitles[0], QStringLiteral("Rebuild-Table"));
    QCOMPARE(headers(table()), (QStringList{"Cycle Time", "Text 1"}));
}

void TestFormPieceHistory::exportCsv()
{
    PressconTest::BoxRecorder boxes;
    select({1, 3});
    storeRecords({makeRecord(1, 0, 1.5f), makeRecord(2, 0, 2.25f), makeRecord(3, 0, 3)});
    buildPages();
    PageHarness::click(button("pbExport"));
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes.first().text, QStringLiteral("Production Data History"));
    const QStringList files = QDir(h->filePath(QStringLiteral("SPCdata"))).entryList({"*_production.csv"}, QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{8}_\\d{6}_production\\.csv$")).match(files.first()).hasMatch());
    QCOMPARE(boxes.lastInformativeText(), QStringLiteral("SPCData File Saved : ./SPCdata/") + files.first());
    QFile f(h->filePath(QStringLiteral("SPCdata/")) + files.first());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(f.readAll()),
             QStringLiteral("\" Counter Pieces\" ,\" Cycle Time\" \n"
                            "\" 1\" ,\" 1.500\" \n"
                            "\" 2\" ,\" 2.250\" \n"
                            "\" 3\" ,\" 3.000\" \n"));
}

void TestFormPieceHistory::exportOnAFullDiskIsNotSaved()
{
    PressconTest::BoxRecorder boxes;
    select({1, 3});
    QList<CycleRecord> many;
    for (int i = 1; i <= 60; ++i)
        many << makeRecord(i, 0, 1.5f);
    storeRecords(many);
    buildPages();
    {
        PressconTest::FileSystemFull full(256);
        QVERIFY(full.isActive());
        PageHarness::click(button("pbExport"));
    }
    QCOMPARE(boxes.boxes.size(), 1);
    QVERIFY2(boxes.lastInformativeText().startsWith(QStringLiteral("SPCData File NOT saved : ./SPCdata/")),
             qPrintable(boxes.lastInformativeText()));
    QCOMPARE(QDir(h->filePath(QStringLiteral("SPCdata"))).entryList({"*.csv"}, QDir::Files), QStringList());
}

// A ring written by an earlier version on a full disk counted slots whose record never
// reached the disk: those hold only zeros and are no cycles.
void TestFormPieceHistory::blankSlotsAreNoCycles()
{
    select({1, 3});
    storeRecords({makeRecord(1, 0, 1), CycleRecord(), CycleRecord(), makeRecord(2, 0, 3)});
    QCOMPARE(readRing(h->filePath(QStringLiteral("QHISTORY"))).size(), 4);
    buildPages();
    QCOMPARE(page->rows(), 2);
    QCOMPARE(cell(0, 0), QStringLiteral("1"));
    QCOMPARE(cell(1, 0), QStringLiteral("2"));
    QCOMPARE(statColumn(1).at(2), QStringLiteral("2.000")); // the mean of 1 and 3
}

// The table holds no more cycles than the ring file: the oldest row gives way.
void TestFormPieceHistory::tableKeepsWhatTheRingKeeps()
{
    select({1, 49, 50});
    QList<CycleRecord> stored;
    for (int i = 1; i <= 5; ++i)
        stored << makeRecord(i, 0, 1);
    storeRecords(stored, 5);
    buildPages();
    QCOMPARE(page->rows(), 5);
    QCOMPARE(page->queue()->header().capacity, 5);
    for (int counter = 1; counter <= 3; ++counter) {
        setInt("RvPrdPcs", 100 + counter);
        setInt("RvSpcVal49", 240315);
        nextCycle(counter);
        QTRY_COMPARE(cell(table()->rowCount() - 1, 0), QString::number(100 + counter));
    }
    QCOMPARE(page->rows(), 5);
    QCOMPARE(table()->rowCount(), 5);
    QCOMPARE(cell(0, 0), QStringLiteral("4"));
    QCOMPARE(cell(4, 0), QStringLiteral("103"));
    // The ring file holds the same cycles.
    const QList<CycleRecord> ring = readRing(h->filePath(QStringLiteral("QHISTORY")));
    QCOMPARE(ring.size(), 5);
    QCOMPARE(ring.first().values[0], 4.0f);
    QCOMPARE(ring.last().values[0], 103.0f);
}

void TestFormPieceHistory::resizeFromSettingPage()
{
    PressconTest::BoxRecorder boxes;
    boxes.answer = QMessageBox::Yes;
    select({1});
    storeRecords({makeRecord(1, 0, 0), makeRecord(2, 0, 0), makeRecord(3, 0, 0), makeRecord(4, 0, 0)}, 10);
    buildPages();
    QCOMPARE(page->rows(), 4);
    // A size from the controller is not the operator's: no question, nothing resized.
    setInt("NPieceHistory", 3);
    QTest::qWait(200);
    QCOMPARE(boxes.boxes.size(), 0);
    QCOMPARE(page->queue()->header().capacity, 10);
    // The operator's entry asks, then resizes.
    QVERIFY(WriteGate::set(*h->store(), "NPieceHistory", 2, WriteGate::Origin::Operator));
    QTRY_COMPARE(boxes.boxes.size(), 1);
    QCOMPARE(page->queue()->header().capacity, 2);
    QVERIFY(QFile::exists(h->filePath(QStringLiteral("QHISTORY.bkp"))));
    QTRY_VERIFY(page->isHistoryLoaded());
    QCOMPARE(table()->rowCount(), 2);
    QCOMPARE(cell(0, 0), QStringLiteral("3"));
    QCOMPARE(cell(1, 0), QStringLiteral("4"));
    QCOMPARE(spcColumnTitles[0], QStringLiteral("OK"));

    // Declined: the field shows the ring file's capacity again, without a further question.
    boxes.answer = QMessageBox::No;
    QVERIFY(WriteGate::set(*h->store(), "NPieceHistory", 3, WriteGate::Origin::Operator));
    QTRY_COMPARE(boxes.boxes.size(), 2);
    QTRY_COMPARE(h->store()->getValueAsInt("NPieceHistory"), 2);
    QTRY_COMPARE(h->controllerInt("NPieceHistory"), 2);
    QCOMPARE(page->queue()->header().capacity, 2);
    QTest::qWait(300);
    QCOMPARE(boxes.boxes.size(), 2);
}

// An empty ring loses nothing: a new capacity (an operator's, or the controller's first one
// for a ring made before it answered) is taken without a question, and nothing is written
// back.
void TestFormPieceHistory::emptyRingTakesTheCapacityWithoutAQuestion()
{
    PressconTest::BoxRecorder boxes;
    buildPages();
    QCOMPARE(page->queue()->header().count, 0);
    setInt("NPieceHistory", 250);
    QTRY_COMPARE(page->queue()->header().capacity, 250);
    QCOMPARE(boxes.boxes.size(), 0);
    QCOMPARE(h->controllerInt("NPieceHistory"), 250);
    // Once it holds a cycle, the controller's capacity no longer resizes it, and the
    // operator's is asked for.
    setInt("RvPrdPcs", 1);
    nextCycle(1);
    QTRY_COMPARE(page->queue()->header().count, 1);
    setInt("NPieceHistory", 300);
    QTest::qWait(200);
    QCOMPARE(boxes.boxes.size(), 0);
    QCOMPARE(page->queue()->header().capacity, 250);
    boxes.answer = QMessageBox::No;
    QVERIFY(WriteGate::set(*h->store(), "NPieceHistory", 400, WriteGate::Origin::Operator));
    QTRY_COMPARE(boxes.boxes.size(), 1);
    QCOMPARE(page->queue()->header().capacity, 250);
}

// The panel ended (a kill) at each step of the operator's resize of a cleared ring, then
// started again on the files left, against the controller that took the entry: what the
// clear took off stays off, and the capacity the field shows is the ring's.
void TestFormPieceHistory::resizeEndedAtEachStep_data()
{
    QTest::addColumn<FileQueue::ResizeStep>("step");
    QTest::addColumn<int>("capacity"); // the ring's after the start
    using Step = FileQueue::ResizeStep;
    QTest::newRow("new ring being written") << Step::Writing << 10;
    QTest::newRow("new ring written") << Step::Written << 10;
    QTest::newRow("backup kept") << Step::BackupKept << 10;
    QTest::newRow("new ring in place") << Step::Replaced << 6;
}

void TestFormPieceHistory::resizeEndedAtEachStep()
{
    QFETCH(FileQueue::ResizeStep, step);
    QFETCH(int, capacity);
    PressconTest::BoxRecorder boxes;
    boxes.answer = QMessageBox::Yes;
    select({1});
    QList<CycleRecord> old;
    for (int i = 0; i < 5; ++i)
        old << makeRecord(1000 + i, 0, 0);
    storeRecords(old, 10);
    setInt("NPieceHistory", 10);
    buildPages();
    PageHarness::click(button("pbClear"));
    for (int i = 0; i < 3; ++i)
        testRow();

    // What a kill at the step leaves of the ring's files.
    QTemporaryDir killed;
    QVERIFY(killed.isValid());
    const QStringList ringFiles{QStringLiteral("QHISTORY*")};
    int taken = 0;
    FileQueue::setResizeWatch([&](FileQueue::ResizeStep now) {
        if (now != step)
            return;
        ++taken;
        for (const QFileInfo& f : QDir(h->dir()).entryInfoList(ringFiles, QDir::Files | QDir::Hidden))
            QVERIFY(QFile::copy(f.filePath(), QDir(killed.path()).filePath(f.fileName())));
    });
    QVERIFY(WriteGate::set(*h->store(), "NPieceHistory", 6, WriteGate::Origin::Operator));
    FileQueue::setResizeWatch({});
    QCOMPARE(taken, 1);
    QCOMPARE(page->queue()->header().capacity, 6);
    QTRY_COMPARE(h->controllerInt("NPieceHistory"), 6);

    // The next start, on those files.
    h->destroy(page);
    for (const QFileInfo& f : QDir(h->dir()).entryInfoList(ringFiles, QDir::Files | QDir::Hidden))
        QVERIFY(QFile::remove(f.filePath()));
    for (const QFileInfo& f : QDir(killed.path()).entryInfoList(QDir::Files | QDir::Hidden))
        QVERIFY(QFile::copy(f.filePath(), h->filePath(f.fileName())));
    page = h->build<formPieceHistory>(nullptr);
    page->clockSource = [] { return formPieceHistory::Clock(); };
    QTRY_VERIFY(page->isHistoryLoaded());
    QCOMPARE(page->queue()->header().capacity, capacity);
    QCOMPARE(counters(), (QList<int>{0, 1, 2}));
    QTRY_COMPARE(h->controllerInt("NPieceHistory"), capacity);
    QTRY_COMPARE(h->store()->getValueAsInt("NPieceHistory"), capacity);
    // The mark stays with the ring through a further restart.
    h->destroy(page);
    page = h->build<formPieceHistory>(nullptr);
    page->clockSource = [] { return formPieceHistory::Clock(); };
    QTRY_VERIFY(page->isHistoryLoaded());
    QCOMPARE(counters(), (QList<int>{0, 1, 2}));
    QCOMPARE(boxes.boxes.size(), 1);
}

// On a file system without hard links the previous ring cannot be kept as the backup: the
// operator's resize is refused, said with its reason, and changes nothing: the ring, the
// older backup and the capacity the field shows stay.
void TestFormPieceHistory::resizeRefusedWithoutHardLinks()
{
    PressconTest::BoxRecorder boxes;
    boxes.answer = QMessageBox::Yes;
    select({1});
    storeRecords({makeRecord(1, 0, 0), makeRecord(2, 0, 0), makeRecord(3, 0, 0)}, 10);
    {
        FileQueue older(h->filePath(QStringLiteral("QHISTORY.bkp")), CycleRecord::kSize, 20);
        unsigned char bytes[CycleRecord::kSize];
        makeRecord(77, 0, 0).toBytes(bytes);
        QVERIFY(older.push(bytes));
    }
    QFile backup(h->filePath(QStringLiteral("QHISTORY.bkp")));
    QVERIFY(backup.open(QIODevice::ReadOnly));
    const QByteArray olderBackup = backup.readAll();
    backup.close();
    setInt("NPieceHistory", 10);
    buildPages();
    FileQueue::setLinkOperation([](const char*, const char*) {
        errno = EPERM;
        return -1;
    });
    QSignalSpy said(FileWriter::events(), &FileWriterEvents::failed);
    QVERIFY(WriteGate::set(*h->store(), "NPieceHistory", 2, WriteGate::Origin::Operator));
    FileQueue::setLinkOperation({});
    QCOMPARE(boxes.boxes.size(), 1);
    QCOMPARE(page->queue()->header().capacity, 10);
    QCOMPARE(readRing(h->filePath(QStringLiteral("QHISTORY"))).size(), 3);
    QVERIFY(backup.open(QIODevice::ReadOnly));
    QCOMPARE(backup.readAll(), olderBackup);
    backup.close();
    QVERIFY(!QFile::exists(h->filePath(QStringLiteral("QHISTORY.tmp"))));
    QVERIFY(!QFile::exists(h->filePath(QStringLiteral("QHISTORY.bkp.tmp"))));
    QCOMPARE(said.size(), 1);
    QCOMPARE(said.first().at(0).toString(), QStringLiteral("QHISTORY.bkp"));
    QCOMPARE(said.first().at(1).toString(), QString::fromLocal8Bit(std::strerror(EPERM)));
    QTRY_COMPARE(h->controllerInt("NPieceHistory"), 10);
    QCOMPARE(h->store()->getValueAsInt("NPieceHistory"), 10);
    QCOMPARE(page->rows(), 3);
}

void TestFormPieceHistory::clearKeepsTheRing()
{
    select({3});
    storeRecords({makeRecord(1, 0, 1), makeRecord(2, 0, 2)});
    buildPages();
    PageHarness::click(button("pbClear"));
    QCOMPARE(table()->rowCount(), 0);
    QCOMPARE(page->rows(), 0);
    QCOMPARE(PanelState::spcStatistics.samples, 0);
    setInt("RvSpcVal03", 7000);
    nextCycle(9);
    QTRY_COMPARE(page->rows(), 1);
    QCOMPARE(statColumn(0), (QStringList{"7.000", "7.000", "7.000", "0.000", "0.000"}));
    // What the clear took off stays off when the table is rebuilt; the ring keeps it.
    page->restartTable();
    QTRY_VERIFY(page->isHistoryLoaded());
    QCOMPARE(page->rows(), 1);
    QCOMPARE(statColumn(0), (QStringList{"7.000", "7.000", "7.000", "0.000", "0.000"}));
    QCOMPARE(readRing(h->filePath(QStringLiteral("QHISTORY"))).size(), 3);
}

void TestFormPieceHistory::clearStaysThrough_data()
{
    QTest::addColumn<int>("capacity");
    QTest::addColumn<int>("before");     // records of the ring at the clear
    QTest::addColumn<int>("after");      // records pushed since
    QTest::addColumn<QString>("event");  // "rebuild", "restart", or "resize N"
    QTest::addColumn<int>("rows");       // rows loaded afterwards, all pushed after the clear
    QTest::addColumn<int>("ringCount");
    QTest::addColumn<bool>("marked");    // the mark file is still needed
    QTest::newRow("rebuild") << 100 << 5 << 3 << "rebuild" << 3 << 8 << true;
    QTest::newRow("panel restart") << 100 << 5 << 3 << "restart" << 3 << 8 << true;
    QTest::newRow("nothing pushed since") << 100 << 5 << 0 << "restart" << 0 << 5 << true;
    QTest::newRow("ring wrapped over part of the old records") << 6 << 5 << 4 << "restart" << 4 << 6 << true;
    QTest::newRow("ring wrapped over all old records") << 6 << 5 << 6 << "restart" << 6 << 6 << false;
    QTest::newRow("full ring") << 5 << 5 << 2 << "restart" << 2 << 5 << true;
    QTest::newRow("resized, old records left") << 100 << 5 << 3 << "resize 4" << 3 << 4 << true;
    QTest::newRow("resized below the new records") << 100 << 5 << 3 << "resize 2" << 2 << 2 << false;
}

void TestFormPieceHistory::clearStaysThrough()
{
    QFETCH(int, capacity);
    QFETCH(int, before);
    QFETCH(int, after);
    QFETCH(QString, event);
    QFETCH(int, rows);
    QFETCH(int, ringCount);
    QFETCH(bool, marked);
    select({1, 3});
    QList<CycleRecord> old;
    for (int i = 0; i < before; ++i)
        old << makeRecord(1000 + i, 0, 3.6f);
    storeRecords(old, capacity);
    buildPages();
    QCOMPARE(page->rows(), before);
    PageHarness::click(button("pbClear"));
    QCOMPARE(page->rows(), 0);
    for (int i = 0; i < after; ++i)
        testRow();

    if (event == QLatin1String("rebuild")) {
        page->restartTable();
    } else if (event == QLatin1String("restart")) {
        h->destroy(page);
        page = h->build<formPieceHistory>(nullptr);
        page->clockSource = [] { return formPieceHistory::Clock(); };
    } else {
        page->fileResizeReq(event.mid(7).toInt());
    }
    QTRY_VERIFY(page->isHistoryLoaded());
    QCOMPARE(page->rows(), rows);
    QList<int> expected;
    for (int i = after - rows; i < after; ++i)
        expected << i;
    QCOMPARE(counters(), expected);
    QCOMPARE(readRing(h->filePath(QStringLiteral("QHISTORY"))).size(), ringCount);
    QCOMPARE(QFile::exists(h->filePath(QStringLiteral("QHISTORY.clear"))), marked);
}

void TestFormPieceHistory::clearDuringTheLoad()
{
    select({1, 3});
    QList<CycleRecord> old;
    for (int i = 0; i < 20; ++i)
        old << makeRecord(1000 + i, 0, 3.6f);
    storeRecords(old);
    settingPage = h->build<formProcessData>(nullptr);
    page = h->build<formPieceHistory>(nullptr);
    page->clockSource = [] { return formPieceHistory::Clock(); };
    // A job loaded while the stored records are still coming in: none of them stays.
    QVERIFY(!page->isHistoryLoaded());
    page->pbClearPressed();
    QTRY_VERIFY(page->isHistoryLoaded());
    QTest::qWait(50);
    QCOMPARE(page->rows(), 0);
    QVERIFY(button("pbSetting")->isEnabled());
    setInt("RvSpcVal03", 18000);
    nextCycle(3);
    QTRY_COMPARE(page->rows(), 1);
    QCOMPARE(statColumn(1).at(2), QStringLiteral("18.000"));
}

void TestFormPieceHistory::hintWithoutColumns()
{
    buildPages();
    auto* hint = page->findChild<QLabel*>(QStringLiteral("emptyHint"));
    QVERIFY(hint);
    page->resize(696, 900);
    // No column chosen: the page says how to choose one, naming the button.
    QVERIFY(hint->isVisible());
    QVERIFY2(hint->text().contains(QStringLiteral("\"Setting\"")), qPrintable(hint->text()));
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formPieceHistory-nocolumns")).isEmpty());
    // The operator chooses one on the panel: once the table has it, the hint is gone.
    PageHarness::click(button("pbSetting"));
    HistoryTest::clickBox(page->findChild<QWidget*>(QStringLiteral("mivoCheckBox_3")));
    QTRY_COMPARE(spcColumnTitles[0], QStringLiteral("Rebuild-Table"));
    PageHarness::click(button("pbOK"));
    QCOMPARE(headers(table()), QStringList{"Cycle Time"});
    QVERIFY(!hint->isVisible());
    // All cleared again: the hint is back.
    PageHarness::click(button("pbSetting"));
    HistoryTest::clickBox(page->findChild<QWidget*>(QStringLiteral("mivoCheckBox_3")));
    QTRY_COMPARE(spcColumnTitles[0], QStringLiteral("Rebuild-Table"));
    PageHarness::click(button("pbOK"));
    QVERIFY(hint->isVisible());
}

void TestFormPieceHistory::standardDeviation_data()
{
    QTest::addColumn<QList<float>>("values");
    QTest::addColumn<QStringList>("statistics"); // min, max, mean, range, standard deviation
    QTest::newRow("one value") << QList<float>{5} << QStringList{"5", "5", "5", "0", "0"};
    QTest::newRow("1 2 3") << QList<float>{1, 2, 3} << QStringList{"1", "3", "2", "2", "1"};
    QTest::newRow("large values") << QList<float>{100001, 100002, 100003}
                                  << QStringList{"100001", "100003", "100002", "2", "1"};
    QTest::newRow("no spread") << QList<float>{250000, 250000, 250000, 250000}
                               << QStringList{"250000", "250000", "250000", "0", "0"};
}

// The sample standard deviation (n - 1), also where single-precision sums of squares would
// lose it.
void TestFormPieceHistory::standardDeviation()
{
    QFETCH(QList<float>, values);
    QFETCH(QStringList, statistics);
    select({1});
    QList<CycleRecord> records;
    for (float v : values)
        records << makeRecord(v, 0, 1);
    storeRecords(records);
    buildPages();
    QCOMPARE(page->rows(), values.size());
    QCOMPARE(statColumn(0), statistics);
}

void TestFormPieceHistory::testButton()
{
    select({1, 3});
    buildPages();
    QVERIFY(!button("pbTest")->isVisible());
    page->hide();
    PanelState::currentUser = QStringLiteral("root");
    page->show();
    QVERIFY(button("pbTest")->isVisible());
    PageHarness::click(button("pbTest"));
    PageHarness::click(button("pbTest"));
    QCOMPARE(page->rows(), 2);
    QCOMPARE(cell(0, 0), QStringLiteral("0"));
    QCOMPARE(cell(1, 0), QStringLiteral("1"));
    const double v = cell(1, 1).toDouble();
    QVERIFY(v >= 0.0 && v <= 99.999);
    QCOMPARE(readRing(h->filePath(QStringLiteral("QHISTORY"))).size(), 2);
    QCOMPARE(PanelState::spcStatistics.samples, 0); // test rows update no statistics
    // A real cycle after them: the statistics hold its value alone.
    setInt("RvSpcVal03", 7000);
    nextCycle(4);
    QTRY_COMPARE(page->rows(), 3);
    QCOMPARE(statColumn(1), (QStringList{"7.000", "7.000", "7.000", "0.000", "0.000"}));
    QCOMPARE(PanelState::spcStatistics.samples, 1);
    page->hide();
    PanelState::currentUser = QStringLiteral("operator");
    page->show();
    QVERIFY(!button("pbTest")->isVisible());
}

void TestFormPieceHistory::pictures()
{
    select({1, 2, 3, 4, 5, 17, 49, 50});
    QList<CycleRecord> records;
    for (int i = 0; i < 12; ++i)
        records << makeRecord(100 + i, i / 4, 20.0f + 0.1f * float(i % 5), 240315 + i, 93005 + 100 * i);
    storeRecords(records);
    buildPages();
    page->resize(696, 900);
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formPieceHistory")).isEmpty());
    PageHarness::click(button("pbSetting"));
    QVERIFY(!PageHarness::saveScreen(page, QStringLiteral("formPieceHistory-setting")).isEmpty());
}

QTEST_MAIN(TestFormPieceHistory)
#include "tst_formpiecehistory.moc"
