/*
 * Starts outside programs through QProcess: blocking, with a callback, as a process object for the
 * caller, or detached. run() and runAsync() fill the same Result, whose defaults mean failure, so
 * a path that returns early leaves ok() false. startOnce() goes through instance(), so an
 * installed launcher receives its starts too. The installed pointer is the state the launchers
 * share; it is neither owned nor locked here.
 */
#include "processlauncher.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <memory>

namespace {
ProcessLauncher* installed = nullptr;
}

ProcessLauncher::Result ProcessLauncher::run(const QString& program, const QStringList& arguments,
                                             const QByteArray& input, int timeoutMs)
{
    Result r;
    QProcess p;
    p.setProgram(program);
    p.setArguments(arguments);
    p.start(QIODevice::ReadWrite);
    if (!p.waitForStarted(5000)) {
        // exitCode stays -1 and started false, so a caller tells this case from a program that ran
        // and failed.
        r.standardError = p.errorString().toLocal8Bit();
        return r;
    }
    r.started = true;
    if (!input.isEmpty())
        p.write(input);
    // Ends the program's input even when there was none: one that reads to the end of its input
    // would otherwise wait until the time-out.
    p.closeWriteChannel();
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.kill();
        // Waits for the killed process to end so that its exit code and remaining output can be
        // read. r.finished stays false, so ok() is false whatever the exit code.
        p.waitForFinished(2000);
    }
    r.exitCode = p.exitCode();
    r.exitStatus = p.exitStatus();
    r.standardOutput = p.readAllStandardOutput();
    r.standardError = p.readAllStandardError();
    return r;
}

void ProcessLauncher::runAsync(const QString& program, const QStringList& arguments,
                               const QByteArray& input, int timeoutMs, QObject* context,
                               Callback done)
{
    // The process has no parent: it is deleted once it has ended, whatever became of the
    // context, and the context's end only kills it.
    auto* p = new QProcess;
    p->setProgram(program);
    p->setArguments(arguments);
    // Shared by the timer and the finished() handler: a kill at the time-out also ends in
    // finished(), and this flag alone tells the two apart.
    auto timedOut = std::make_shared<bool>(false);
    QPointer<QObject> receiver(context);

    auto deliver = [receiver, done](const Result& r) {
        if (!receiver || !done)
            return;
        // The process's handlers run in the thread that called runAsync(). When the context lives
        // in another one, the call is queued there with its own copies of done and r.
        if (receiver->thread() == QThread::currentThread())
            done(r);
        else
            QMetaObject::invokeMethod(receiver, [done, r] { done(r); }, Qt::QueuedConnection);
    };

    QObject::connect(p, &QProcess::started, p, [p, input] {
        if (!input.isEmpty())
            p->write(input);
        p->closeWriteChannel();
    });
    QObject::connect(p, &QProcess::errorOccurred, p, [p, deliver](QProcess::ProcessError e) {
        // A crash is followed by finished(), which delivers the result; answering here as well
        // would call done twice.
        if (e != QProcess::FailedToStart)
            return;
        Result r;
        r.standardError = p->errorString().toLocal8Bit();
        // Deferred, because this handler runs inside a signal of p itself.
        p->deleteLater();
        deliver(r);
    });
    QObject::connect(p, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), p,
                     [p, deliver, timedOut](int code, QProcess::ExitStatus status) {
                         Result r;
                         r.started = true;
                         r.finished = !*timedOut;
                         r.exitCode = code;
                         r.exitStatus = status;
                         r.standardOutput = p->readAllStandardOutput();
                         r.standardError = p->readAllStandardError();
                         p->deleteLater();
                         deliver(r);
                     });
    if (timeoutMs >= 0) {
        // A child of p, so it goes with the process. A negative timeoutMs sets no limit at all.
        auto* timer = new QTimer(p);
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, p, [p, timedOut] {
            if (p->state() == QProcess::NotRunning)
                return;
            *timedOut = true;
            p->kill();
        });
        timer->start(timeoutMs);
    }
    if (context)
        QObject::connect(context, &QObject::destroyed, p, [p] {
            if (p->state() != QProcess::NotRunning)
                p->kill();
        });
    // Started last, so that the handlers above are connected before any signal can come.
    p->start(QIODevice::ReadWrite);
}

QProcess* ProcessLauncher::start(const QString& program, const QStringList& arguments,
                                 QObject* parent, const QByteArray& input)
{
    auto* p = new QProcess(parent);
    p->setProgram(program);
    p->setArguments(arguments);
    p->start(QIODevice::ReadWrite);
    // Without input the write channel stays open, unlike in run(), and the caller may still write
    // to it.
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
    // A process that is still starting counts as running. The QPointer is null once the parent has
    // deleted the process, which allows a new start.
    if (process && process->state() != QProcess::NotRunning)
        return false;
    if (process)
        process->deleteLater();
    process = instance().start(program, {}, parent);
    // start() does not wait, so a program that cannot be started shows only later, through the
    // signals of the process.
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
