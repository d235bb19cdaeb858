#pragma once
// Test double of ProcessLauncher: records every call and runs nothing, except programs a
// test explicitly maps to a stand-in of its own (e.g. "filepush" to the built tool).
#include "processlauncher.h"

#include <QHash>
#include <QList>

class RecordingProcessLauncher : public ProcessLauncher {
public:
    enum class Mode { Run, Start, Detached };
    struct Call {
        Mode mode;
        QString program;
        QStringList arguments;
        QByteArray input;
    };

    RecordingProcessLauncher();   // installs itself
    ~RecordingProcessLauncher() override; // restores the real launcher

    Result run(const QString& program, const QStringList& arguments,
               const QByteArray& input = QByteArray(), int timeoutMs = 30000) override;
    QProcess* start(const QString& program, const QStringList& arguments, QObject* parent,
                    const QByteArray& input = QByteArray()) override;
    bool startDetached(const QString& program, const QStringList& arguments,
                       qint64* pid = nullptr) override;

    // Canned result for run() of a program (default: started, exit code 0). A program
    // with a canned result that is start()ed ends with it from the event loop: finished()
    // with its exit code and status, or errorOccurred(FailedToStart) when it was not
    // started (nothing when it did not finish). Without one it never runs.
    void setResult(const QString& program, const Result& result);
    // Runs `substitute` (a test's own program) whenever `program` is asked for.
    void setSubstitute(const QString& program, const QString& substitute);

    const QList<Call>& calls() const { return m_calls; }
    QList<Call> callsOf(const QString& program) const;
    void clear() { m_calls.clear(); }

private:
    QList<Call> m_calls;
    QHash<QString, Result> m_results;
    QHash<QString, QString> m_substitutes;
};
