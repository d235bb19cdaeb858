/*
 * Runs external programs through QProcess, either waiting for the result or leaving them running.
 * Callers reach it through one shared instance that can be replaced, and the single-run helper
 * starts its program through that instance too.
 */
#include "processlauncher.h"

#include <QObject>

namespace {
// Not owned: whoever sets it must keep it alive while it is installed. Null selects the built-in
// launcher.
ProcessLauncher* installed = nullptr;
}

// Blocks the caller for up to 5 s to start, timeoutMs to finish and 2 s after a kill: with
// timeoutMs 1000, about 8 s at worst.
ProcessLauncher::Result ProcessLauncher::run(const QString& program, const QStringList& arguments,
                                             const QByteArray& input, int timeoutMs)
{
    Result r;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.start(QIODevice::ReadWrite);
    if (!p.waitForStarted(5000)) {
        r.standardError = p.errorString().toLocal8Bit();
        return r;
    }
    r.started = true;
    if (!input.isEmpty())
        p.write(input);
    // Gives the program end of input; one that reads until then would otherwise wait until the
    // timeout.
    p.closeWriteChannel();
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.kill();
        // finished stays false even if the kill succeeds, so callers can tell a timeout; output
        // gathered so far is still returned.
        p.waitForFinished(2000);
    }
    r.exitCode = p.exitCode();
    r.exitStatus = p.exitStatus();
    r.standardOutput = p.readAllStandardOutput();
    r.standardError = p.readAllStandardError();
    return r;
}

QProcess* ProcessLauncher::start(const QString& program, const QStringList& arguments,
                                 QObject* parent, const QByteArray& input)
{
    auto* p = new QProcess(parent);
    p->setProgram(program);
    p->setArguments(arguments);
    p->start(QIODevice::ReadWrite);
    if (!input.isEmpty()) {
        // Written once the process runs; the channel is closed afterwards.
        QObject::connect(p, &QProcess::started, p, [p, input] {
            p->write(input);
            p->closeWriteChannel();
        });
    }
    return p;
}

bool ProcessLauncher::startDetached(const QString& program, const QStringList& arguments,
                                    qint64* pid)
{
    return QProcess::startDetached(program, arguments, QString(), pid);
}

bool ProcessLauncher::startOnce(QPointer<QProcess>& process, const QString& program, QObject* parent)
{
    if (process && process->state() != QProcess::NotRunning)
        return false;
    // A finished process object is discarded before its pointer is reused.
    if (process)
        process->deleteLater();
    process = instance().start(program, {}, parent);
    return process != nullptr;
}

ProcessLauncher& ProcessLauncher::instance()
{
    static ProcessLauncher real;
    return installed ? *installed : real;
}

void ProcessLauncher::setInstance(ProcessLauncher* launcher)
{
    installed = launcher;
}
