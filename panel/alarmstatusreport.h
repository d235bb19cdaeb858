#pragma once
// Alarm and status report of the refresh tick: whenever the number of active alarms grows,
// one AlarmStatusDocument ("./production/all<machine><time>.json", sent by CloudUploader)
// and one "A-" line of the production log "Produzione.csv" in the web folder.
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace Mivo {
class DataStore;
}

class AlarmStatusReport : public QObject {
    Q_OBJECT
public:
    // What the main window knows at the moment of the step.
    struct Snapshot {
        QStringList activeAlarms;   // the alarms page's active alarm texts, in list order
        QString pieceCounterText;   // text of the label actCycleNum
        quint64 unixTime = 0;       // currentUnixTime
        QString clockText;          // "ddMMyyyy;hh:mm:ss;" (see clockText())
        QString jobStartText;       // uniqueJsonCodeTime
        int statusFlags = 0;        // only bits 0..3 are reported
        QString energyPerGramText;  // text of the energy page's label watt4g
        float energyLastCycle = 0;  // the energy page's energy of the last cycle
    };

    // `workDir` holds the folder "production".
    explicit AlarmStatusReport(std::shared_ptr<Mivo::DataStore> store,
                               const QString& workDir = QStringLiteral("."),
                               QObject* parent = nullptr);

    // The report step; called on every refresh tick with the tick counter (0..10).
    void step(int tickCounter, const Snapshot& snapshot);

    // Cloud reports are on: IDJsonApp >= 1 and EnJsonApp set.
    static bool cloudReportsEnabled(const Mivo::DataStore& store);
    // "ddMMyyyy;hh:mm:ss;"
    static QString clockText(const class QDateTime& when);
    // A JSON string literal (quotes included) with every character JSON requires escaped.
    static QString jsonString(const QString& text);

    int lastAlarmCount() const { return m_lastCount; }
    // The file "Produzione.csv" in the web folder (SystemPaths::WebJsonFolder).
    static QString productionLogPath();

signals:
    void documentWritten(const QString& path);
    void logLineAppended(bool ok);

private:
    QString documentText(const Snapshot& s, quint64 time) const;
    QString logLine(const Snapshot& s) const;
    void writeDocument(const Snapshot& s);
    void appendLogLine(const Snapshot& s);
    QString cString(const char* name) const;

    std::shared_ptr<Mivo::DataStore> m_store;
    QString m_workDir;
    int m_lastCount = -1;
    quint64 m_lastDocumentTime = 0;
};
