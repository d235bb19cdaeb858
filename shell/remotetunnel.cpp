/*
 * Keeps one ssh child with reverse port forwards running for remote support. startAtEndOfLoading()
 * builds the arguments and sets m_active, without which housekeepingRun() does nothing but count;
 * after that housekeepingRun() calls check(), which launches or stops the child as the two ports
 * in PanelState ask. PanelState::tunnelPid is the shared sign of a running child, kept up by
 * launch(), check(), stop() and the process handlers. stop() lets go of m_process first, so the
 * handlers tell an old child from the present one by comparing with it.
 */
#include "remotetunnel.h"

#include "panelstate.h"
#include "processlauncher.h"
#include "servicevalues.h"
#include "systempaths.h"

#include <QDebug>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QSettings>
#include <QTimer>

const char* const RemoteTunnel::kServerKey = "remoteSupport/server";
const char* const RemoteTunnel::kUserKey = "remoteSupport/user";

namespace {

const int kStopWaitMs = 3000;

// Levels 99 and 100 get the child's output in the log, 98 does not.
bool serviceLevel()
{
    return PanelState::currentAccessLevel > 98;
}

bool checkPortWanted(int port)
{
    return port >= 1025 && port <= 59999;
}

bool switchedOff(int port)
{
    return port < 1024 || port > 60000;
}

} // namespace

RemoteTunnel::RemoteTunnel(QObject* parent) : QObject(parent) {}

RemoteTunnel::~RemoteTunnel()
{
    endNow();
}

bool RemoteTunnel::portUsable(int port)
{
    return port >= 1025 && port <= 60000;
}

bool RemoteTunnel::safeToken(const QString& text)
{
    // The first character cannot be "-", so ssh does not take the text for an option. "@" is not
    // accepted at all, so the one that buildArguments() puts between user and server is the sole
    // separator. An empty text fails, because the first character is required.
    static const QRegularExpression form(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9._:-]*$"));
    return form.match(text).hasMatch();
}

QStringList RemoteTunnel::buildArguments(const QString& server, const QString& user,
                                         const QString& keyFile, int clavoraPort, int vncPort)
{
    // In the foreground, so that the panel supervises it; a forward that cannot be set up
    // or a question (password, unknown host) ends it instead of leaving it half open.
    QStringList a {QStringLiteral("-N"),
                   QStringLiteral("-o"), QStringLiteral("ExitOnForwardFailure=yes"),
                   QStringLiteral("-o"), QStringLiteral("BatchMode=yes"),
                   QStringLiteral("-o"), QStringLiteral("ServerAliveInterval=30"),
                   QStringLiteral("-o"), QStringLiteral("ServerAliveCountMax=3"),
                   QStringLiteral("-i"), keyFile};
    // The forwarded ports listen on the server's loopback only: the panel's VNC and
    // remote access are reached through the server, never published on its network.
    if (portUsable(clavoraPort))
        a << QStringLiteral("-R")
          << QStringLiteral("127.0.0.1:") + QString::number(clavoraPort) + QStringLiteral(":127.0.0.1:1234");
    if (portUsable(vncPort))
        a << QStringLiteral("-R")
          << QStringLiteral("127.0.0.1:") + QString::number(vncPort) + QStringLiteral(":127.0.0.1:5900");
    // "--" ends the options; what follows is read as the destination.
    a << QStringLiteral("--") << user + QLatin1Char('@') + server;
    return a;
}

bool RemoteTunnel::startAtEndOfLoading()
{
    const QString keyFile = SystemPaths::get(SystemPaths::TunnelKeyFile);
    const int clavora = PanelState::clavoraTunnelPort;
    const int vnc = PanelState::vncTunnelPort;
    if (!QFileInfo::exists(keyFile) || !(portUsable(clavora) || portUsable(vnc)))
        return false;
    QSettings settings(QStringLiteral("Solvane Soft"), QStringLiteral("presscon"));
    const QString server = settings.value(QLatin1String(kServerKey)).toString().trimmed();
    const QString user = settings.value(QLatin1String(kUserKey)).toString().trimmed();
    if (!safeToken(server) || !safeToken(user)) {
        qDebug() << "remote support: server or user not set, or not usable; no tunnel";
        return false;
    }
    // Built once here; launch() uses the same list again for each restart.
    m_arguments = buildArguments(server, user, keyFile, clavora, vnc);
    m_active = true;
    launch();
    return true;
}

bool RemoteTunnel::running() const
{
    // A process that is still starting counts as running, which keeps launch() and check() from
    // making a second child meanwhile.
    return m_process && m_process->state() != QProcess::NotRunning;
}

