/*
 * Shows recorded changes from tab-separated week files in a table, newest on top, and exports the
 * table as CSV. The rows come either from the current week's file or from a searched range of
 * weeks; both paths run resetTable, readWeekFile, fillTable, showNote and attachModel in that
 * order. New lines are also inserted live through addNewField. The table holds at most kMaxRows
 * rows, and rowsDropped remembers that older ones were left out. Row heights depend on the final
 * column widths, so rowsToFit postpones fitting them while the page is hidden.
 */
#include "formmodhistory.h"
#include "filewriter.h"
#include "ui_formmodhistory.h"

#include "modalbox.h"
#include "modhistorylog.h"
#include "writegate.h"

#include "datastore.h"
#include "variabledescr.h"

#include <QDate>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QStyle>
#include <QShowEvent>
#include <QStandardItemModel>
#include <QTextStream>
#include <QVector>

namespace {

// The week number is not padded: 2024 and 5 end in "2024-5.txt".
QString weekFile(int year, int week)
{
    return ModHistoryLog::defaultFolder() + QString::number(year) + QLatin1Char('-')
        + QString::number(week) + QStringLiteral(".txt");
}

// On failure *value is overwritten with 0, so callers must look at the result before using it.
bool readInt(const QString& text, int* value)
{
    bool ok = false;
    *value = text.toInt(&ok, 10);
    return ok;
}

// Weeks numbered on one line, 53 to a year, so that week 53 is followed by week 1 of the
// next year.
qint64 weekIndex(int year, int week)
{
    // 2023 week 53 gives 107271 and 2024 week 1 gives 107272. The 64-bit product cannot overflow
    // for whatever year an int holds.
    return qint64(year) * 53 + (week - 1);
}

// The inverse of weekIndex for n of 0 or more: 107271 gives back 2023 and week 53.
void splitWeekIndex(qint64 n, int* year, int* week)
{
    *year = int(n / 53);
    *week = int(n % 53) + 1;
}

} // namespace

formModHistory::formModHistory(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formModHistory)
{
    ui->setupUi(this);
    tableView = ui->tableView;
    ui->labelRangeNote->hide();

    connect(ui->pbSearch, &QPushButton::clicked, this, &formModHistory::searchHistory);
    // toggled also fires when the state is set by code, whereas clicked needs the operator. The
    // table therefore follows each change of state, but a range is offered only when the operator
    // ticks the box.
    connect(ui->mivoCheckBox, &QCheckBox::toggled, this, &formModHistory::loadCurrHistory);
    connect(ui->mivoCheckBox, &QCheckBox::clicked, this, [this](bool on) {
        if (on)
            offerCurrentYear();
    });
    connect(ui->historyAlarms, &QPushButton::clicked, this, &formModHistory::export2CSV);

    // Must exist before loadCurrHistory below, which clears and fills it.
    model = new QStandardItemModel(this);
    model->setColumnCount(columnCount);

    loadCurrHistory(ui->mivoCheckBox->isChecked());

    tableView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tableView->horizontalHeader()->setTextElideMode(Qt::ElideRight);

    messageBox.setWindowFlags(messageBox.windowFlags() | Qt::WindowStaysOnTopHint
                              | Qt::X11BypassWindowManagerHint);
    messageBox.setStyleSheet(QStringLiteral(
        "QMessageBox { background-color: rgb(192, 192, 192); border: 1px solid black; }"));
    messageBox.hide();

    jumpAlarm = ui->jumpAlarm;
}

formModHistory::~formModHistory()
{
    delete ui;
}

// Writes this year's range into the four search variables when a value is unset (0 or less), or
// when all four still hold their defaults and the end year has passed. With defaults ending in
// 2020, ticking the box in 2024 gives 2024 week 1 to 2024 week 53. A range with one positive value
// changed by the operator, and no value unset, is kept.
void formModHistory::offerCurrentYear()
{
    const auto store = ui->fromYear->dataStore();
    const int fields[4] = {ui->fromYear->variableIndex(), ui->fromWeek->variableIndex(),
                           ui->toYear->variableIndex(), ui->toWeek->variableIndex()};
    if (!store)
        return;
    bool defaults = true;
    bool unset = false;
    for (int index : fields) {
        // One field without a variable ends the offer before anything is written, so the range is
        // never half replaced.
        if (index < 0)
            return;
        const int value = store->getValueAsInt(index);
        defaults = defaults && value == store->getDescriptionCopy(index).defaultValue.asInt();
        unset = unset || value <= 0;
    }
    const int year = QDate::currentDate().year();
    if (!unset && !(defaults && store->getValueAsInt(fields[2]) < year))
        return;
    // Every week file of this year: weeks 1 to 53 (the days of January that close the last
    // ISO week of the year before are in the year's file 53).
    WriteGate::Batch batch;
    batch.set(fields[0], year).set(fields[1], 1).set(fields[2], year).set(fields[3], 53);
    WriteGate::write(*store, batch, WriteGate::Origin::Derived);
}

