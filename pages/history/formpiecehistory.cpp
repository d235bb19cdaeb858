#include "formpiecehistory.h"
#include "filewriter.h"
#include "ui_formpiecehistory.h"

#include "alarmstatusreport.h"
#include "filequeue.h"
#include "modalbox.h"
#include "panelrule.h"
#include "processvalues.h"
#include "shellsettings.h"
#include "storewatch.h"
#include "writegate.h"

#include <datastore.h>
#include <displayunitmanager.h>
#include <mivo/widgets/label.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QRandomGenerator>
#include <QTableWidget>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cmath>

using PanelState::spcColumnTitles;

namespace {

const char* const kBoxStyle =
    "QMessageBox{background-color: rgb(192, 192, 192); border-top-left-radius: 1px; "
    "border-top-right-radius: 1px;border-bottom-left-radius: 1px; border-bottom-right-radius: 1px; "
    "border: 1px solid rgb(0, 0, 0);}";

const QString kOk = QStringLiteral("OK");
const QString kRebuild = QStringLiteral("Rebuild-Table");

bool shown(int n)
{
    return !spcColumnTitles[n].isEmpty();
}

} // namespace

formPieceHistory::formPieceHistory(QWidget* parent)
    : QFrame(parent)
    , msgBox(new QMessageBox)
    , ui(new Ui::formPieceHistory)
{
    ui->setupUi(this);
    // The page shows the main window's page area: the settings panel waits right of it until
    // it is opened, and the two counters the page only reads lie beyond it.
    setProperty("designedSize", QSize(696, 900));

    refreshTimer = new QTimer(this);
    refreshTimer->setObjectName(QStringLiteral("refreshTimer"));
    connect(refreshTimer, &QTimer::timeout, this, &formPieceHistory::refreshHistory);
    refreshTimer->start(0);

    ui->pbTest->hide();
    connect(ui->pbTest, &QPushButton::clicked, this, &formPieceHistory::pbTestPressed);
    connect(ui->pbClear, &QPushButton::clicked, this, &formPieceHistory::pbClearPressed);
    connect(ui->pbExport, &QPushButton::clicked, this, &formPieceHistory::export2CSV);
    connect(ui->pbSetting, &QPushButton::clicked, this, &formPieceHistory::viewSetting);
    connect(ui->pbOK, &QPushButton::clicked, this, &formPieceHistory::hideSetting);
    connect(ui->pbCancel, &QPushButton::clicked, this, &formPieceHistory::cancelSetting);

    dataStore = ui->firstCnt->dataStore();
    initColumnDecimals();
    ui->firstCnt->hide();
    ui->cyclesCnt->hide();

    // Over the cycle table while no column is chosen.
    emptyHint = new QLabel(this);
    emptyHint->setObjectName(QStringLiteral("emptyHint"));
    emptyHint->setGeometry(23, 250, 650, 140);
    emptyHint->setAlignment(Qt::AlignCenter);
    emptyHint->setWordWrap(true);
    emptyHint->setFont(QFont(QStringLiteral("NanumGothic"), 12));
    emptyHint->setStyleSheet(QStringLiteral("QLabel#emptyHint { color: rgb(60, 60, 60); }"));
    emptyHint->hide();

    rowCounter = 0;
    rebuildTable();

    const int capacity = dataStore && dataStore->hasVariable("NPieceHistory") ? dataStore->getValueAsInt("NPieceHistory") : 1000;
    fileQueue = std::make_unique<FileQueue>(QStringLiteral("QHISTORY"), CycleRecord::kSize, capacity);
    // An empty ring loses nothing: it follows the capacity the store holds (a ring made
    // before the controller answered takes the controller's as soon as that is known). A
    // ring that holds cycles changes its size only at the operator's confirmed entry.
    if (dataStore)
        StoreWatch::follow(this, *dataStore, {"NPieceHistory"}, [this] {
            const int wanted = dataStore->getValueAsInt("NPieceHistory");
            if (fileQueue->isOpen() && fileQueue->header().count == 0 && wanted >= 1
                && fileQueue->header().capacity != wanted)
                fileQueue->fileResize(wanted, true, false);
            settleResize();
        });
    // A resize a kill ended (its mark left) after the controller took the entry: the
    // controller gets the capacity of the ring that holds the cycles, as after a resize that
    // was declined. Without the mark, the controller's capacity stays whatever it is.
    if (dataStore && dataStore->hasVariable("NPieceHistory"))
        StoreWatch::whenKnown(this, *dataStore, {"NPieceHistory"}, [this] {
            if (!QFile::exists(resizeMarkPath()))
                return;
            const int capacity = fileQueue->isOpen() ? fileQueue->header().capacity : 0;
            if (capacity <= 0 || fileQueue->header().count == 0 || dataStore->getValueAsInt("NPieceHistory") == capacity) {
                settleResize();
                return;
            }
            PanelRule::panelRule(this, *dataStore, "NPieceHistory", capacity, [this, capacity] {
                return fileQueue->isOpen() && fileQueue->header().capacity == capacity;
            });
        });
    readClearMark();
    lastCycleText = ui->cyclesCnt->text();
    // Built before the controller reported its cycle counter, the first report is where the
    // count starts: the database's value before it is no cycle that ended.
    if (dataStore && ui->cyclesCnt->isBound())
        StoreWatch::whenKnown(this, *dataStore, {ui->cyclesCnt->variableName().toStdString()},
                              [this] { lastCycleText = ui->cyclesCnt->text(); });
    clearTable();
    historyLoaded = firstRecordRead = moreRecords = false;

    for (QTableWidget* table : {ui->tableWidget, ui->tWStat}) {
        table->setEditTriggers(QAbstractItemView::NoEditTriggers);
        table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    }

    msgBox->setWindowFlags(Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    msgBox->setStyleSheet(QLatin1String(kBoxStyle));
    msgBox->hide();

    networkManager = new QNetworkAccessManager(this);
    connect(networkManager, &QNetworkAccessManager::finished, this, &formPieceHistory::serviceRequestFinished);

    // The Industry 4.0 server's address follows the controller's.
    if (dataStore && dataStore->hasVariable("SUrlI40Addr"))
        StoreWatch::follow(this, *dataStore, {"SUrlI40Addr"}, [this] {
            QString url = QString::fromUtf8(QByteArray::fromStdString(dataStore->getCString("SUrlI40Addr")));
            url.remove(QChar(0));
            PanelState::industryServerUrl = url;
        });

    clockSource = [] {
        Clock clock;
        const PanelState::PanelClock& panel = PanelState::panelClock;
        if (panel.time.isValid()) {
            clock.startTime = panel.time;
            clock.unixTime = panel.unixTime;
            clock.csvTimeStamp = panel.text;
        } else {
            clock.startTime = QDateTime::currentDateTime();
            clock.unixTime = quint64(clock.startTime.toSecsSinceEpoch());
            clock.csvTimeStamp = AlarmStatusReport::clockText(clock.startTime);
        }
        return clock;
    };
}

formPieceHistory::~formPieceHistory()
{
    delete ui;
    delete msgBox;
}

formPieceHistory::Clock formPieceHistory::readClock() const
{
    return clockSource ? clockSource() : Clock();
}

void formPieceHistory::initColumnDecimals()
{
    for (int n = 1; n <= SpcColumns::kCount; ++n)
        columnDecimals[n - 1] = SpcColumns::decimals(n);
}

QString formPieceHistory::formatColumnValue(int k, float v) const
{
    if (k < 0 || k >= SpcColumns::kCount)
        return QString::number(double(v));
    return SpcColumns::formatValue(k, v, columnDecimals[k]);
}

// ---- capture -------------------------------------------------------------------------------

void formPieceHistory::refreshHistory()
{
    ui->pbSetting->setEnabled(historyLoaded);
    if (!historyLoaded) {
        bool got = false;
        if (!firstRecordRead) {
            got = fileQueue->readFirst(storedRecordBuffer);
            // What the last clear removed from the page stays out of it.
            for (int skip = recordsBeforeClear(); got && skip > 0; --skip)
                got = fileQueue->readNext(storedRecordBuffer);
            firstRecordRead = got;
            if (got) {
                refreshTimer->start(0);
                appendStoredRecord();
            }
        } else {
            got = moreRecords = fileQueue->readNext(storedRecordBuffer);
            if (got)
                appendStoredRecord();
        }
        if (!got)
            finishLoad();
        ui->pbSetting->setEnabled(historyLoaded);
        return;
    }

    const QString counterText = ui->cyclesCnt->text();
    if (!dataStore || counterText == lastCycleText || counterText == QLatin1String("0"))
        return;

    // A waste cycle is one in which the waste counter went up. The first cycle after the
    // start has no count to compare with, and a counter set back is a reset, not waste.
    const int wasteCount = dataStore->getValueAsInt("RvPrdPcsW");
    const bool waste = wasteCountKnown && wasteCount > lastWasteCount;
    lastWasteCount = wasteCount;
    wasteCountKnown = true;

    CycleRecord record;
    const bool addCells = spcColumnTitles[0] == kOk;
    if (addCells)
        makeRoomForRow();
    const bool addStatistics = spcColumnTitles[0] != kRebuild;
    int c = 0;
    for (int n = 1; n <= SpcColumns::kCount; ++n) {
        float source = 0.0f;
        const int i = dataStore->indexOf(SpcColumns::sourceVariable(n));
        if (i >= 0) {
            const Mivo::VariableDescr& d = dataStore->getDescription(i);
            const std::string text = d.unit().empty()
                ? dataStore->getValueDecimalRepr(i)
                : dataStore->getValueDecimalRepr(i, Mivo::DisplayUnitManager::GetDefaultDisplayUnit(d.unitKind()));
            source = QString::fromStdString(text).toFloat();
        }
        const QString cell = formatColumnValue(n - 1, source);
        const float v = (n == SpcColumns::kDateColumn || n == SpcColumns::kTimeColumn) ? source : cell.toFloat();
        if (shown(n) && addCells)
            placeCell(c, cell, waste, true);
        record.values[n - 1] = v;
        if (addStatistics)
            updateColumnStatistics(n - 1, c, v);
        if (shown(n))
            ++c;
    }

    productionReportStep(waste, wasteCount);

    unsigned char bytes[CycleRecord::kSize];
    record.toBytes(bytes);
    pushRecord(bytes);
    ++rowCounter;
    lastCycleText = ui->cyclesCnt->text();

    if (industryEventsOn())
        createXmlProdData();
}

void formPieceHistory::pbTestPressed()
{
    auto* random = QRandomGenerator::global();
    const bool waste = random->bounded(2) == 1;
    makeRoomForRow();
    CycleRecord record;
    int c = 0;
    for (int n = 1; n <= SpcColumns::kCount; ++n) {
        const float v = n == 1 ? float(rowCounter) : float(random->bounded(100000)) * 0.001f;
        record.values[n - 1] = v;
        if (shown(n)) {
            placeCell(c, formatColumnValue(n - 1, v), waste, false);
            ++c;
        }
    }
    unsigned char bytes[CycleRecord::kSize];
    record.toBytes(bytes);
    pushRecord(bytes);
    ++rowCounter;
    if (industryEventsOn())
        createXmlProdData();
}

bool formPieceHistory::industryEventsOn() const
{
    const QString& url = PanelState::industryServerUrl;
    return !url.isEmpty() && url != QLatin1String("no");
}

// ---- table and statistics -------------------------------------------------------------------

void formPieceHistory::placeCell(int c, const QString& text, bool waste, bool scroll)
{
    QTableWidget* table = ui->tableWidget;
    table->setRowCount(rowCounter + 1);
    if (c >= table->columnCount())
        return; // the column awaits a rebuild of the table
    auto* item = new QTableWidgetItem(text);
    if (waste) {
        item->setBackground(Qt::red);
        item->setForeground(Qt::black);
        QFont f = item->font();
        f.setBold(true);
        item->setFont(f);
    }
    table->setItem(rowCounter, c, item);
    item->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    if (scroll)
        table->scrollToBottom();
}

void formPieceHistory::appendStoredRecord()
{
    // A slot that holds only zeros is a record that never reached the disk (a ring written
    // before the records were synced ahead of the header): no cycle. A real record always
    // carries its date.
    const unsigned char* b = storedRecordBuffer;
    if (std::all_of(b, b + CycleRecord::kSize, [](unsigned char c) { return c == 0; }))
        return;
    appendStoredRow(CycleRecord::fromBytes(storedRecordBuffer));
}

void formPieceHistory::makeRoomForRow()
{
    // The table keeps as many cycles as the ring file: the oldest row makes room.
    const int keep = fileQueue && fileQueue->isOpen() ? fileQueue->header().capacity : 0;
    if (keep <= 0 || rowCounter < keep)
        return;
    const int drop = rowCounter - keep + 1;
    for (int i = 0; i < drop; ++i)
        ui->tableWidget->removeRow(0);
    rowCounter -= drop;
}

void formPieceHistory::appendStoredRow(const CycleRecord& record)
{
    makeRoomForRow();
    // The same rule for stored records: the first record of a load is not marked.
    const float wasteValue = record.values[1];
    const bool waste = storedWasteKnown && wasteValue > 0.0f && wasteValue > lastStoredWaste;
    lastStoredWaste = wasteValue;
    storedWasteKnown = true;
    int c = 0;
    for (int n = 1; n <= SpcColumns::kCount; ++n) {
        if (!shown(n))
            continue;
        const float v = record.values[n - 1];
        placeCell(c, formatColumnValue(n - 1, v), waste, true);
        updateColumnStatistics(n - 1, c, v);
        ++c;
    }
    ++rowCounter;
}

void formPieceHistory::updateColumnStatistics(int k, int c, float x)
{
    auto& s = PanelState::spcStatistics;
    // Each column counts its own values: rows without statistics (test rows, rows taken
    // while a rebuild is pending) do not thin out the mean.
    const int n = ++statCount[k];
    s.samples = n;
    s.minimum[k] = std::min(s.minimum[k], x);
    s.maximum[k] = std::max(s.maximum[k], x);
    s.range[k] = s.maximum[k] - s.minimum[k];
    s.sum[k] = s.sum[k] + x;
    s.sumSquares[k] = s.sumSquares[k] + x * x;
    const double delta = double(x) - statMean[k];
    statMean[k] += delta / n;
    statDeviations[k] += delta * (double(x) - statMean[k]);
    s.mean[k] = float(statMean[k]);
    // "Std Dev." is the sample standard deviation: the square root of the squared
    // deviations from the mean divided by n - 1; 0 while the column holds one value.
    s.stdDev[k] = n > 1 ? float(std::sqrt(std::max(0.0, statDeviations[k]) / (n - 1))) : 0.0f;

    if (!shown(k + 1))
        return;
    if (k == 2) {
        s.meanCycleTime = s.mean[2];
        PanelState::spcCycleAverage = s.mean[2];
        emit meanCycleTimeChanged(s.mean[2]);
    }
    QTableWidget* stat = ui->tWStat;
    if (c >= stat->columnCount())
        return;
    const float values[5] = {s.minimum[k], s.maximum[k], s.mean[k], s.range[k], s.stdDev[k]};
    for (int row = 0; row < 5; ++row) {
        const QString text = formatColumnValue(k, values[row]);
        if (QTableWidgetItem* item = stat->item(row, c))
            item->setText(text);
        else
            stat->setItem(row, c, new QTableWidgetItem(text));
        stat->item(row, c)->setTextAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    }
}

void formPieceHistory::finishLoad()
{
    historyLoaded = true;
    refreshTimer->start(1000);
    if (spcColumnTitles[0] != kRebuild)
        spcColumnTitles[0] = kOk;
    ui->pbSetting->setEnabled(true);
}

bool formPieceHistory::pushRecord(const unsigned char* bytes)
{
    const bool pushed = fileQueue->push(bytes);
    // The last record from before the clear has left the ring: nothing to leave out.
    if (clearMark.set && recordsBeforeClear() == 0)
        setClearMark(0);
    return pushed;
}

// ---- clear mark ----------------------------------------------------------------------------

int formPieceHistory::recordsBeforeClear() const
{
    if (!clearMark.set || !fileQueue || !fileQueue->isOpen())
        return 0;
    const FileQueue::Header& h = fileQueue->header();
    const ClearMark& m = clearMark;
    if (h.capacity != m.capacity || h.capacity <= 0 || m.last < 0 || m.last >= m.capacity)
        return 0;
    // The mark is let go before the ring wraps past it, so the distance from its newest
    // slot is the number of records pushed since. A ring that does not fit (replaced,
    // resized elsewhere) keeps no mark.
    const int pushed = ((h.last - m.last) % h.capacity + h.capacity) % h.capacity;
    if (h.count != std::min(h.capacity, m.count + pushed))
        return 0;
    const int dropped = std::max(0, m.count + pushed - h.capacity);
    return std::max(0, std::min(m.before - dropped, h.count));
}

QByteArray formPieceHistory::markLine(int capacity, int last, int count, int before)
{
    return QStringLiteral("%1 %2 %3 %4\n").arg(capacity).arg(last).arg(count).arg(before).toLatin1();
}

void formPieceHistory::setClearMark(int before)
{
    const QString path = fileQueue->name() + QStringLiteral(".clear");
    const FileQueue::Header& h = fileQueue->header();
    if (before <= 0 || !fileQueue->isOpen() || h.count <= 0) {
        clearMark = ClearMark();
        if (QFile::exists(path))
            QFile::remove(path);
        return;
    }
    clearMark.set = true;
    clearMark.capacity = h.capacity;
    clearMark.last = h.last;
    clearMark.count = h.count;
    clearMark.before = std::min(before, int(h.count));
    FileWriter::write(path, markLine(clearMark.capacity, clearMark.last, clearMark.count, clearMark.before));
}

void formPieceHistory::readClearMark()
{
    clearMark = ClearMark();
    QFile file(fileQueue->name() + QStringLiteral(".clear"));
    if (!file.open(QIODevice::ReadOnly))
        return;
    // A line per ring the mark may meet (two while a resize puts the new ring in place):
    // the first that fits the ring is its mark.
    bool alone = true;
    for (int line = 0; line < 2 && !file.atEnd(); ++line) {
        const QStringList fields = QString::fromLatin1(file.readLine(64)).simplified().split(QLatin1Char(' '));
        int values[4] = {};
        bool ok = fields.size() == 4;
        for (int i = 0; ok && i < 4; ++i)
            values[i] = fields.at(i).toInt(&ok);
        if (!ok)
            continue;
        clearMark.set = true;
        clearMark.capacity = values[0];
        clearMark.last = values[1];
        clearMark.count = values[2];
        clearMark.before = values[3];
        alone = line == 0 && file.atEnd();
        if (recordsBeforeClear() > 0)
            break;
    }
    file.close();
    // A mark that does not fit the ring is no mark; the one that fits stays alone.
    const int before = recordsBeforeClear();
    if (before == 0 || !alone)
        setClearMark(before);
}

void formPieceHistory::rebuildTable()
{
    QTableWidget* table = ui->tableWidget;
    QTableWidget* stat = ui->tWStat;
    table->clear();
    table->setRowCount(0);
    stat->clear();
    table->horizontalHeader()->setFixedHeight(33);
    stat->horizontalHeader()->setFixedHeight(33);
    int c = 0;
    for (int n = 1; n <= SpcColumns::kCount; ++n) {
        if (!shown(n))
            continue;
        table->setColumnCount(c + 1);
        stat->setColumnCount(c + 1);
        table->setHorizontalHeaderItem(c, new QTableWidgetItem(spcColumnTitles[n]));
        stat->setHorizontalHeaderItem(c, new QTableWidgetItem(spcColumnTitles[n]));
        ++c;
    }
    const QString rowNames[5] = {tr("Min Val."), tr("Max Val."), tr("Average"), tr("Max Dev."), tr("Std Dev.")};
    for (int row = 0; row < 5; ++row)
        stat->setVerticalHeaderItem(row, new QTableWidgetItem(rowNames[row]));
    showEmptyHint(c == 0);
}

void formPieceHistory::showEmptyHint(bool noColumns)
{
    if (noColumns)
        emptyHint->setText(tr("No value is chosen for the table.\nPress \"%1\" and tick the values to show.")
                               .arg(ui->pbSetting->text()));
    emptyHint->setVisible(noColumns);
    if (noColumns)
        emptyHint->raise();
}

void formPieceHistory::pbClearPressed()
{
    // The clear mark outlives the session: only an operator moves it.
    if (dataStore && !WriteGate::mayChange(*dataStore, ui->pbClear->text()))
        return;
    // Every record the ring holds now is gone from the page, also for the next load.
    setClearMark(fileQueue && fileQueue->isOpen() ? fileQueue->header().count : 0);
    clearTable();
    // A load under way would bring them back: it ends here.
    if (!historyLoaded)
        finishLoad();
}

void formPieceHistory::clearTable()
{
    ui->tWStat->clearContents();
    ui->tableWidget->clearContents();
    ui->tableWidget->setRowCount(0);
    rowCounter = 0;
    resetStatistics();
}

void formPieceHistory::resetStatistics()
{
    PanelState::spcStatistics.reset();
    for (int k = 0; k < SpcColumns::kCount; ++k) {
        statMean[k] = 0.0;
        statDeviations[k] = 0.0;
        statCount[k] = 0;
    }
}

void formPieceHistory::restartTable()
{
    spcColumnTitles[0] = kOk;
    rowCounter = 0;
    resetStatistics();
    rebuildTable();
    historyLoaded = firstRecordRead = moreRecords = false;
    storedWasteKnown = false;
}

void formPieceHistory::export2CSV()
{
    if (dataStore && !WriteGate::mayChange(*dataStore, ui->pbExport->text()))
        return;
    const QDateTime now = QDateTime::currentDateTime();
    const QString path = QStringLiteral("./SPCdata/") + now.toString(QStringLiteral("yyyyMMdd")) + QLatin1Char('_')
        + now.toString(QStringLiteral("hhmmss")) + QStringLiteral("_production.csv");
    QDir folder(QStringLiteral("./SPCdata"));
    if (!folder.exists())
        QDir().mkpath(QStringLiteral("./SPCdata"));
    FileWriter::SaveFile file(path);
    // A file that cannot be opened is said below with the writer's reason.
    if (file.open(QIODevice::WriteOnly)) {
        const auto field = [](const QString& text) { return QStringLiteral("\" ") + text + QStringLiteral("\" "); };
        QTextStream out(&file);
        const QTableWidget* table = ui->tableWidget;
        QStringList fields;
        for (int c = 0; c < table->columnCount(); ++c) {
            const QTableWidgetItem* h = table->horizontalHeaderItem(c);
            fields << field(h ? h->text() : QString());
        }
        out << fields.join(QLatin1Char(',')) << "\n";
        for (int r = 0; r < table->rowCount(); ++r) {
            fields.clear();
            for (int c = 0; c < table->columnCount(); ++c) {
                const QTableWidgetItem* item = table->item(r, c);
                fields << field(item ? item->text() : QString());
            }
            out << fields.join(QLatin1Char(',')) << "\n";
        }
        out.flush();
    }
    const bool saved = file.isOpen() && file.commit();

    msgBox->setWindowFlags(Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    msgBox->setText(tr("Production Data History"));
    if (saved) {
        msgBox->setInformativeText(tr("SPCData File Saved : ") + path);
        msgBox->setIcon(QMessageBox::Information);
    } else {
        msgBox->setInformativeText(tr("SPCData File NOT saved : ") + path + QLatin1Char('\n') + file.failure());
        msgBox->setIcon(QMessageBox::Warning);
    }
    msgBox->setStandardButtons(QMessageBox::Ok);
    ModalBox::exec(*msgBox);
}

void formPieceHistory::showEvent(QShowEvent* event)
{
    if (spcColumnTitles[0] == kRebuild)
        restartTable();
    const QString& user = PanelState::currentUser;
    ui->pbTest->setVisible(user == ShellSettings::rootAccount().name || user == ShellSettings::serviceAccount().name);
    QFrame::showEvent(event);
}

QString formPieceHistory::resizeMarkPath() const
{
    return fileQueue->name() + QStringLiteral(".resize");
}

void formPieceHistory::resizeAsked()
{
    if (fileQueue->isOpen())
        FileWriter::write(resizeMarkPath(), QByteArray::number(fileQueue->header().capacity) + '\n');
}

void formPieceHistory::settleResize()
{
    if (fileQueue->isOpen() && dataStore && dataStore->hasVariable("NPieceHistory")
        && dataStore->getValueAsInt("NPieceHistory") == int(fileQueue->header().capacity)
        && QFileInfo(resizeMarkPath()).isFile())
        QFile::remove(resizeMarkPath());
}

void formPieceHistory::fileResizeReq(int newCapacity)
{
    // The capacity the ring has: nothing to resize.
    if (fileQueue->isOpen() && fileQueue->header().capacity == newCapacity)
        return;
    resizeAsked();
    const int before = recordsBeforeClear();
    const int countBefore = fileQueue->header().count;
    const ClearMark mark = clearMark;
    // The mark of the resized ring is stored before that ring takes its place, ahead of the
    // mark of the ring as it is: a kill on either side of the replacement leaves the mark of
    // the ring it left. A mark that cannot be stored stops the resize.
    const auto markAhead = [&](const FileQueue::Header& resized) {
        const int kept = before - (countBefore - resized.count);
        if (before <= 0 || kept <= 0)
            return true;
        return FileWriter::write(fileQueue->name() + QStringLiteral(".clear"),
                                 markLine(resized.capacity, resized.last, resized.count, std::min(kept, int(resized.count)))
                                     + markLine(mark.capacity, mark.last, mark.count, mark.before));
    };
    if (fileQueue->fileResize(newCapacity, true, true, markAhead)) {
        // The resized ring keeps the newest records: the oldest of those from before the
        // clear may have gone.
        setClearMark(before - (countBefore - fileQueue->header().count));
        restartTable();
    }
    settleResize();
}

// ---- column settings panel -----------------------------------------------------------------

void formPieceHistory::moveSetting(int x, int y)
{
    ui->scrollArea->move(x, y);
    ui->scrollArea->raise();
    ui->scrollArea->show();
    ui->scrollArea->repaint();
}

void formPieceHistory::viewSetting()
{
    for (int n = 1; n <= SpcColumns::kCount; ++n)
        settingSnapshot[n - 1] = dataStore->getValueAsBool(SpcColumns::selectionVariable(n).toStdString());
    moveSetting(30, 50);
}

void formPieceHistory::hideSetting()
{
    if (spcColumnTitles[0] == kRebuild)
        restartTable();
    moveSetting(760, 20);
}

void formPieceHistory::cancelSetting()
{
    // The operator's cancel puts the selection back as it was when the settings opened.
    WriteGate::Batch batch;
    for (int n = 1; n <= SpcColumns::kCount; ++n)
        batch.set(SpcColumns::selectionVariable(n).toStdString(), settingSnapshot[n - 1] ? 1 : 0);
    WriteGate::write(*dataStore, batch, WriteGate::Origin::Operator);
    ui->scrollArea->move(760, 20);
}

// ---- inputs from other pages ---------------------------------------------------------------

void formPieceHistory::setIndustryServerUrl(const QString& url)
{
    PanelState::industryServerUrl = url;
}

void formPieceHistory::setEnergyFigures(float avg5Cycles, float perGram, float lastCycle,
                                        const QString& prevCycleTotalText, const QString& watt4gText)
{
    energy.avg5Cycles = avg5Cycles;
    energy.perGram = perGram;
    energy.lastCycle = lastCycle;
    energy.prevCycleTotalText = prevCycleTotalText;
    energy.watt4gText = watt4gText;
}
