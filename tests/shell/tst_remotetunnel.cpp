// The remote-support tunnel: ssh as a supervised child, with the recording launcher (and a
// stand-in program of the test where a running process is needed).
#include "recordingprocesslauncher.h"
#include "remotetunnel.h"
#include "servicevalues.h"
#include "shellfixture.h"
#include "systempaths.h"

#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <csignal>

class TestRemoteTunnel : public QObject {
    Q_OBJECT

    ShellTest::IsolatedSettings m_settings;
    QTemporaryDir* m_dir = nullptr;
    RecordingProcessLauncher* m_launcher = nullptr;

    QString keyFile() const { return m_dir->filePath("id_ecdsa"); }
    void configure(const QString& server, const QString& user, bool withKey = true)
    {
        QSettings s("Solvane Soft", "presscon");
        s.setValue(RemoteTunnel::kServerKey, server);
        s.setValue(RemoteTunnel::kUserKey, user);
        SystemPaths::set(SystemPaths::TunnelKeyFile, keyFile());
        if (withKey) {
            QFile key(keyFile());
            QVERIFY(key.open(QIODevice::WriteOnly));
            key.write("-----BEGIN OPENSSH PRIVATE KEY-----\n(test)\n");
        }
    }
    QString sleeper()
    {
        const QString path = m_dir->filePath("fake-ssh");
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write("#!/bin/sh\nexec sleep 60\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }

private slots:
    void initTestCase() { QVERIFY(m_settings.isValid()); }
    void init()
    {
        m_dir = new QTemporaryDir;
        m_launcher = new RecordingProcessLauncher;
        PanelState::tunnelPid = -1;
        PanelState::tunnelCheckCounter = 0;
        PanelState::vncTunnelPort = 0;
        PanelState::clavoraTunnelPort = 0;
    }
    void cleanup()
    {
        delete m_launcher;
        delete m_dir;
    }

    void argumentsOfTheTunnel_data()
    {
        QTest::addColumn<int>("clavora");
        QTest::addColumn<int>("vnc");
        QTest::addColumn<QStringList>("forwards");
        // The remote side binds the server's loopback, never its outside address.
        QTest::newRow("both") << 20007 << 30000
                              << QStringList {"-R", "127.0.0.1:20007:127.0.0.1:1234", "-R",
                                              "127.0.0.1:30000:127.0.0.1:5900"};
        QTest::newRow("cloud port 1025") << 1025 << 0 << QStringList {"-R", "127.0.0.1:1025:127.0.0.1:1234"};
        QTest::newRow("vnc port 60000") << 1024 << 60000 << QStringList {"-R", "127.0.0.1:60000:127.0.0.1:5900"};
    }
    void argumentsOfTheTunnel()
    {
        QFETCH(int, clavora);
        QFETCH(int, vnc);
        QFETCH(QStringList, forwards);
        configure("support.example.net", "zp4000");
        PanelState::clavoraTunnelPort = clavora;
        PanelState::vncTunnelPort = vnc;
        RemoteTunnel tunnel;
        QVERIFY(tunnel.startAtEndOfLoading());
        const auto ssh = m_launcher->callsOf("ssh");
        QCOMPARE(ssh.size(), 1);
        QCOMPARE(ssh.at(0).mode, RecordingProcessLauncher::Mode::Start);
        QStringList expected {"-N", "-o", "ExitOnForwardFailure=yes", "-o", "BatchMode=yes", "-o",
                              "ServerAliveInterval=30", "-o", "ServerAliveCountMax=3", "-i", keyFile()};
        expected << forwards << "--" << "zp4000@support.example.net";
        QCOMPARE(ssh.at(0).arguments, expected);
        QVERIFY(!ssh.at(0).arguments.contains("-f"));
    }

    void noTunnelWithoutPortsKeyOrServer_data()
    {
        QTest::addColumn<int>("clavora");
        QTest::addColumn<int>("vnc");
        QTest::addColumn<bool>("key");
        QTest::addColumn<QString>("server");
        QTest::addColumn<QString>("user");
        QTest::newRow("both ports 0") << 0 << 0 << true << "support.example.net" << "zp4000";
        QTest::newRow("port 1024") << 1024 << 0 << true << "support.example.net" << "zp4000";
        QTest::newRow("port 60001") << 0 << 60001 << true << "support.example.net" << "zp4000";
        QTest::newRow("no key file") << 20000 << 0 << false << "support.example.net" << "zp4000";
        QTest::newRow("no server") << 20000 << 0 << true << "" << "zp4000";
        QTest::newRow("server as option") << 20000 << 0 << true << "-oProxyCommand=sh" << "zp4000";
        QTest::newRow("user with blank") << 20000 << 0 << true << "support.example.net" << "zp 4000";
    }
    void noTunnelWithoutPortsKeyOrServer()
    {
        QFETCH(int, clavora);
        QFETCH(int, vnc);
        QFETCH(bool, key);
        QFETCH(QString, server);
        QFETCH(QString, user);
        configure(server, user, key);
        PanelState::clavoraTunnelPort = clavora;
        PanelState::vncTunnelPort = vnc;
        RemoteTunnel tunnel;
        QVERIFY(!tunnel.startAtEndOfLoading());
        for (int run = 0; run < 30; ++run)
            tunnel.housekeepingRun();
        QCOMPARE(m_launcher->calls().size(), 0);
        QVERIFY(!tunnel.active());
    }

    void endedTunnelIsStartedAgain()
    {
        // The recording launcher's processes never run: each check finds no tunnel.
        configure("support.example.net", "zp4000");
        PanelState::clavoraTunnelPort = 20007;
        RemoteTunnel tunnel;
        QVERIFY(tunnel.startAtEndOfLoading());
        QCOMPARE(PanelState::tunnelPid, -1);
        tunnel.housekeepingRun(); // tunnelPid < 0: checked at once
        QCOMPARE(m_launcher->callsOf("ssh").size(), 2);
        QCOMPARE(PanelState::tunnelPid, 0);
        for (int run = 0; run < 11; ++run)
            tunnel.housekeepingRun();
        QCOMPARE(m_launcher->callsOf("ssh").size(), 2);
        tunnel.housekeepingRun(); // the 12th run: a minute later
        QCOMPARE(m_launcher->callsOf("ssh").size(), 3);
        QCOMPARE(m_launcher->callsOf("ssh").at(2).arguments, m_launcher->callsOf("ssh").at(0).arguments);
        // No process is ever looked up or ended by name.
        QCOMPARE(m_launcher->callsOf("pgrep").size() + m_launcher->callsOf("pkill").size(), 0);
    }

    void tunnelIsStoppedByItsOwnProcess()
    {
        configure("support.example.net", "zp4000");
        m_launcher->setSubstitute("ssh", sleeper());
        PanelState::vncTunnelPort = 30000;
        RemoteTunnel tunnel;
        QSignalSpy started(&tunnel, &RemoteTunnel::tunnelStarted);
        QSignalSpy ended(&tunnel, &RemoteTunnel::tunnelEnded);
        QVERIFY(tunnel.startAtEndOfLoading());
        QTRY_VERIFY(tunnel.running() && PanelState::tunnelPid > 0);
        const int pid = PanelState::tunnelPid;
        QCOMPARE(qint64(pid), started.at(0).at(0).toLongLong());
        QCOMPARE(::kill(pid, 0), 0);
        // A running tunnel is left alone by the check.
        for (int run = 0; run < 12; ++run)
            tunnel.housekeepingRun();
        QCOMPARE(PanelState::tunnelPid, pid);
        QCOMPARE(m_launcher->callsOf("ssh").size(), 1);
        // Both ports switched off on the production page: the next check ends it.
        PanelState::vncTunnelPort = 0;
        for (int run = 0; run < 12; ++run)
            tunnel.housekeepingRun();
        QVERIFY(!tunnel.running());
        QCOMPARE(PanelState::tunnelPid, 0);
        QTRY_COMPARE(ended.count(), 1);
        QVERIFY(::kill(pid, 0) != 0);
        QCOMPARE(m_launcher->calls().size(), 1); // the start; nothing ended by pattern
        // Switched off, it is not started again.
        for (int run = 0; run < 24; ++run)
            tunnel.housekeepingRun();
        QCOMPARE(m_launcher->callsOf("ssh").size(), 1);
    }

    void stopEndsTheRunningTunnel()
    {
        configure("support.example.net", "zp4000");
        m_launcher->setSubstitute("ssh", sleeper());
        PanelState::clavoraTunnelPort = 20000;
        RemoteTunnel tunnel;
        QVERIFY(tunnel.startAtEndOfLoading());
        QTRY_VERIFY(PanelState::tunnelPid > 0);
        const int pid = PanelState::tunnelPid;
        QSignalSpy ended(&tunnel, &RemoteTunnel::tunnelEnded);
        tunnel.stop();
        QVERIFY(!tunnel.running());
        QCOMPARE(PanelState::tunnelPid, 0);
        // Asked to end, not waited for: it ends while the event loop runs.
        QTRY_COMPARE(ended.count(), 1);
        QTRY_VERIFY(::kill(pid, 0) != 0);
    }

    // A tunnel that does not end when asked is killed, still without waiting for it.
    void stubbornTunnelIsKilled()
    {
        configure("support.example.net", "zp4000");
        const QString path = m_dir->filePath("stubborn-ssh");
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\ntrap '' TERM\nwhile :; do sleep 1; done\n");
            f.close();
            f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        m_launcher->setSubstitute("ssh", path);
        PanelState::clavoraTunnelPort = 20000;
        RemoteTunnel tunnel;
        QVERIFY(tunnel.startAtEndOfLoading());
        QTRY_VERIFY(PanelState::tunnelPid > 0);
        const int pid = PanelState::tunnelPid;
        QSignalSpy ended(&tunnel, &RemoteTunnel::tunnelEnded);
        tunnel.stop();
        QVERIFY(!tunnel.running());
        bool served = false;
        QTimer::singleShot(0, &tunnel, [&] { served = true; });
        QTRY_VERIFY(served);
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, 15000);
        QTRY_VERIFY(::kill(pid, 0) != 0);
    }
};

QTEST_GUILESS_MAIN(TestRemoteTunnel)
#include "tst_remotetunnel.moc"