void formModHistory::resetTable()
{
    model->clear();
    model->setRowCount(0);
    // Rows are fitted to their content when they arrive (all of them after a load, the new
    // one on an insert): an insert stays cheap on a table of many weeks.
    tableView->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // clear() has removed the header items and the columns too, so both are set up again for every
    // load.
    model->setColumnCount(columnCount);
    model->setHorizontalHeaderLabels({tr("Date-Time"), tr("User"), tr("Var.name"),
                                      tr("Variable Description"), tr("Old value"),
                                      tr("New value")});
    fitColumns();
}

// Every column as wide as its caption needs (a shared width would cut the longer captions
// with dots), the rest of the table's width shared out equally.
void formModHistory::fitColumns()
{
    QHeaderView* header = tableView->horizontalHeader();
    const int count = model->columnCount();
    // Also guards the division by count further down.
    if (count == 0)
        return;
    const QFontMetrics fm(header->font());
    const int margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header) + 6;
    QVector<int> need(count);
    int total = 0;
    for (int c = 0; c < count; ++c) {
        need[c] = fm.horizontalAdvance(model->headerData(c, Qt::Horizontal).toString()) + margin;
        total += need[c];
    }
    // The room a vertical scroll bar leaves, whether rows need it yet or not.
    const int room = tableView->width() - 2 * tableView->frameWidth() - tableView->verticalScrollBar()->sizeHint().width();
    // Zero when the captions alone need more than the room; the columns then keep their needed
    // widths and exceed the table.
    const int extra = std::max(0, room - total) / count;
    header->setSectionResizeMode(QHeaderView::Fixed);
    int used = 0;
    for (int c = 0; c < count; ++c) {
        // The last column takes what the integer division leaves. With room 1000, total 697 and
        // six columns, extra is 50: five columns grow by 50 and the last by 53.
        const int width = c + 1 < count ? need[c] + extra : std::max(need[c], room - used);
        header->resizeSection(c, width);
        used += width;
    }
}

// Ends a load: fillTable has detached the model, and the header only has sections to size once the
// model is set again.
void formModHistory::attachModel()
{
    tableView->setModel(model);
    // The columns share the width their captions leave; rows take the height of their (wrapped) content. The
    // widths are final only on screen: rows that arrive while the page is hidden are
    // fitted when it is shown.
    fitColumns();
    if (isVisible()) {
        tableView->resizeRowsToContents();
        rowsToFit = false;
    } else {
        rowsToFit = true;
    }
}

// Appends to rows and adds to *dropped, so that several files can be read in turn into the same
// list. They must come oldest first, because trimming removes rows from the front.
void formModHistory::readWeekFile(const QString& path, QVector<QStringList>& rows, int* dropped) const
{
    QFile file(path);
    // An absent file is no failure for the caller: it adds no rows, and a search goes on with the
    // next week.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qDebug() << "Error opening file" << path;
        return;
    }
    // Only the last kMaxRows lines are kept, however long the file.
    auto keepLast = [&] {
        const int over = rows.size() - kMaxRows;
        if (over > 0) {
            rows.erase(rows.begin(), rows.begin() + over);
            *dropped += over;
        }
    };
    QTextStream in(&file);
    QString line;
    while (in.readLineInto(&line)) {
        const QStringList fields = line.split(QLatin1Char('\t'), Qt::KeepEmptyParts);
        // A line with another number of fields would not fit the columns; it is skipped and not
        // counted as dropped.
        if (fields.size() != columnCount)
            continue;
        rows.append(fields);
        // Trimming waits for twice the limit because each erase moves the rows that stay; doing it
        // for every line would move the whole list each time. At 2 * kMaxRows rows, the older half
        // goes and kMaxRows is added to *dropped.
        if (rows.size() >= 2 * kMaxRows)
            keepLast();
    }
    // Brings the list down to the limit before the next file or the caller sees it.
    keepLast();
}

