/*
 * Stands in for the process launcher in tests: the constructor installs it, and run(), start() and
 * startDetached() write down the call before anything else. run() and start() then look the
 * program up by name, first among the substitutes, then among the canned results, and fall back to
 * a default. callsOf() reads the record back in the order of the calls.
 */
#include "recordingprocesslauncher.h"

#include <QTimer>

RecordingProcessLauncher::RecordingProcessLauncher()
{
    ProcessLauncher::setInstance(this);
}

RecordingProcessLauncher::~RecordingProcessLauncher()
{
    ProcessLauncher::setInstance(nullptr);
}

ProcessLauncher::Result RecordingProcessLauncher::run(const QString& program,
                                                      const QStringList& arguments,
                                                      const QByteArray& input, int timeoutMs)
{
    m_calls.append({Mode::Run, program, arguments, input});
    // The qualified call goes past this override, so the call is neither recorded twice nor sent
    // round in a circle. The record keeps the name asked for, not the substitute's.
    if (m_substitutes.contains(program))
        return ProcessLauncher::run(m_substitutes.value(program), arguments, input, timeoutMs);
    if (m_results.contains(program))
        return m_results.value(program);
    Result r;
    r.started = true;
    r.finished = true;
    r.exitCode = 0;
    r.exitStatus = QProcess::NormalExit;
    return r;
}

QProcess* RecordingProcessLauncher::start(const QString& program, const QStringList& arguments,
                                          QObject* parent, const QByteArray& input)
{
    m_calls.append({Mode::Start, program, arguments, input});
    if (m_substitutes.contains(program))
        return ProcessLauncher::start(m_substitutes.value(program), arguments, parent, input);
    // A process object that never runs.
    auto* p = new QProcess(parent);
    p->setProgram(program);
    p->setArguments(arguments);
    if (m_results.contains(program)) {
        const Result r = m_results.value(program);
        // The zero timer fires from the event loop, after the caller has received the object and
        // connected to it. With p as context nothing fires once p is deleted, and r is a copy, so
        // a later setResult() does not change it.
        QTimer::singleShot(0, p, [p, r] {
            if (!r.started)
                emit p->errorOccurred(QProcess::FailedToStart);
            else if (r.finished)
                emit p->finished(r.exitCode, r.exitStatus);
        });
    }
    return p;
}

bool RecordingProcessLauncher::startDetached(const QString& program, const QStringList& arguments,
                                             qint64* pid)
{
    m_calls.append({Mode::Detached, program, arguments, QByteArray()});
    // No process exists, so the id is 0. Substitutes and canned results are not looked up for
    // detached starts.
    if (pid)
        *pid = 0;
    return true;
}

void RecordingProcessLauncher::setResult(const QString& program, const Result& result)
{
    m_results.insert(program, result);
}

void RecordingProcessLauncher::setSubstitute(const QString& program, const QString& substitute)
{
    m_substitutes.insert(program, substitute);
}

QList<RecordingProcessLauncher::Call> RecordingProcessLauncher::callsOf(const QString& program) const
{
    QList<Call> out;
    for (const Call& c : m_calls)
        if (c.program == program)
            out.append(c);
    return out;
}
