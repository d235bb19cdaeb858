/*
 * Keeps one QProcess pointer per program name. Ending takes two forms: the destructor waits for
 * each program in turn, while endAll() returns at once and leaves the rest to signals and timers.
 */
#include "operatorprograms.h"

#include "processlauncher.h"

#include <QDebug>
#include <QTimer>

OperatorPrograms::OperatorPrograms(QObject* parent)
    : QObject(parent)
{
}

OperatorPrograms::~OperatorPrograms()
{
    // The panel ends: what still runs is ended with it.
    for (const QPointer<QProcess>& p : qAsConst(m_programs)) {
        if (!p || p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(kEndWaitMs))
            p->kill();
    }
}

bool OperatorPrograms::start(const QString& program)
{
    QPointer<QProcess>& process = m_programs[program];
    return ProcessLauncher::startOnce(process, program, this);
}

QProcess* OperatorPrograms::process(const QString& program) const
{
    return m_programs.value(program).data();
}

void OperatorPrograms::endAll()
{
    const QHash<QString, QPointer<QProcess>> programs = m_programs;
    // Emptied before the programs have ended, so a start() in the meantime gets a fresh entry
    // instead of the dying process.
    m_programs.clear();
    for (auto it = programs.cbegin(); it != programs.cend(); ++it) {
        QProcess* p = it.value().data();
        if (!p)
            continue;
        if (p->state() == QProcess::NotRunning) {
            p->deleteLater();
            continue;
        }
        qDebug().noquote() << QStringLiteral("ending %1 (pid %2)").arg(it.key()).arg(p->processId());
        connect(p, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), p, &QObject::deleteLater);
        // With p as context the timer is dropped if the process is deleted first, so the lambda
        // never uses a dangling pointer.
        QTimer::singleShot(kEndWaitMs, p, [p] {
            if (p->state() != QProcess::NotRunning)
                p->kill();
        });
        p->terminate();
    }
}
