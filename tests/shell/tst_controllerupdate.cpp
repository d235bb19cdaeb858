// The controller update through the whole main window: the archive goes out with the real
// filepush tool to a receiver on loopback while the panel runs on, and the reboot marker
// follows only a complete send.
#include "mainwindowfixture.h"

#include "receiverport.h"
#include "updatearchives.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

using PressconTest::PageHarness;

namespace {

// The controller's file receiver on address:3000. Holding, it takes each connection and
// reads nothing until the test opens the gate (or a long safety limit passes, so that a
// caller that blocks cannot hang the test); then it reads the file to its end. Resetting,
// it takes a few bytes and resets the connection.
class GatedSink {
public:
    enum class Mode { Hold, Reset };
    struct File {
        QByteArray name;
        QByteArray data;
    };

    ~GatedSink() { stop(); }
    bool listen(const char* address, Mode mode)
    {
        m_mode = mode;
        m_fd = listenOnReceiverPort(address);
        if (m_fd < 0)
            return false;
        m_thread = std::thread([this] { serve(); });
        return true;
    }
    void open() { m_open = true; }
    bool opened() const { return m_open; }
    bool openedBySafetyLimit() const { return m_safetyOpened; }
    int accepted() const { return m_accepted; }
    QList<File> files()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_files;
    }
    void stop()
    {
        m_stop = true;
        m_open = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

private:
    void serve()
    {
        while (!m_stop) {
            pollfd p {m_fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int c = accept(m_fd, nullptr, nullptr);
            if (c < 0)
                continue;
            ++m_accepted;
            if (m_mode == Mode::Reset) {
                char some[16];
                if (read(c, some, sizeof some) < 0)
                    some[0] = 0;
                linger hard {1, 0};
                setsockopt(c, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
                close(c);
                continue;
            }
            const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (!m_open && std::chrono::steady_clock::now() < limit)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            if (!m_open) {
                m_safetyOpened = true;
                m_open = true;
            }
            QByteArray all;
            char buffer[65536];
            ssize_t n;
            while ((n = read(c, buffer, sizeof buffer)) > 0)
                all.append(buffer, int(n));
            close(c);
            const int zero = all.indexOf('\0');
            std::lock_guard<std::mutex> lock(m_mutex);
            m_files.append({all.left(zero), zero < 0 ? QByteArray() : all.mid(zero + 1)});
        }
    }

    Mode m_mode = Mode::Hold;
    int m_fd = -1;
    std::atomic<bool> m_stop {false};
    std::atomic<bool> m_open {false};
    std::atomic<bool> m_safetyOpened {false};
    std::atomic<int> m_accepted {0};
    std::thread m_thread;
    std::mutex m_mutex;
    QList<File> m_files;
};

QByteArray archiveBytes()
{
    // Far more than the socket buffers hold: the send lasts while the receiver holds it.
    QByteArray bytes(32 * 1024 * 1024, Qt::Uninitialized);
    quint32 state = 0x9E3779B9u;
    for (int i = 0; i < bytes.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        bytes[i] = char(state >> 24);
    }
    return bytes;
}

} // namespace

class TestControllerUpdate : public QObject {
    Q_OBJECT

    ShellTest::MainWindowFixture f;
    formGeneral* w = nullptr;
    QTemporaryDir m_tools;

    static QString filepush()
    {
        return QCoreApplication::applicationDirPath() + "/tools/filepush/filepush";
    }
    // Stands in for "./filepush" of the working folder: the real tool, sent to the test's
    // receiver instead of the controller's address.
    QString pushTo(const char* address)
    {
        const QString path = m_tools.filePath(QStringLiteral("push-%1").arg(QLatin1String(address)));
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly))
            return QString();
        f.write("#!/bin/sh\nexec '" + filepush().toLocal8Bit() + "' " + address + " \"$2\"\n");
        f.close();
        f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    static void writeArchive(const QByteArray& bytes)
    {
        QFile archive(QStringLiteral("zephra.tar.gz"));
        QVERIFY(archive.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(archive.write(bytes), qint64(bytes.size()));
    }
    QWidget* notice() const { return w->findChild<QWidget*>(QStringLiteral("controllerSendNotice")); }
    QStringList boxTexts() const
    {
        QStringList t;
        for (const auto& b : f.boxes->boxes)
            t << b.text;
        return t;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_tools.isValid());
        QVERIFY2(QFile::exists(filepush()), qPrintable(filepush()));
        QVERIFY2(f.setUp(), qPrintable(f.error));
        w = f.w;
    }
    void cleanupTestCase() { f.tearDown(); }
    void init()
    {
        f.boxes->clear();
        f.launcher->clear();
        QFile::remove(QStringLiteral("zephra.tar.gz"));
    }

    // The housekeeping run only starts the send: the refresh cycle goes on, a notice says
    // what is being sent, and the marker goes out after the whole archive.
    void panelRunsOnWhileTheArchiveIsSent()
    {
        GatedSink sink;
        QVERIFY2(sink.listen("127.0.0.86", GatedSink::Mode::Hold), "127.0.0.86:3000 is busy");
        f.launcher->setSubstitute(QStringLiteral("./filepush"), pushTo("127.0.0.86"));
        const QByteArray archive = archiveBytes();
        writeArchive(archive);
        // The empty marker main() leaves in the working folder.
        QFile marker(QStringLiteral("reboot_plc"));
        QVERIFY(marker.open(QIODevice::WriteOnly | QIODevice::Truncate));
        marker.close();

        f.cycle();
        w->timer1min();
        // Back from the run while the receiver still holds the archive.
        QVERIFY2(!sink.opened(), "the housekeeping run waited for the send");
        QVERIFY(w->updates->sendInProgress());
        QVERIFY(PageHarness::waitUntil([&] { return sink.accepted() == 1; }, 10000));
        const auto pushes = f.launcher->callsOf(QStringLiteral("./filepush"));
        QCOMPARE(pushes.size(), 1);
        QCOMPARE(pushes.at(0).mode, RecordingProcessLauncher::Mode::Start);
        QCOMPARE(pushes.at(0).arguments, (QStringList {PanelState::plcHost, "zephra.tar.gz"}));

        // The refresh cycle runs on its own timer meanwhile.
        QSignalSpy ticks(w->refreshTimer, &QTimer::timeout);
        w->refreshTimer->start();
        QTRY_VERIFY_WITH_TIMEOUT(ticks.count() >= 3, 10000);
        w->refreshTimer->stop();
        QVERIFY(notice() && notice()->isVisible());
        QVERIFY(notice()->findChild<QLabel*>()->text().contains("zephra.tar.gz"));
        PageHarness::saveScreen(w, "formGeneral_controllerUpdateSending");
        QVERIFY(!sink.opened());
        QCOMPARE(f.launcher->callsOf(QStringLiteral("./filepush")).size(), 1);
        QVERIFY(!w->updates->controllerUpdatePending());

        sink.open();
        QVERIFY(f.tickUntil([&] { return w->updates->controllerUpdatePending(); }, 30000));
        QVERIFY(!sink.openedBySafetyLimit());
        QTRY_COMPARE(sink.files().size(), 2);
        QCOMPARE(sink.files().at(0).name, QByteArray("zephra.tar.gz"));
        QVERIFY(sink.files().at(0).data == archive);
        QCOMPARE(sink.files().at(1).name, QByteArray("reboot_plc"));
        QCOMPARE(f.launcher->callsOf(QStringLiteral("./filepush")).at(1).arguments,
                 (QStringList {PanelState::plcHost, "reboot_plc"}));
        QVERIFY(!notice()->isVisible());
        QCOMPARE(boxTexts(), QStringList {"ZP4000-PLC WILL REBOOT SHORTLY PLEASE WAIT......!"});
        QVERIFY(f.exitCodes.isEmpty());
        w->updates->clearControllerUpdatePending();
    }

    // A send the receiver breaks off is reported; the marker is not sent.
    void failedSendSendsNoMarker()
    {
        GatedSink sink;
        QVERIFY2(sink.listen("127.0.0.87", GatedSink::Mode::Reset), "127.0.0.87:3000 is busy");
        f.launcher->setSubstitute(QStringLiteral("./filepush"), pushTo("127.0.0.87"));
        writeArchive(archiveBytes().left(4 * 1024 * 1024));
        QSignalSpy failed(w->updates, &UpdateArchives::controllerUpdateFailed);

        f.cycle();
        w->timer1min();
        QVERIFY(f.tickUntil([&] { return failed.count() == 1; }, 30000));
        QVERIFY(!w->updates->sendInProgress());
        QVERIFY(!w->updates->controllerUpdatePending());
        QCOMPARE(f.launcher->callsOf(QStringLiteral("./filepush")).size(), 1);
        QCOMPARE(sink.accepted(), 1);
        QVERIFY(!notice()->isVisible());
        QCOMPARE(f.boxes->boxes.size(), 1);
        QVERIFY(f.boxes->boxes.at(0).text.startsWith("Controller update not sent!"));

        // Later runs wait before the same archive is tried again; still no marker.
        for (int run = 0; run < 3; ++run)
            w->timer1min();
        QCoreApplication::processEvents();
        QCOMPARE(f.launcher->callsOf(QStringLiteral("./filepush")).size(), 1);
        QCOMPARE(sink.accepted(), 1);
        QVERIFY(f.exitCodes.isEmpty());
    }
};

QTEST_MAIN(TestControllerUpdate)
#include "tst_controllerupdate.moc"
