/*
 * Stands in for the launcher: each entry point first records the call, then either runs a
 * substitute through the base class or answers with a canned result. Answers of runAsync() pass
 * through answer(), at once or after waiting in m_pending. Substitutes are checked before holds
 * and canned results, so a substituted program is neither held nor given a canned answer.
 * startDetached() only records and reports success.
 */
#include "recordingprocesslauncher.h"

#include <QTimer>

RecordingProcessLauncher::RecordingProcessLauncher()
{
    ProcessLauncher::setInstance(this);
}

RecordingProcessLauncher::~RecordingProcessLauncher()
{
    // Puts back the real launcher, not the one installed before, so nested recorders do not
    // restore each other.
    ProcessLauncher::setInstance(nullptr);
}

namespace {
// Sets each of these fields because the defaults of Result describe a program that never started.
ProcessLauncher::Result succeeded()
{
    ProcessLauncher::Result r;
    r.started = true;
    r.finished = true;
    r.exitCode = 0;
    r.exitStatus = QProcess::NormalExit;
    return r;
}
} // namespace

ProcessLauncher::Result RecordingProcessLauncher::failure(int exitCode, const QByteArray& standardError)
{
    Result r = succeeded();
    r.exitCode = exitCode;
    r.standardError = standardError;
    return r;
}

ProcessLauncher::Result RecordingProcessLauncher::run(const QString& program,
                                                      const QStringList& arguments,
                                                      const QByteArray& input, int timeoutMs)
{
    // Recorded under the name the panel asked for, so callsOf() finds the call even when a
    // substitute runs.
    m_calls.append({Mode::Run, program, arguments, input});
    if (m_substitutes.contains(program))
        return ProcessLauncher::run(m_substitutes.value(program), arguments, input, timeoutMs);
    return m_results.value(program, succeeded());
}

void RecordingProcessLauncher::runAsync(const QString& program, const QStringList& arguments,
                                        const QByteArray& input, int timeoutMs, QObject* context,
                                        Callback done)
{
    m_calls.append({Mode::Async, program, arguments, input});
    if (m_substitutes.contains(program)) {
        ProcessLauncher::runAsync(m_substitutes.value(program), arguments, input, timeoutMs, context,
                                  std::move(done));
        return;
    }
    const Pending pending {program, context, std::move(done)};
    // Decided when the call is made: a later hold() does not stop an answer already queued.
    if (m_held.contains(program))
        m_pending.append(pending);
    else
        answer(pending);
}

void RecordingProcessLauncher::answer(const Pending& pending)
{
    // The context may have gone while the call was held; as in the real launcher, done is then not
    // called.
    if (!pending.context || !pending.done)
        return;
    // Looked up when answering, so a setResult() made while the call is held still decides its
    // outcome.
    const Result r = m_results.value(pending.program, succeeded());
    const Callback done = pending.done;
    // The context is the receiver, so its end cancels the answer. Even with no delay, done runs
    // only after control has returned to the event loop, never inside runAsync() or release().
    QTimer::singleShot(0, pending.context.data(), [done, r] { done(r); });
}

void RecordingProcessLauncher::hold(const QString& program)
{
    m_held.insert(program);
}

bool RecordingProcessLauncher::release(const QString& program)
{
    for (int i = 0; i < m_pending.size(); ++i) {
        if (m_pending.at(i).program == program) {
            // Taken out of the list before it is answered, so it cannot be answered twice. The
            // program stays held: its next runAsync() waits again.
            answer(m_pending.takeAt(i));
            return true;
        }
    }
    return false;
}

void RecordingProcessLauncher::releaseAll()
{
    // Lifted first, so that calls made by the released callbacks are answered without waiting.
    m_held.clear();
    const QList<Pending> pending = m_pending;
    m_pending.clear();
    for (const Pending& p : pending)
        answer(p);
}

int RecordingProcessLauncher::heldCount(const QString& program) const
{
    int n = 0;
    for (const Pending& p : m_pending)
        n += p.program == program ? 1 : 0;
    return n;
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
        // The delay lets the caller connect its signals first, and p as receiver drops the answer
        // if p is deleted. Only signals are sent: state() stays NotRunning, so two startOnce()
        // calls record two starts.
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
    // No process exists, so the caller gets 0 instead of an unset value.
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
