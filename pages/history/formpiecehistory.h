#pragma once
// Cycle history page: records the 50 SPC values of every machine cycle in the ring file
// "QHISTORY", shows them as rows of the cycle table with running statistics per column,
// writes each cycle's production report, production log line and XML production event
// (posted to the Industry 4.0 server), exports the table as CSV and offers a panel that
// chooses the shown columns.
//
// A clear (the Reset button, a general reset of the counters, a job load) empties the table
// and the statistics and marks the ring: a later rebuild of the table, and a restart of the
// panel, load only the records pushed since (the mark is kept beside the ring in
// "QHISTORY.clear"; the ring itself keeps every record).
#include "spccolumns.h"

#include <QDateTime>
#include <QFrame>
#include <QNetworkReply>
#include <QString>

#include <functional>
#include <memory>

class FileQueue;
class QLabel;
class QMessageBox;
class QNetworkAccessManager;
class QTimer;

namespace Mivo {
class DataStore;
}
namespace Ui {
class formPieceHistory;
}

class formPieceHistory : public QFrame {
    Q_OBJECT

public:
    explicit formPieceHistory(QWidget* parent = nullptr);
    ~formPieceHistory() override;

    // The main window's clock as the cycle history reads it: its date-time, the same in
    // Unix seconds (0 until the clock first ran) and "ddMMyyyy;hh:mm:ss;".
    struct Clock {
        QDateTime startTime;
        quint64 unixTime = 0;
        QString csvTimeStamp;
    };
    // Reads the main window's clock (tests replace it).
    std::function<Clock()> clockSource;
    // Renews the unique job code: the main window sets its jsonUniqueCodeGenerate when it
    // creates the page (tests set their own); unset, nothing is renewed.
    std::function<void()> uniqueCodeGenerator;

    // Energy figures of the energy page's latest per-cycle refresh.
    struct Energy {
        float avg5Cycles = 0.0f;          // mean of the last five cycle totals
        float perGram = 0.0f;             // energy per gram
        float lastCycle = 0.0f;           // the order's accumulated energy
        QString prevCycleTotalText = QStringLiteral("0.0");
        QString watt4gText;               // text the energy page's field watt4g shows
    };
    Energy energy;

    // Number of rows appended since the last clear or rebuild.
    int rows() const { return rowCounter; }
    // Records of the ring from before the last clear (the oldest ones): no load shows them.
    int recordsBeforeClear() const;
    bool isHistoryLoaded() const { return historyLoaded; }
    FileQueue* queue() const { return fileQueue.get(); }
    // Cell text of value v of column index k (0 to 49).
    QString formatColumnValue(int k, float v) const;

    // The production report text and log line of one cycle (without the log line's LF).
    struct ReportStep {
        bool logEnabled = false;
        bool reportEnabled = false;
        QString reportPath;
        QString report;
        QString logLine;
    };
    ReportStep buildProductionReport(bool waste, int wasteCount);
    // The XML production event's document for the given clock reading.
    QByteArray buildXmlProdData(const Clock& clock) const;

public slots:
    void pbClearPressed();
    void export2CSV();
    void rebuildTable();
    void fileResizeReq(int newCapacity);
    // Marks a resize under way from the operator's entry of a new capacity (before its
    // question) until the controller holds the ring's capacity again ("QHISTORY.resize").
    void resizeAsked();
    void restartTable();
    void viewSetting();
    void hideSetting();
    void cancelSetting();
    void createXmlProdData();
    void serviceRequestFinished(QNetworkReply* reply);
    // Inputs from other pages (connected by the main window).
    void setIndustryServerUrl(const QString& url);
    void setEnergyFigures(float avg5Cycles, float perGram, float lastCycle, const QString& prevCycleTotalText,
                          const QString& watt4gText);

signals:
    // A new cycle-time mean (column 3) was computed while the column is shown.
    void meanCycleTimeChanged(float seconds);
    // An event file was answered: true when the post succeeded.
    void xmlEventAnswered(const QString& number, bool ok);

protected:
    void showEvent(QShowEvent* event) override;

private slots:
    void refreshHistory();
    void pbTestPressed();

private:
    QString resizeMarkPath() const;
    // Removes the resize mark once the controller holds the ring's capacity.
    void settleResize();
    void initColumnDecimals();
    // Empties both tables and sets the statistics back to their seeds.
    void clearTable();
    // The catch-up load of the stored records is over.
    void finishLoad();
    // Marks the ring as it is now: its `before` oldest records came before the clear (0
    // drops the mark). Kept in the mark file.
    void setClearMark(int before);
    void readClearMark();
    // One line of the mark file: a ring's capacity, newest slot and count, and how many of
    // its oldest records came before the clear.
    static QByteArray markLine(int capacity, int last, int count, int before);
    // Pushes one record into the ring and lets go of a mark no record needs any more.
    bool pushRecord(const unsigned char* bytes);
    // Says what to do while no column is chosen.
    void showEmptyHint(bool noColumns);
    void appendStoredRow(const CycleRecord& record);
    // The record just read into storedRecordBuffer, unless it is a blank slot.
    void appendStoredRecord();
    // Removes the oldest rows so that one more keeps the table within the ring's capacity.
    void makeRoomForRow();
    void updateColumnStatistics(int k, int c, float x);
    void resetStatistics();
    void placeCell(int c, const QString& text, bool waste, bool scroll);
    void productionReportStep(bool waste, int wasteCount);
    bool industryEventsOn() const;
    Clock readClock() const;
    void moveSetting(int x, int y);

    std::unique_ptr<FileQueue> fileQueue;
    QMessageBox* msgBox = nullptr;
    QString lastCycleText;
    bool settingSnapshot[SpcColumns::kCount] = {};
    int rowCounter = 0;
    Ui::formPieceHistory* ui;
    std::shared_ptr<Mivo::DataStore> dataStore;
    bool historyLoaded = false;
    bool firstRecordRead = false;
    bool moreRecords = false;
    QTimer* refreshTimer = nullptr;
    int columnDecimals[SpcColumns::kCount] = {};
    // The ring as it was when the last clear marked it: its capacity, newest slot and count,
    // and how many of its oldest records came before the clear.
    struct ClearMark {
        bool set = false;
        int capacity = 0;
        int last = -1;
        int count = 0;
        int before = 0;
    };
    ClearMark clearMark;
    QLabel* emptyHint = nullptr;
    QNetworkAccessManager* networkManager = nullptr;

    int lastWasteCount = 0;       // RvPrdPcsW at the previous recorded cycle
    bool wasteCountKnown = false; // a cycle was recorded since the start
    float lastStoredWaste = 0.0f; // waste value of the last stored record appended
    bool storedWasteKnown = false; // a stored record was appended in this load
    // Running mean and sum of squared deviations per column (Welford, in double precision),
    // and the number of values each column's statistics hold.
    double statMean[SpcColumns::kCount] = {};
    double statDeviations[SpcColumns::kCount] = {};
    int statCount[SpcColumns::kCount] = {};
    unsigned char storedRecordBuffer[CycleRecord::kSize + 1] = {};
};
