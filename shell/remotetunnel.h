#pragma once
// The remote-support tunnel: a reverse SSH tunnel from the panel to the remote-support
// server that forwards the configured server ports to the panel's ports 1234 and 5900. The
// panel runs ssh itself as a supervised child (no backgrounding), checks it from the
// housekeeping timer, starts it again when it has ended and stops it - by its own process,
// never by a name pattern - when both ports are switched off.
#include <QObject>
#include <QString>
#include <QStringList>

class QProcess;

class RemoteTunnel : public QObject {
    Q_OBJECT
public:
    // Remote-support settings (settings store group "remoteSupport"); none is built in.
    static const char* const kServerKey; // "remoteSupport/server"
    static const char* const kUserKey;   // "remoteSupport/user"

    explicit RemoteTunnel(QObject* parent = nullptr);
    ~RemoteTunnel() override;

    // At the end of loading, after the settings store was read: starts the tunnel when the
    // key file (SystemPaths::TunnelKeyFile) exists, server and user are set and a port is
    // usable. Otherwise the tunnel stays off for this program run. True when started.
    bool startAtEndOfLoading();
    // Housekeeping step 3 (every 5 s): the check, every 12th run while a tunnel is wanted
    // or running, and at every run while PanelState::tunnelPid is negative.
    void housekeepingRun();
    // Ends the tunnel (shut-down, settings written, main window destroyed) without waiting:
    // asked to end, killed when it has not ended after a few seconds. running() is false
    // at once.
    void stop();

    bool active() const { return m_active; }
    bool running() const;
    QStringList tunnelArguments() const { return m_arguments; }

    // 1025..60000
    static bool portUsable(int port);
    // Host names, IPv4/IPv6 addresses, user names: no blank, no leading "-".
    static bool safeToken(const QString& text);

signals:
    void tunnelStarted(qint64 pid);
    void tunnelEnded(int exitCode);

private:
    void check();
    void launch();
    void endNow();
    static QStringList buildArguments(const QString& server, const QString& user,
                                      const QString& keyFile, int clavoraPort, int vncPort);

    QStringList m_arguments;
    QProcess* m_process = nullptr;
    bool m_active = false;
};