void RemoteTunnel::launch()
{
    if (running())
        return;
    // An ended process object is left to the event loop, so that it is not destroyed under one of
    // its own signals.
    if (m_process)
        m_process->deleteLater();
    QProcess* p = ProcessLauncher::instance().start(QStringLiteral("ssh"), m_arguments, this);
    m_process = p;
    if (!p)
        return;
    p->setObjectName(QStringLiteral("pTunnel"));
    // A late signal of a process that was stopped or replaced must not overwrite the id of the
    // present one.
    connect(p, &QProcess::started, this, [this, p] {
        if (p != m_process)
            return;
        PanelState::tunnelPid = int(p->processId());
        emit tunnelStarted(p->processId());
    });
    // Read even when nothing is logged: otherwise the output would pile up in the process object
    // for as long as the tunnel runs.
    connect(p, &QProcess::readyReadStandardError, this, [p] {
        const QByteArray text = p->readAllStandardError();
        if (serviceLevel())
            qDebug() << p->objectName() << " error=" << text << " tunnel_pid=" << PanelState::tunnelPid;
    });
    connect(p, &QProcess::readyReadStandardOutput, this, [p] {
        const QByteArray text = p->readAllStandardOutput();
        if (serviceLevel())
            qDebug() << p->objectName() << " outp=" << text;
    });
    connect(p, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), this,
            [this, p](int code, QProcess::ExitStatus status) {
                if (serviceLevel())
                    qDebug() << p->objectName() << " exit code=" << code << " exitStatus=" << status
                             << " tunnel_pid=" << PanelState::tunnelPid;
                // The present child clears the id. One that stop() let go no longer equals
                // m_process but carries "stopped", so its end is still reported; its id was
                // cleared by stop(). A child that was merely replaced ends without a signal from
                // here.
                if (p == m_process)
                    PanelState::tunnelPid = 0;
                else if (!p->property("stopped").toBool())
                    return;
                emit tunnelEnded(code);
            });
    // The process may already be running before "started" was connected above; the id is then
    // taken here.
    if (p->state() == QProcess::Running)
        PanelState::tunnelPid = int(p->processId());
}

void RemoteTunnel::housekeepingRun()
{
    ++PanelState::tunnelCheckCounter;
    if (!m_active)
        return;
    // The twelfth run at 5 s each makes one check a minute. The test for tunnelPid > 0 matters
    // when both ports were set to 0 while the child runs: no port is wanted then, and without it
    // check() would not be reached to stop the child.
    if ((PanelState::tunnelCheckCounter > 11 || PanelState::tunnelPid < 0)
        && (checkPortWanted(PanelState::vncTunnelPort) || checkPortWanted(PanelState::clavoraTunnelPort)
            || PanelState::tunnelPid > 0)) {
        PanelState::tunnelCheckCounter = 0;
        PanelState::tunnelPid = 0;
        check();
    }
}

void RemoteTunnel::check()
{
    // A child still starting has id 0 here; running() in the condition below then holds back a
    // second launch.
    const bool isRunning = m_process && m_process->state() == QProcess::Running;
    PanelState::tunnelPid = isRunning ? int(m_process->processId()) : 0;
    const int clavora = PanelState::clavoraTunnelPort;
    const int vnc = PanelState::vncTunnelPort;
    if (PanelState::tunnelPid <= 0 && (portUsable(clavora) || portUsable(vnc)) && !running()) {
        qDebug() << "tunnel not running - Let's START it!";
        launch();
    } else if (PanelState::tunnelPid > 0 && switchedOff(clavora) && switchedOff(vnc)) {
        qDebug() << "tunnel has been disabled - Let's STOP it!";
        stop();
    }
}

void RemoteTunnel::stop()
{
    if (!m_process)
        return;
    QProcess* p = m_process;
    // Cleared before the child has ended, so running() is false at once and the handlers in
    // launch() treat the child as an old one. m_active stays set.
    m_process = nullptr;
    p->setProperty("stopped", true);
    PanelState::tunnelPid = 0;
    if (p->state() == QProcess::NotRunning) {
        p->deleteLater();
        return;
    }
    // Only the panel's own child, by its process id; killed when it has not ended in time.
    // Nobody waits for it: the process object goes once the child has ended.
    connect(p, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished), p, &QObject::deleteLater);
    // With p as context the kill is dropped when the process object has gone before the time is
    // up.
    QTimer::singleShot(kStopWaitMs, p, [p] {
        if (p->state() != QProcess::NotRunning)
            p->kill();
    });
    p->terminate();
}

void RemoteTunnel::endNow()
{
    // The object goes: its children are ended within a limit, still by their own ids.
    stop();
    // stop() has let go of m_process, but the process was started with this object as parent and
    // is found here, as are earlier ones still ending. Waiting is needed in this place: the kill
    // timer of stop() dies with the process object. A child that ignores the request costs up to
    // two waits of 3 s.
    for (QProcess* p : findChildren<QProcess*>()) {
        if (p->state() == QProcess::NotRunning)
            continue;
        p->terminate();
        if (!p->waitForFinished(kStopWaitMs)) {
            p->kill();
            p->waitForFinished(kStopWaitMs);
        }
    }
}
