// Update files and the controller update: exits through the host, the controller archive
// through the real filepush tool to a real TCP receiver on 127.0.0.8x:3000 (scp through
// the recording launcher), the boot script, and the USB copy.
#include "recordingprocesslauncher.h"
#include "shellfixture.h"
#include "shellsettings.h"
#include "panelstate.h"
#include "processvalues.h"
#include "receiverport.h"
#include "updatearchives.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// The controller's file receiver: every connection on address:3000 gives one file, the
// name up to the first zero byte and the bytes after it until the connection ends.
class FileSink {
public:
    // One received connection; data is empty for a marker file that carries only its name.
    struct File {
        QByteArray name;
        QByteArray data;
    };
    ~FileSink() { stop(); }
    // Binds before the thread starts, so once this returns true a sender can connect. On failure
    // no thread is running and stop() has nothing to join.
    bool listen(const char* address)
    {
        m_fd = listenOnReceiverPort(address);
        if (m_fd < 0)
            return false;
        m_thread = std::thread([this] { serve(); });
        return true;
    }
    // Raises the flag, joins, then closes: the descriptor must stay valid while serve() may still
    // poll it. A second call, as from the destructor, finds nothing left to do. The flag is not
    // lowered again, so one object serves for one listening period.
    void stop()
    {
        m_stop = true;
        if (m_thread.joinable())
            m_thread.join();
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }
    // Hands out a copy under the lock, because the serving thread may append while a test is
    // looking.
    QList<File> files()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_files;
    }

private:
    // Runs on the sink's own thread and takes one connection at a time. A file enters the list
    // only after its sender has closed the connection, so tests wait for the list to grow rather
    // than expect it right after a send.
    void serve()
    {
        while (!m_stop) {
            pollfd p {m_fd, POLLIN, 0};
            // The 50 ms limit lets the loop look at the stop flag regularly even when nobody
            // connects.
            if (poll(&p, 1, 50) <= 0)
                continue;
            const int c = accept(m_fd, nullptr, nullptr);
            if (c < 0)
                continue;
            QByteArray all;
            char buffer[65536];
            ssize_t n;
            while ((n = read(c, buffer, sizeof buffer)) > 0)
                all.append(buffer, int(n));
            close(c);
            // Only the first zero byte separates name and content, so the content may hold zeros
            // itself. For "zephra.tar.gz" the zero is at index 13 and the data starts at 14; for
            // "reboot_plc" it is at 10 and nothing follows.
            const int zero = all.indexOf('\0');
            std::lock_guard<std::mutex> lock(m_mutex);
            m_files.append({all.left(zero), zero < 0 ? QByteArray() : all.mid(zero + 1)});
        }
    }
    int m_fd = -1;
    std::atomic<bool> m_stop {false};
    std::thread m_thread;
    std::mutex m_mutex;
    QList<File> m_files;
};

// Stands in for the program around UpdateArchives: it records what is asked of it instead of
// closing anything, and saveOk decides whether saving the alarm history succeeds. Closing the
// graph and ending the program share one list, so their order can be checked too.
class FakeHost : public UpdateArchives::Host {
public:
    QMessageBox* messageBox() override { return &box; }
    bool saveAlarmsHistory() override
    {
        // Counts attempts, also refused ones.
        ++saves;
        return saveOk;
    }
    void closeGraphConnection() override { events << "close graph"; }
    // The delay becomes part of the entry, so "end 1000" and "end 5000" tell a file update from a
    // reboot.
    void endProgram(int sleepMs) override { events << QStringLiteral("end %1").arg(sleepMs); }
    void showSendNotice(const QString& text) override
    {
        notices << text;
        // The flag shows whether a notice is up now, while the list keeps the earlier texts,
        // progress included.
        noticeShown = true;
    }
    void hideSendNotice() override { noticeShown = false; }
    QMessageBox box;
    bool saveOk = true;
    int saves = 0;
    QStringList events;
    QStringList notices;
    bool noticeShown = false;
};

QString sha256(const QByteArray& data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex());
}

// A process result that started, finished and exited normally with the given code, for calls the
// launcher answers without running a program.
ProcessLauncher::Result exitCode(int code)
{
    ProcessLauncher::Result r;
    r.started = r.finished = true;
    r.exitCode = code;
    r.exitStatus = QProcess::NormalExit;
    return r;
}

} // namespace

// Each test runs in a fresh temporary folder whose subfolder "work" is the current directory.
// Files the updater places one level up, such as the boot script, therefore land in the temporary
// root and can be checked there. Outside programs go through the recording launcher, either
// answered with a fixed result or replaced by a substitute.
class TestUpdateArchives : public QObject {
    Q_OBJECT

