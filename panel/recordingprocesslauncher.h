#pragma once
// Test double of ProcessLauncher: records every call and runs nothing, except programs a
// test explicitly maps to a stand-in of its own (e.g. "filepush" to the built tool).
// runAsync() answers through the event loop; a held program's answers wait until the test
// releases them, so that a test sees what the panel does while the program "runs".
#include "processlauncher.h"

#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>

class RecordingProcessLauncher : public ProcessLauncher {
public:
    enum class Mode { Run, Async, Start, Detached };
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
    void runAsync(const QString& program, const QStringList& arguments, const QByteArray& input,
                  int timeoutMs, QObject* context, Callback done) override;
    QProcess* start(const QString& program, const QStringList& arguments, QObject* parent,
                    const QByteArray& input = QByteArray()) override;
    bool startDetached(const QString& program, const QStringList& arguments,
                       qint64* pid = nullptr) override;

    // Canned result for run() and runAsync() of a program (default: started, exit code 0).
    // A program with a canned result that is start()ed ends with it from the event loop:
    // finished() with its exit code and status, or errorOccurred(FailedToStart) when it was
    // not started (nothing when it did not finish). Without one it never runs.
    void setResult(const QString& program, const Result& result);
    // A canned failure: started, ended with `exitCode`, `standardError` as its message.
    static Result failure(int exitCode, const QByteArray& standardError = QByteArray());
    // runAsync() of `program` answers only when released (held programs, in call order).
    void hold(const QString& program);
    // Answers the oldest held call of `program` (with its canned result) through the event
    // loop; false when none is waiting. releaseAll() answers every one and stops holding.
    bool release(const QString& program);
    void releaseAll();
    int heldCount(const QString& program) const;
    // Runs `substitute` (a test's own program) whenever `program` is asked for.
    void setSubstitute(const QString& program, const QString& substitute);

    const QList<Call>& calls() const { return m_calls; }
    QList<Call> callsOf(const QString& program) const;
    void clear() { m_calls.clear(); }

private:
    struct Pending {
        QString program;
        QPointer<QObject> context;
        Callback done;
    };
    void answer(const Pending& pending);

    QList<Call> m_calls;
    QSet<QString> m_held;
    QList<Pending> m_pending;
    QHash<QString, Result> m_results;
    QHash<QString, QString> m_substitutes;
};
