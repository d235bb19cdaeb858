#pragma once
// Modification-history viewer: one row per history line (time, user, variable, description,
// old value, new value), newest on top. Shows the current week, or with "Select time
// bandwidth" ticked a searched range of weeks; exports the table to
// "modificationHistory.csv". The table keeps the newest kMaxRows lines (the week files keep
// every line) and says so when it holds fewer than it read or received.
#include <QFrame>
#include <QMessageBox>
#include <QStringList>
#include <QVector>

class QPushButton;
class QShowEvent;
class QStandardItemModel;
class QTableView;

namespace Ui {
class formModHistory;
}

class formModHistory : public QFrame {
    Q_OBJECT

public:
    explicit formModHistory(QWidget* parent = nullptr);
    ~formModHistory() override;

    // The export file, in the working folder.
    static QString exportFile() { return QStringLiteral("modificationHistory.csv"); }
    // A search visits at most this many weeks: ten years of 53 weeks.
    static constexpr int kMaxSearchWeeks = 10 * 53;
    // The table holds at most so many lines, the newest: a busy week of changes, some eighty
    // screens to scroll; older ones are read by a search of their weeks.
    static constexpr int kMaxRows = 2000;

    // The week files of a search, in reading order ("./history/2020-53.txt", then
    // "./history/2021-1.txt", ...). Empty when the range runs backwards or a week lies outside
    // 1..53. A range of more than kMaxSearchWeeks keeps its last kMaxSearchWeeks weeks and
    // sets *bounded.
    static QStringList searchFiles(int fromYear, int fromWeek, int toYear, int toWeek,
                                   bool* bounded = nullptr);
    // One line of the export: each cell as `" text" ` (a '"' inside doubled), joined by ';'.
    static QString csvLine(const QStringList& cells);

    // The table's rows, top first, each as its six cells joined by TAB.
    QStringList rows() const;

    // The "Alarms" button; the main window connects its clicked().
    QPushButton* jumpAlarm = nullptr;

public slots:
    void addNewField(QString line);
    void searchHistory();
    void loadCurrHistory(bool rangeMode);
    void export2CSV();

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Turning the range search on: a range still at the database's defaults of an earlier
    // year, or not set at all, becomes this year's.
    void offerCurrentYear();
    void resetTable();
    void fitColumns();
    // Appends the six-field lines of a week file to rows, in file order, keeping the last
    // kMaxRows; *dropped counts the lines left out.
    void readWeekFile(const QString& path, QVector<QStringList>& rows, int* dropped) const;
    // The note over the table: the lines left out of it, else the search's cut range ("" none).
    void showNote(const QString& rangeNote);
    // Puts the rows into the emptied model, the last one on top.
    void fillTable(const QVector<QStringList>& rows);
    void attachModel();

    int columnCount = 6;
    bool rowsToFit = false; // rows arrived while the page was hidden
    bool rowsDropped = false; // the table holds fewer lines than it read or received
    QMessageBox messageBox;
    QTableView* tableView = nullptr;
    QStandardItemModel* model = nullptr;
    Ui::formModHistory* ui;
};