    ShellTest::IsolatedSettings m_settings;
    // The directory to return to after each test, taken before the first one changes it.
    QString m_startDir;
    QTemporaryDir* m_root = nullptr;
    FakeHost* m_host = nullptr;
    RecordingProcessLauncher* m_launcher = nullptr;
    ShellTest::BoxRecorder* m_boxes = nullptr;
    ShellTest::LogCapture* m_log = nullptr;

    // Without a name this gives the work folder itself.
    QString work(const QString& name = QString()) const { return m_root->filePath("work/" + name); }
    // Replaces the whole content. A failed check in here returns from this helper only: the test
    // is marked as failed but goes on.
    static void write(const QString& path, const QByteArray& data)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(f.write(data), qint64(data.size()));
    }
    // The "<missing>" text keeps an absent file apart from an empty one, which matters where an
    // empty file is the expected result.
    static QByteArray read(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // A program of the test standing in for an outside one.
    QString script(const QString& name, const QByteArray& body)
    {
        const QString path = m_root->filePath(name);
        write(path, "#!/bin/sh\n" + body + "\n");
        // Without the execute permission the script could not be started as a program.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
    // The real tool is expected in a folder next to the test program; initTestCase stops the run
    // if it is not there.
    static QString filepush()
    {
        return QCoreApplication::applicationDirPath() + "/tools/filepush/filepush";
    }
    QStringList boxTexts() const
    {
        QStringList t;
        for (const auto& b : m_boxes->boxes)
            t << b.text;
        return t;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        QVERIFY2(QFile::exists(filepush()), qPrintable(filepush()));
        m_startDir = QDir::currentPath();
    }

    // The work folder must exist and be current before a test creates its UpdateArchives, which is
    // given "." as its directory.
    void init()
    {
        m_root = new QTemporaryDir;
        QVERIFY(QDir(m_root->path()).mkpath("work"));
        QVERIFY(QDir::setCurrent(work()));
        m_host = new FakeHost;
        m_launcher = new RecordingProcessLauncher;
        m_boxes = new ShellTest::BoxRecorder;
        m_log = new ShellTest::LogCapture;
        // These values are static and outlive a test, so each one starts from an ordinary
        // installation with nobody signed in.
        PanelState::developmentInstall = false;
        PanelState::currentUser = PanelState::noUser();
        PanelState::currentAccessLevel = 0;
    }
    void cleanup()
    {
        // Leaves the temporary folder before it is deleted, so that the process does not stand in
        // a removed directory.
        QDir::setCurrent(m_startDir);
        delete m_log;
        delete m_boxes;
        delete m_launcher;
        delete m_host;
        delete m_root;
    }

    // Columns are the files present, whether the history can be saved, the expected host calls and
    // the expected log line. Only the bare program file also closes the graph connection, and the
    // plug-in archive goes before the program package when both are there.
    void panelUpdateFilesEndTheProgram_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("saveOk");
        QTest::addColumn<QStringList>("events");
        QTest::addColumn<QString>("logged");
        QTest::newRow("plug-in archive") << QStringList {"Mivo-plugin.tar.bz2"} << true << QStringList {"end 1000"}
                                         << "Closing Application by Mivo plugin libraries update found!";
        QTest::newRow("program file") << QStringList {"presscon.new"} << true << QStringList {"close graph", "end 1000"}
                                      << "Closing Application by presscon.new found!";
        QTest::newRow("program package") << QStringList {"presscon.tar.gz"} << true << QStringList {"end 1000"}
                                         << "Closing Application by presscon.tar.gz found!";
        QTest::newRow("plug-in first") << QStringList {"presscon.tar.gz", "Mivo-plugin.tar.bz2"} << true
                                       << QStringList {"end 1000"}
                                       << "Closing Application by Mivo plugin libraries update found!";
        QTest::newRow("history not saved") << QStringList {"presscon.tar.gz"} << false << QStringList() << "";
    }
    void panelUpdateFilesEndTheProgram()
    {
        QFETCH(QStringList, files);
        QFETCH(bool, saveOk);
        QFETCH(QStringList, events);
        QFETCH(QString, logged);
        // The name is part of the content, so each file has its own digest and the log shows which
        // one was handled.
        for (const QString& f : files)
            write(work(f), "archive " + f.toLatin1());
        m_host->saveOk = saveOk;
        UpdateArchives updates(m_host, "127.0.0.81", ".");
        // The check returns true when the program is about to end, which needs a saved history.
        QCOMPARE(updates.checkUpdateFiles(), saveOk);
        QCOMPARE(m_host->events, events);
        // After a successful save the first file settles the matter, so two files still give one
        // save. When saving is refused, one attempt is expected for each file.
        QCOMPARE(m_host->saves, saveOk ? 1 : int(files.size()));
        if (!logged.isEmpty()) {
            QVERIFY(m_log->text().contains(logged));
            // With both archives present, the package must not be reported as the reason for
            // closing.
            QVERIFY(!m_log->text().contains("presscon.tar.gz found") || logged.contains("tar.gz"));
        }
        // The archive's SHA-256 is in the log before it is installed.
        QVERIFY2(m_log->text().contains(sha256("archive " + files.last().toLatin1())), qPrintable(m_log->text()));
        // The file was written without execute permission, so the flag found here was set by the
        // update check.
        if (files.contains("presscon.new"))
            QVERIFY(QFileInfo(work("presscon.new")).permissions().testFlag(QFileDevice::ExeOther));
        // Nothing is sent or run for the panel's own files.
        QCOMPARE(m_launcher->calls().size(), 0);
    }

    // A file of zero bytes counts as no update, for the boot script as well: no box, no process
    // and no end of the program.
    void emptyFilesAreIgnored()
    {
        for (const char* f : {"Mivo-plugin.tar.bz2", "presscon.new", "presscon.tar.gz", "zephra.tar.gz", "go.x2"})
            write(work(f), QByteArray());
        UpdateArchives updates(m_host, "127.0.0.81", ".");
        QVERIFY(!updates.checkUpdateFiles());
        QVERIFY(m_host->events.isEmpty());
        QCOMPARE(m_launcher->calls().size(), 0);
        QVERIFY(m_boxes->boxes.isEmpty());
    }

    // Follows a whole send with the real tool: archive, then the empty marker, then the reboot
    // notice, and after that what a further check does with the same and with a changed archive.
    void controllerArchiveReachesTheReceiver()
    {
        FileSink sink;
        QVERIFY(sink.listen("127.0.0.81"));
        // The launcher still records the call under "./filepush", while the program built with the
        // tests does the work.
        m_launcher->setSubstitute("./filepush", filepush());
        m_launcher->setSubstitute("scp", script("scp", "exit 0"));
        QByteArray archive(200000, '\0');
        // The pattern runs through all byte values, since 7 and 256 share no factor, and begins
        // with a zero. The receiver must therefore split at the name's zero only. At 200000 bytes
        // the archive also needs several reads of its 65536-byte buffer.
        for (int i = 0; i < archive.size(); ++i)
            archive[i] = char(i * 7);
        write(work("zephra.tar.gz"), archive);
        write(work("reboot_plc"), QByteArray());
        UpdateArchives updates(m_host, "127.0.0.81", ".");
        QSignalSpy sent(&updates, &UpdateArchives::controllerUpdateSent);
        // The run only starts the send; a notice stays up while it goes on.
        QVERIFY(!updates.checkUpdateFiles());
        QVERIFY(updates.sendInProgress());
        QVERIFY(m_host->noticeShown);
        QVERIFY(!updates.controllerUpdatePending());
        // The send goes on in the event loop, which this wait keeps running; the states checked
        // below hold only after the signal.
        QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 1, 30000);
        QVERIFY(!updates.sendInProgress());
        QVERIFY(!m_host->noticeShown);
        QVERIFY2(m_host->notices.last().contains("reboot_plc"), qPrintable(m_host->notices.join('\n')));
        QVERIFY2(!m_host->notices.filter("zephra.tar.gz 100 %").isEmpty(), qPrintable(m_host->notices.join('\n')));
        QVERIFY(updates.controllerUpdatePending());
        QCOMPARE(updates.sentControllerArchiveSize(), qint64(archive.size()));
        QCOMPARE(updates.sentControllerArchiveSha256(), sha256(archive));
        // The receiver's thread may file the marker slightly after the sender has reported
        // success.
        QTRY_COMPARE(sink.files().size(), 2);
        QCOMPARE(sink.files().at(0).name, QByteArray("zephra.tar.gz"));
        QVERIFY(sink.files().at(0).data == archive);
        QCOMPARE(sink.files().at(1).name, QByteArray("reboot_plc"));
        QCOMPARE(sink.files().at(1).data, QByteArray());
        const auto pushes = m_launcher->callsOf("./filepush");
        QCOMPARE(pushes.size(), 2);
        QCOMPARE(pushes.at(0).arguments, (QStringList {"127.0.0.81", "zephra.tar.gz"}));
        QCOMPARE(pushes.at(1).arguments, (QStringList {"127.0.0.81", "reboot_plc"}));
        // scp copies the archive, then, once that copy is complete, the marker.
        QTRY_COMPARE(m_launcher->callsOf("scp").size(), 2);
        // The "--" ends scp's options, so what follows is taken as file and target even if it
        // began with a dash.
        QCOMPARE(m_launcher->callsOf("scp").at(0).arguments,
                 (QStringList {"-rp", "--", "zephra.tar.gz", "root@127.0.0.81:/home/"}));
        QCOMPARE(m_launcher->callsOf("scp").at(1).arguments,
                 (QStringList {"-rp", "--", "reboot_plc", "root@127.0.0.81:/home/"}));
        QCOMPARE(boxTexts(), QStringList {"ZP4000-PLC WILL REBOOT SHORTLY PLEASE WAIT......!"});
        QVERIFY(m_log->text().contains(sha256(archive)));

        // The same archive is not sent again; one of another size is.
        m_launcher->clear();
        // The earlier digest matches, so neither the tool nor scp is called.
        QVERIFY(!updates.checkUpdateFiles());
        QCOMPARE(m_launcher->calls().size(), 0);
        write(work("zephra.tar.gz"), archive + "more");
        updates.checkUpdateFiles();
        QTRY_COMPARE_WITH_TIMEOUT(sent.count(), 2, 30000);
        // The recorded calls were cleared, so this is again archive plus marker. The sink was not
        // cleared: it now holds four files, and the new archive is at index 2.
        QCOMPARE(m_launcher->callsOf("./filepush").size(), 2);
        QTRY_COMPARE(sink.files().size(), 4);
        QVERIFY(sink.files().at(2).data == archive + "more");
    }

    // Whether the controller archive is new is decided by its content, not its size.
    void controllerArchiveToldByItsDigest_data()
    {
        QTest::addColumn<bool>("rewrite");
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<bool>("sentAgain");
        const QByteArray first = "controller archive, first build";
        // One changed byte gives 31 bytes as before but another digest, the case a comparison of
        // sizes would miss.
        QByteArray flipped = first;
        flipped[5] = 'X';
        QTest::newRow("left as it is") << false << first << false;
        QTest::newRow("same bytes written again") << true << first << false;
        QTest::newRow("same size, other bytes") << true << flipped << true;
        QTest::newRow("other size") << true << first + "!" << true;
    }
    void controllerArchiveToldByItsDigest()
    {
        QFETCH(bool, rewrite);
        QFETCH(QByteArray, second);
        QFETCH(bool, sentAgain);
        // The tool is not run here: each push is answered with exit code 0, so only the decision
        // to send is tested.
        m_launcher->setResult("./filepush", exitCode(0));
        write(work("zephra.tar.gz"), "controller archive, first build");
        UpdateArchives updates(m_host, "127.0.0.81", ".");
        QSignalSpy sent(&updates, &UpdateArchives::controllerUpdateSent);
        updates.checkUpdateFiles();
        QTRY_COMPARE(sent.count(), 1);
        QCOMPARE(m_launcher->callsOf("./filepush").size(), 2);

        // In the first row the file is left alone altogether; in the second it is written anew
        // with the same bytes, which must not count as a change.
        if (rewrite)
            write(work("zephra.tar.gz"), second);
        updates.checkUpdateFiles();
        if (!sentAgain) {
            // A send would already be under way when the check returns, so this can be asked
            // without waiting.
            QVERIFY(!updates.sendInProgress());
            QCOMPARE(m_launcher->callsOf("./filepush").size(), 2);
            QCOMPARE(updates.sentControllerArchiveSha256(), sha256("controller archive, first build"));
            return;
        }
        QTRY_COMPARE(sent.count(), 2);
        // Two pushes for each of the two sends.
        QCOMPARE(m_launcher->callsOf("./filepush").size(), 4);
        QCOMPARE(updates.sentControllerArchiveSha256(), sha256(second));
        // And that one is not sent a third time.
        updates.checkUpdateFiles();
        QVERIFY(!updates.sendInProgress());
        QCOMPARE(m_launcher->callsOf("./filepush").size(), 4);
    }

    // The reboot notice does not take over the shared box while it holds another question:
    // it follows once that one is answered.
    void rebootNoticeWaitsForAnOpenQuestion()
    {
        m_launcher->setResult("./filepush", exitCode(0));
        write(work("zephra.tar.gz"), "controller archive");
        m_host->box.setText("Another question?");
        m_host->box.show();
        UpdateArchives updates(m_host, "127.0.0.81", ".");
        QSignalSpy sent(&updates, &UpdateArchives::controllerUpdateSent);
        updates.checkUpdateFiles();
        QTRY_COMPARE(sent.count(), 1);
        // Gives a notice that was queued the chance to appear, so that the empty list below means
        // it was held back.
        QCoreApplication::processEvents();
        QVERIFY(m_boxes->boxes.isEmpty());
        QCOMPARE(m_host->box.text(), QString("Another question?"));
        // Answering the question frees the box, and only then is the notice expected.
        m_host->box.done(QMessageBox::No);
        QTRY_COMPARE(boxTexts(), QStringList {"ZP4000-PLC WILL REBOOT SHORTLY PLEASE WAIT......!"});
    }

    // The number of pushes tells how far a try gets: a failed archive ends it after one, while a
    // failed marker means the archive had already gone through, which makes two.
    void failedSendIsShownAndRetriedLater_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("pushesPerTry");
        QTest::newRow("nobody listening") << "real" << 1;
        QTest::newRow("archive send fails") << "archive" << 1;
        QTest::newRow("marker send fails") << "marker" << 2;
    }
    void failedSendIsShownAndRetriedLater()
    {
        QFETCH(QString, kind);
        QFETCH(int, pushesPerTry);
        // As long as this file is absent the fake tool fails; creating it later lets the same tool
        // succeed without changing the launcher.
        const QString okFile = m_root->filePath("push-ok");
        // The fake tool gets the address as its first and the file name as its second argument, so
        // it can fail for just the archive or just the marker.
        if (kind == "real")
            m_launcher->setSubstitute("./filepush", filepush()); // 127.0.0.82: no receiver
        else
            m_launcher->setSubstitute("./filepush",
                                      script("fakepush", "[ -e " + okFile.toLocal8Bit() + " ] && exit 0\n"
                                                         + (kind == "archive" ? "[ \"$2\" = zephra.tar.gz ] && exit 1\n"
                                                                              : "[ \"$2\" = reboot_plc ] && exit 1\n")
                                                         + "exit 0"));
        write(work("zephra.tar.gz"), "controller archive");
        UpdateArchives updates(m_host, "127.0.0.82", ".");
        QSignalSpy failed(&updates, &UpdateArchives::controllerUpdateFailed);
        updates.checkUpdateFiles();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 30000);
        QVERIFY(!m_host->noticeShown);
        QCOMPARE(m_launcher->callsOf("./filepush").size(), pushesPerTry);
        // Even when only the marker failed, the archive does not count as sent; otherwise the next
        // try would skip it.
        QCOMPARE(updates.sentControllerArchiveSize(), qint64(0));
        QVERIFY(!updates.controllerUpdatePending());
        QCOMPARE(m_boxes->boxes.size(), 1);
        QVERIFY(m_boxes->boxes.at(0).text.startsWith("Controller update not sent!"));
        QCOMPARE(m_boxes->boxes.at(0).icon, QMessageBox::Warning);
        // Tried again after a minute of housekeeping runs, without a second box.
        for (int run = 0; run < UpdateArchives::kRetryRuns; ++run)
            updates.checkUpdateFiles();
        QCOMPARE(m_launcher->callsOf("./filepush").size(), pushesPerTry);
        updates.checkUpdateFiles();
        QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 2, 30000);
        QCOMPARE(m_launcher->callsOf("./filepush").size(), 2 * pushesPerTry);
        // The second failure adds no box, so a controller that stays away does not bring up a
        // warning with every try.
        QCOMPARE(m_boxes->boxes.size(), 1);
        if (kind != "real") {
            write(okFile, "ok");
            // One run more than the loop above, because here the last run has to be the one that
            // sends.
            for (int run = 0; run <= UpdateArchives::kRetryRuns; ++run)
                updates.checkUpdateFiles();
            QTRY_VERIFY(updates.controllerUpdatePending());
            // "controller archive" is 18 bytes long.
            QCOMPARE(updates.sentControllerArchiveSize(), qint64(18));
            QCOMPARE(m_boxes->boxes.last().text, QString("ZP4000-PLC WILL REBOOT SHORTLY PLEASE WAIT......!"));
        }
    }

    // The first copy ends with exit code 1. Once the log tells of its end there must still be a
    // single scp call, that for the archive, since a marker beside an incomplete archive would
    // announce something that is not there.
    void markerFollowsOnlyACompleteScpCopy()
    {
        m_launcher->setSubstitute("scp", script("scp", "exit 1"));
        write(work("zephra.tar.gz"), "controller archive");
        UpdateArchives updates(m_host, "127.0.0.83", ".");
        updates.checkUpdateFiles();
        QTRY_VERIFY(m_log->text().contains("scp archive ended, ok false"));
        QCOMPARE(m_launcher->callsOf("scp").size(), 1);
    }

    // Only four decimal parts from 0 to 255 with nothing around them pass. Names, a leading dash,
    // a user part and even a trailing blank are refused, because the address becomes an argument
    // of outside programs.
    void controllerHostMustBeDottedIPv4_data()
    {
        QTest::addColumn<QString>("host");
        QTest::newRow("host name") << "plc.local";
        QTest::newRow("option") << "-oProxyCommand=sh";
        QTest::newRow("part above 255") << "127.0.0.256";
        QTest::newRow("trailing blank") << "127.0.0.1 ";
        QTest::newRow("user part") << "x@127.0.0.1";
        QTest::newRow("empty") << "";
    }
    void controllerHostMustBeDottedIPv4()
    {
        QFETCH(QString, host);
        write(work("zephra.tar.gz"), "controller archive");
        UpdateArchives updates(m_host, host, ".");
        QSignalSpy failed(&updates, &UpdateArchives::controllerUpdateFailed);
        updates.checkUpdateFiles();
        // The refusal comes during the check itself, before any process is started, so no waiting
        // is needed.
        QCOMPARE(failed.count(), 1);
        QCOMPARE(m_launcher->calls().size(), 0);
        QCOMPARE(updates.sentControllerArchiveSize(), qint64(0));
    }

    // A reboot needs all three: an ordinary installation, the answer Yes and a saved history.
    void bootScript_data()
    {
        QTest::addColumn<bool>("development");
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("saveOk");
        QTest::addColumn<bool>("reboot");
        QTest::newRow("development kind: left alone") << true << int(QMessageBox::Yes) << true << false;
        QTest::newRow("yes") << false << int(QMessageBox::Yes) << true << true;
        QTest::newRow("no") << false << int(QMessageBox::No) << true << false;
        QTest::newRow("yes, history not saved") << false << int(QMessageBox::Yes) << false << false;
    }
    void bootScript()
    {
        QFETCH(bool, development);
        QFETCH(int, answer);
        QFETCH(bool, saveOk);
        QFETCH(bool, reboot);
        // The updater reads the sudo password from the settings; the isolated ones keep the test
        // from touching those of the user.
        QSettings("Solvane Soft", "presscon").setValue(ShellSettings::kSudoPassword, "s3cret-pw");
        PanelState::developmentInstall = development;
        m_host->saveOk = saveOk;
        m_boxes->answer = answer;
        write(work("go.x2"), "#!/bin/sh\necho boot\n");
        // The installed script lies one level above the work folder, where the new one has to
        // replace it.
        write(m_root->filePath("go.x2"), "old script");
        UpdateArchives updates(m_host, "127.0.0.81", ".");
        updates.checkUpdateFiles();
        if (development) {
            QVERIFY(QFile::exists(work("go.x2")));
            QCOMPARE(read(m_root->filePath("go.x2")), QByteArray("old script"));
            QVERIFY(m_boxes->boxes.isEmpty());
            return;
        }
        // The script is moved up whatever the answer is: Yes or No decides about the reboot only,
        // and a history that cannot be saved holds back just the reboot.
        QVERIFY(!QFile::exists(work("go.x2")));
        QCOMPARE(read(m_root->filePath("go.x2")), QByteArray("#!/bin/sh\necho boot\n"));
        QCOMPARE(boxTexts(), QStringList {"Boot script updating need the system reboot!"});
        QCOMPARE(m_boxes->boxes.at(0).informativeText, QString("Press Yes to confirm and reboot.\nPress No to reboot later."));
        const auto sudo = m_launcher->callsOf("sudo");
        // With -S sudo reads the password from its standard input, so it is passed there with a
        // line end and does not show up among the arguments.
        if (reboot) {
            QCOMPARE(sudo.size(), 1);
            QCOMPARE(sudo.at(0).mode, RecordingProcessLauncher::Mode::Start);
            QCOMPARE(sudo.at(0).arguments, (QStringList {"-S", "reboot"}));
            QCOMPARE(sudo.at(0).input, QByteArray("s3cret-pw\n"));
            // The file must exist and be empty; a missing one would read as "<missing>".
            QCOMPARE(read(work("shutdown")), QByteArray());
            QCOMPARE(m_host->events, QStringList {"end 5000"});
        } else {
            QCOMPARE(sudo.size(), 0);
            QVERIFY(m_host->events.isEmpty());
        }
        QVERIFY(!m_log->text().contains("s3cret-pw"));
        // Not offered again.
        updates.checkUpdateFiles();
        QCOMPARE(m_boxes->boxes.size(), 1);
    }

    // Walks through the states of an offer: 1 after a scan that found something, 3 once the
    // question is answered, 0 after the next call. A scan that finds nothing new leaves it at 0
    // and marks the stick as done.
    void usbUpdateIsOfferedToServiceUsers()
    {
        QTemporaryDir stick;
        const QString usb = stick.path() + "/";
        write(usb + "Mivo-plugin.tar.bz2", "new plug-in archive");
        write(usb + "presscon.tar.gz", "installed");
        write(usb + "unrelated.txt", "x");
        UpdateArchives updates(m_host, "127.0.0.81", ".");
        // No digests are given, so the sizes decide: the package has 9 bytes as installed and is
        // left out, while the plug-in archive has 19 against 5 and is offered.
        updates.setInstalledSizes({0, 5, 9, 0}); // program file, plug-in, package, controller
        QCOMPARE(updates.copiedSize(UpdateArchives::ProgramPackage), qint64(9));
        updates.scanUsb(usb);
        QCOMPARE(updates.usbUpdateState(), 1);
        QCOMPARE(updates.usbUpdateList(), QString("Mivo-plugin.tar.bz2\n"));

        // Nobody (or an operator) signed in: no question, the offer waits.
        PanelState::currentUser = "operator";
        // Level 2 is still below the service users; the same call with level 3 brings up the
        // question.
        PanelState::currentAccessLevel = 2;
        updates.askUsbUpdate(usb);
        QCOMPARE(m_boxes->boxes.size(), 0);
        QCOMPARE(updates.usbUpdateState(), 1);

        PanelState::currentUser = "tech";
        PanelState::currentAccessLevel = 3;
        m_boxes->answer = QMessageBox::Yes;
        updates.askUsbUpdate(usb);
        QCOMPARE(boxTexts(), QStringList {"Detected some updates on pen drive as below!\nMivo-plugin.tar.bz2\n"
                                          "Do you really want update the terminal?\n\n"});
        QCOMPARE(m_boxes->boxes.at(0).informativeText,
                 QString("[Yes] to confirm the update.\n[No]  to abort   the update.\n"));
        QCOMPARE(read(work("Mivo-plugin.tar.bz2")), QByteArray("new plug-in archive"));
        QVERIFY(!QFile::exists(work("presscon.tar.gz")));
        // The copy goes through a ".part" file, which must be gone once the archive is in place.
        QVERIFY(!QFile::exists(work("Mivo-plugin.tar.bz2.part")));
        QCOMPARE(updates.copiedSize(UpdateArchives::PluginArchive), qint64(19));
        QVERIFY(m_log->text().contains(sha256("new plug-in archive")));
        QCOMPARE(updates.usbUpdateState(), 3);
        updates.askUsbUpdate(usb);
        // This call asks nothing; it only ends the answered offer, so that the stick can be
        // scanned anew.
        QCOMPARE(updates.usbUpdateState(), 0);
        // Nothing new left: the stick is scanned once more and then left alone.
        updates.scanUsb(usb);
        QCOMPARE(updates.usbUpdateState(), 0);
        QVERIFY(updates.usbScanDone());
    }

    // An archive on the stick is new when its content differs from the installed one, also
    // at the same size; what is installed is not offered again.
    void usbArchivesToldByTheirDigest()
    {
        QTemporaryDir stick;
        const QString usb = stick.path() + "/";
        write(usb + "presscon.new", "the running program");             // installed
        write(usb + "Mivo-plugin.tar.bz2", "plug-in archive, build 2"); // installed: build 1
        write(usb + "presscon.tar.gz", "program package, build 1");     // installed
        write(usb + "zephra.tar.gz", "controller archive, build 7");    // installed: build 6
        UpdateArchives updates(m_host, "127.0.0.81", ".");
        // Program file, plug-in archive, program package, controller archive.
        updates.setInstalledSizes({19, 24, 24, 27},
                                  {sha256("the running program"), sha256("plug-in archive, build 1"),
                                   sha256("program package, build 1"), sha256("controller archive, build 6")});
        updates.scanUsb(usb);
        QCOMPARE(updates.usbUpdateState(), 1);
        QCOMPARE(updates.usbUpdateList(), QString("Mivo-plugin.tar.bz2\nzephra.tar.gz\n"));

        PanelState::currentUser = "tech";
        PanelState::currentAccessLevel = 3;
        m_boxes->answer = QMessageBox::Yes;
        updates.askUsbUpdate(usb);
        QCOMPARE(read(work("Mivo-plugin.tar.bz2")), QByteArray("plug-in archive, build 2"));
        QCOMPARE(read(work("zephra.tar.gz")), QByteArray("controller archive, build 7"));
        QVERIFY(!QFile::exists(work("presscon.new")));
        QVERIFY(!QFile::exists(work("presscon.tar.gz")));
        // Takes the state from 3 back to 0 before the next scan.
        updates.askUsbUpdate(usb);
        QCOMPARE(updates.usbUpdateState(), 0);

        // What was copied counts as installed: the stick has nothing new left.
        updates.scanUsb(usb);
        QCOMPARE(updates.usbUpdateList(), QString());
        QVERIFY(updates.usbScanDone());
    }

    // After a No the stick is done at once, without another scan, and nothing is copied.
    void usbUpdateRefused()
    {
        QTemporaryDir stick;
        write(stick.path() + "/zephra.tar.gz", "controller");
        PanelState::currentUser = "tech";
        PanelState::currentAccessLevel = 4;
        m_boxes->answer = QMessageBox::No;
        UpdateArchives updates(m_host, "127.0.0.81", ".");
        updates.scanUsb(stick.path() + "/");
        updates.askUsbUpdate(stick.path() + "/");
        QVERIFY(updates.usbScanDone());
        QVERIFY(!QFile::exists(work("zephra.tar.gz")));
        QCOMPARE(updates.usbUpdateState(), 3);
    }

    // One of two copies fails. The failure must not stop the other, and only the successful copy
    // may be recorded, because a recorded archive would no longer be offered.
    void failedUsbCopyIsNotRecorded()
    {
        QTemporaryDir stick;
        write(stick.path() + "/Mivo-plugin.tar.bz2", "new plug-in archive");
        write(stick.path() + "/zephra.tar.gz", "new controller archive");
        write(work("zephra.tar.gz"), "old controller archive");
        // The target cannot be replaced: a folder of that name with something in it.
        QVERIFY(QDir(work()).mkpath("Mivo-plugin.tar.bz2/inside"));
        PanelState::currentUser = "tech";
        PanelState::currentAccessLevel = 3;
        m_boxes->answer = QMessageBox::Yes;
        UpdateArchives updates(m_host, "127.0.0.81", ".");
        updates.scanUsb(stick.path() + "/");
        updates.askUsbUpdate(stick.path() + "/");
        QCOMPARE(updates.copiedSize(UpdateArchives::PluginArchive), qint64(0));
        QVERIFY(!QFile::exists(work("Mivo-plugin.tar.bz2.part")));
        // The old controller archive is replaced by the one from the stick.
        QCOMPARE(read(work("zephra.tar.gz")), QByteArray("new controller archive"));
        // "new controller archive" has 22 bytes, the same as the old one, so the content read
        // above is what shows the replacement.
        QCOMPARE(updates.copiedSize(UpdateArchives::ControllerArchive), qint64(22));
        // The first box is the question, the second names just the file that failed.
        QCOMPARE(m_boxes->boxes.size(), 2);
        QCOMPARE(m_boxes->boxes.at(1).text, QString("Copy from the USB stick failed:\nMivo-plugin.tar.bz2"));
        // Offered again.
        updates.askUsbUpdate(stick.path() + "/");
        // The controller archive now counts as installed, so only the failed plug-in archive is
        // listed again.
        updates.scanUsb(stick.path() + "/");
        QCOMPARE(updates.usbUpdateList(), QString("Mivo-plugin.tar.bz2\n"));
    }

    void sizesAre64Bit()
    {
        QTemporaryDir stick;
        QFile big(stick.path() + "/Mivo-plugin.tar.bz2");
        QVERIFY(big.open(QIODevice::WriteOnly));
        // The size is 4294967306 bytes; cut to 32 bits it would be 10, exactly the installed size
        // set below, and the archive would wrongly pass as known.
        QVERIFY(big.resize((qint64(1) << 32) + 10)); // sparse
        big.close();
        UpdateArchives updates(m_host, "127.0.0.81", ".");
        updates.setInstalledSizes({0, 10, 0, 0});
        updates.scanUsb(stick.path() + "/");
        QCOMPARE(updates.usbUpdateList(), QString("Mivo-plugin.tar.bz2\n"));
        // With the full size as installed the two are equal, and the list becomes empty.
        updates.setInstalledSizes({0, (qint64(1) << 32) + 10, 0, 0});
        updates.scanUsb(stick.path() + "/");
        QCOMPARE(updates.usbUpdateList(), QString());
    }

    // The first row has both folders and shows that "Downloads" goes before "Scaricati".
    void sentArchiveIsPutAwayWithoutStick_data()
    {
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QString>("target");
        QTest::newRow("Downloads") << QStringList {"Downloads", "Scaricati"} << "Downloads";
        QTest::newRow("Scaricati") << QStringList {"Scaricati"} << "Scaricati";
        QTest::newRow("neither") << QStringList() << "";
    }
    void sentArchiveIsPutAwayWithoutStick()
    {
        QFETCH(QStringList, folders);
        QFETCH(QString, target);
        // The folders are made beside the work folder, since the archive is put away one level up.
        for (const QString& f : folders)
            QVERIFY(QDir(m_root->path()).mkdir(f));
        m_launcher->setResult("./filepush", exitCode(0));
        write(work("zephra.tar.gz"), "controller archive");
        UpdateArchives updates(m_host, "127.0.0.81", ".");
        updates.checkUpdateFiles();
        // Only an archive that has been sent is put away here, so the test first waits for the 18
        // bytes to be recorded.
        QTRY_COMPARE(updates.sentControllerArchiveSize(), qint64(18));
        updates.putAwayControllerArchive();
        if (target.isEmpty()) {
            // Still here: remembered, so that it is not sent again.
            QVERIFY(QFile::exists(work("zephra.tar.gz")));
            QCOMPARE(updates.sentControllerArchiveSize(), qint64(18));
        } else {
            QVERIFY(!QFile::exists(work("zephra.tar.gz")));
            QCOMPARE(read(m_root->filePath(target + "/zephra.tar.gz")), QByteArray("controller archive"));
            // With the file gone from the work folder the record of it is cleared as well.
            QCOMPARE(updates.sentControllerArchiveSize(), qint64(0));
        }
    }
};

// Provides main() with an application object and runs the private slots in the order they are
// declared; the generated moc code must be included after the class, because it is declared in a
// source file.
QTEST_MAIN(TestUpdateArchives)
#include "tst_updatearchives.moc"