// The note on dropped rows wins over the range note. rowsDropped must be up to date before the
// call.
void formModHistory::showNote(const QString& rangeNote)
{
    QLabel* note = ui->labelRangeNote;
    if (rowsDropped)
        note->setText(tr("Only the newest %1 changes are shown.").arg(kMaxRows));
    else if (!rangeNote.isEmpty())
        note->setText(rangeNote);
    note->setVisible(rowsDropped || !rangeNote.isEmpty());
}

// The model is detached while it fills, so the view does not react to each row. Walking backwards
// allows cheap appends instead of inserts at the top. attachModel must follow, or the table stays
// empty.
void formModHistory::fillTable(const QVector<QStringList>& rows)
{
    // Each line read goes on top of the ones before it: the last line read is row 0.
    tableView->setModel(nullptr);
    for (int i = rows.size() - 1; i >= 0; --i) {
        QList<QStandardItem*> row;
        for (const QString& field : rows.at(i))
            row.append(new QStandardItem(field));
        model->appendRow(row);
    }
}

// With rangeMode true the present rows stay until searchHistory replaces them; with false the
// current week is read again.
void formModHistory::loadCurrHistory(bool rangeMode)
{
    if (rangeMode)
        return;
    resetTable();
    if (!QDir(ModHistoryLog::defaultFolder()).exists())
        QDir().mkpath(ModHistoryLog::defaultFolder());
    QVector<QStringList> rows;
    int dropped = 0;
    readWeekFile(ModHistoryLog::defaultFolder() + ModHistoryLog::fileName(QDate::currentDate()), rows, &dropped);
    fillTable(rows);
    rowsDropped = dropped > 0;
    showNote(QString());
    attachModel();
    tableView->show();
}

void formModHistory::addNewField(QString line)
{
    const QStringList fields = line.split(QLatin1Char('\t'), Qt::KeepEmptyParts);
    if (fields.size() == columnCount) {
        QList<QStandardItem*> row;
        for (const QString& field : fields)
            row.append(new QStandardItem(field));
        model->insertRow(0, row);
        // The newest line is row 0, so the rows from index kMaxRows on are the oldest.
        if (model->rowCount() > kMaxRows) {
            // The oldest line goes; the week file keeps it.
            model->removeRows(kMaxRows, model->rowCount() - kMaxRows);
            // The note is set at the first drop only; later lines find it already shown.
            if (!rowsDropped) {
                rowsDropped = true;
                showNote(QString());
            }
        }
    }
    tableView->setModel(model);
    fitColumns();
    // A hidden page fits all its rows at the next show. A visible one fits just the new row, which
    // leaves the cost independent of the table's length.
    if (!isVisible())
        rowsToFit = true;
    else if (fields.size() == columnCount)
        tableView->resizeRowToContents(0);
}

// Lists the week files oldest first, the order readWeekFile needs, or nothing for an invalid or
// reversed range. 2023 week 52 to 2024 week 2 gives four files: 2023-52, 2023-53, 2024-1 and
// 2024-2. Week 53 is listed for every year, whether or not such a file exists.
QStringList formModHistory::searchFiles(int fromYear, int fromWeek, int toYear, int toWeek,
                                        bool* bounded)
{
    if (bounded)
        *bounded = false;
    if (fromYear < 0 || toYear < 0 || fromWeek < 1 || fromWeek > 53 || toWeek < 1 || toWeek > 53)
        return {};
    if (toYear < fromYear || (toYear == fromYear && toWeek < fromWeek))
        return {};

    const qint64 last = weekIndex(toYear, toWeek);
    qint64 first = weekIndex(fromYear, fromWeek);
    // A range that is too long loses its oldest weeks: exactly kMaxSearchWeeks remain, ending at
    // the requested last week. This also keeps the count small enough for the int cast below.
    if (last - first + 1 > kMaxSearchWeeks) {
        first = last - kMaxSearchWeeks + 1;
        if (bounded)
            *bounded = true;
    }
    QStringList files;
    files.reserve(int(last - first + 1));
    for (qint64 n = first; n <= last; ++n) {
        int year = 0;
        int week = 0;
        splitWeekIndex(n, &year, &week);
        files.append(weekFile(year, week));
    }
    return files;
}

