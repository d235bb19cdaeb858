#pragma once
// The one way the panel starts outside programs (sudo, date, udisksctl, ssh, scp, filepush...).
// Programs always run with an argument list, never through a shell. Tests install a
// RecordingProcessLauncher so that nothing real is ever run.
#include <QByteArray>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>

class QObject;

class ProcessLauncher {
public:
    struct Result {
        bool started = false;       // the program could be started
        bool finished = false;      // it ended within the time-out
        int exitCode = -1;
        QProcess::ExitStatus exitStatus = QProcess::CrashExit;
        QByteArray standardOutput;
        QByteArray standardError;
        bool ok() const { return started && finished && exitStatus == QProcess::NormalExit && exitCode == 0; }
    };

    virtual ~ProcessLauncher() = default;

    // Runs the program to its end (or the time-out, after which it is killed). `input` is
    // written to its standard input, which is then closed: the only way secrets reach it.
    virtual Result run(const QString& program, const QStringList& arguments,
                       const QByteArray& input = QByteArray(), int timeoutMs = 30000);

    using Callback = std::function<void(const Result&)>;

    // Runs the program without waiting: `done` is called in `context`'s thread once it has
    // ended, failed to start or been killed at the time-out. Input as for run(). When
    // `context` goes away first, the program is killed and `done` is not called.
    virtual void runAsync(const QString& program, const QStringList& arguments,
                          const QByteArray& input, int timeoutMs, QObject* context, Callback done);

    // Starts the program without waiting. The returned process belongs to `parent`; the
    // caller supervises it (signals, kill by its own pid).
    virtual QProcess* start(const QString& program, const QStringList& arguments,
                            QObject* parent, const QByteArray& input = QByteArray());

    // Starts the program detached from the panel (it survives the panel's exit).
    virtual bool startDetached(const QString& program, const QStringList& arguments,
                               qint64* pid = nullptr);

    // One copy of a program the operator starts (remote assistance, the browser): starts
    // it through the launcher in use unless `process` still holds it running; a finished
    // one is replaced. True when it was started now.
    static bool startOnce(QPointer<QProcess>& process, const QString& program, QObject* parent);

    // The launcher in use; a real one unless a test installed another.
    static ProcessLauncher& instance();
    // Installs a launcher (not owned); nullptr restores the real one.
    static void setInstance(ProcessLauncher* launcher);
};