void formModHistory::searchHistory()
{
    const QString texts[] = {ui->fromYear->text(), ui->fromWeek->text(), ui->toYear->text(),
                             ui->toWeek->text()};
    int v[4];
    for (int i = 0; i < 4; ++i) {
        // An empty or non-numeric field ends the search without touching the table.
        if (texts[i].isEmpty() || !readInt(texts[i], &v[i]))
            return;
    }
    bool bounded = false;
    const QStringList files = searchFiles(v[0], v[1], v[2], v[3], &bounded);
    // Checked before resetTable, so that an invalid range leaves the present rows in place.
    if (files.isEmpty())
        return;

    resetTable();
    QVector<QStringList> rows;
    int dropped = 0;
    // All files share one list, so the row limit holds for the whole range and the oldest weeks
    // give way first.
    for (const QString& path : files)
        readWeekFile(path, rows, &dropped);
    fillTable(rows);
    rowsDropped = dropped > 0;
    QString rangeNote;
    if (bounded) {
        int year = 0;
        int week = 0;
        // Repeats the calculation of the first week in searchFiles; the two must stay the same for
        // the note to name the week really searched.
        splitWeekIndex(weekIndex(v[2], v[3]) - kMaxSearchWeeks + 1, &year, &week);
        rangeNote = tr("Range longer than ten years: searched from %1 week %2 on.").arg(year).arg(week);
    }
    showNote(rangeNote);
    attachModel();
}

// Joins the cells with tabs as in the week files, but in table order, newest first.
QStringList formModHistory::rows() const
{
    QStringList out;
    out.reserve(model->rowCount());
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < model->columnCount(); ++c)
            cells.append(model->index(r, c).data().toString());
        out.append(cells.join(QLatin1Char('\t')));
    }
    return out;
}

// Quotes inside a cell are doubled, and the loop works on copies, so the caller's list stays as it
// was. The cells a and b give `" a" ;" b" ` and a line end.
QString formModHistory::csvLine(const QStringList& cells)
{
    QStringList out;
    out.reserve(cells.size());
    for (QString cell : cells) {
        cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
        out.append(QStringLiteral("\" ") + cell + QStringLiteral("\" "));
    }
    return out.join(QLatin1Char(';')) + QLatin1Char('\n');
}

// Writes the rows the table holds, so lines beyond the row limit are not exported.
void formModHistory::export2CSV()
{
    // The export replaces the file of the one before: an operator's.
    if (const auto store = ui->fromYear->dataStore())
        if (!WriteGate::mayChange(*store, ui->historyAlarms->text()))
            return;
    FileWriter::SaveFile file(exportFile());
    if (!file.open(QIODevice::WriteOnly)) {
        qWarning() << "export: cannot open" << exportFile() << file.errorString();
        return;
    }
    QTextStream out(&file);
    out.setCodec("UTF-8");
    QStringList cells;
    for (int c = 0; c < model->columnCount(); ++c)
        cells.append(model->headerData(c, Qt::Horizontal).toString());
    out << csvLine(cells);
    for (int r = 0; r < model->rowCount(); ++r) {
        cells.clear();
        for (int c = 0; c < model->columnCount(); ++c)
            cells.append(model->index(r, c).data().toString());
        out << csvLine(cells);
    }
    // The stream buffers its text. Without the flush, commit could run before the last lines reach
    // the file, and the status would not cover them.
    out.flush();
    // The status is tested first, so a failed write is never committed.
    if (out.status() != QTextStream::Ok || !file.commit()) {
        qWarning() << "export: cannot write" << exportFile() << file.errorString();
        return;
    }

    messageBox.setWindowFlags(messageBox.windowFlags() | Qt::WindowStaysOnTopHint
                              | Qt::X11BypassWindowManagerHint);
    messageBox.setText(tr("Modification History"));
    messageBox.setInformativeText(tr("modificationHistory.csv File Saved!\nPress OK to proceed."));
    messageBox.setIcon(QMessageBox::Information);
    messageBox.setStandardButtons(QMessageBox::Ok);
    ModalBox::exec(messageBox);
}

void formModHistory::showEvent(QShowEvent* event)
{
    tableView->setModel(model);
    // Comes before the rows are fitted, since the height of wrapped text depends on the column
    // widths.
    fitColumns();
    tableView->show();
    QFrame::showEvent(event);
    if (rowsToFit) {
        tableView->resizeRowsToContents();
        rowsToFit = false;
    }
}
