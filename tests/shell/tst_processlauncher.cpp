/*
 * Checks the process launcher twice over: first with real system programs, then with a recording
 * fake that takes over ProcessLauncher::instance() for as long as it lives. Code that goes through
 * instance() therefore reaches the fake without being told of it. The fake logs the calls and
 * answers with a result or a substitute program registered under the program's name, so these must
 * be set before the call they are meant for. The last test covers the path table, whose overrides
 * stay in force once set.
 */
#include "processlauncher.h"
#include "recordingprocesslauncher.h"
#include "systempaths.h"

#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestProcessLauncher : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Both redirections come before the tests, since QSettings::setPath does not affect
        // QSettings objects that already exist.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_settingsDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    }

    // A real run passes arguments verbatim (no shell) and feeds standard input.
    void realRunPassesArgumentsAndInput()
    {
        // cat ends only at end of input, so an ok result also shows that the launcher closes the
        // channel after writing the bytes.
        ProcessLauncher real;
        auto r = real.run(QStringLiteral("/bin/cat"), {}, QByteArray("secret\n"));
        QVERIFY(r.ok());
        QCOMPARE(r.standardOutput, QByteArray("secret\n"));

        // A shell would split at the semicolon and expand $(x) and the backticks; echo just joins
        // its two arguments with one space.
        r = real.run(QStringLiteral("/bin/echo"), {QStringLiteral("a;b"), QStringLiteral("$(x) `y`")});
        QVERIFY(r.ok());
        QCOMPARE(r.standardOutput, QByteArray("a;b $(x) `y`\n"));
    }

    // ok() is false for a program that cannot start, one that exits non-zero and one that outlasts
    // its time limit; started and finished tell these apart.
    void realRunReportsFailures()
    {
        ProcessLauncher real;
        auto r = real.run(QStringLiteral("/nonexistent/program"), {});
        QVERIFY(!r.started);
        QVERIFY(!r.ok());

        r = real.run(QStringLiteral("/bin/false"), {});
        QVERIFY(r.started);
        QVERIFY(!r.ok());

        // The limit of 100 ms runs out long before the 5 s sleep does, so the run counts as
        // started but not finished.
        r = real.run(QStringLiteral("/bin/sleep"), {QStringLiteral("5")}, {}, 100);
        QVERIFY(r.started);
        QVERIFY(!r.finished);
        QVERIFY(!r.ok());
    }

    // The fake installs itself, records and runs nothing.
    void fakeRecordsAndRunsNothing()
    {
        {
            // The inner block ends the fake's life before the last check, which goes by type
            // because the fake is out of scope there.
            RecordingProcessLauncher fake;
            QCOMPARE(&ProcessLauncher::instance(), static_cast<ProcessLauncher*>(&fake));
            auto r = ProcessLauncher::instance().run(QStringLiteral("sudo"),
                                                     {QStringLiteral("-S"), QStringLiteral("halt")},
                                                     QByteArray("pw\n"));
            QVERIFY(r.ok());
            QProcess* p = ProcessLauncher::instance().start(QStringLiteral("ssh"), {QStringLiteral("-N")}, this);
            QCOMPARE(p->state(), QProcess::NotRunning);
            delete p;
            QVERIFY(ProcessLauncher::instance().startDetached(QStringLiteral("firefox"), {}));

            QCOMPARE(fake.calls().size(), 3);
            QCOMPARE(fake.calls().at(0).program, QStringLiteral("sudo"));
            QCOMPARE(fake.calls().at(0).arguments, QStringList({"-S", "halt"}));
            QCOMPARE(fake.calls().at(0).input, QByteArray("pw\n"));
            QCOMPARE(fake.callsOf(QStringLiteral("ssh")).size(), 1);

            // Only the exit code marks this result as a failure: the program counts as started,
            // finished and normally ended.
            ProcessLauncher::Result failed;
            failed.started = true;
            failed.finished = true;
            failed.exitCode = 3;
            failed.exitStatus = QProcess::NormalExit;
            fake.setResult(QStringLiteral("udisksctl"), failed);
            QCOMPARE(ProcessLauncher::instance().run(QStringLiteral("udisksctl"), {}).exitCode, 3);
        }
        QVERIFY(dynamic_cast<RecordingProcessLauncher*>(&ProcessLauncher::instance()) == nullptr);
    }

    // A started program with a canned result ends with it from the event loop; without one
    // it never runs.
    void fakeEndsStartedProgramsWithTheirResult_data()
    {
        // The crashed row has exit code 0 like the first one, so only the exit status sets them
        // apart.
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("exitStatus");
        QTest::newRow("exit 0") << true << 0 << int(QProcess::NormalExit);
        QTest::newRow("exit 2") << true << 2 << int(QProcess::NormalExit);
        QTest::newRow("crashed") << true << 0 << int(QProcess::CrashExit);
        QTest::newRow("not started") << false << -1 << int(QProcess::CrashExit);
    }
    void fakeEndsStartedProgramsWithTheirResult()
    {
        QFETCH(bool, started);
        QFETCH(int, exitCode);
        QFETCH(int, exitStatus);
        // The spies below can store these argument types only once they are registered.
        qRegisterMetaType<QProcess::ExitStatus>();
        qRegisterMetaType<QProcess::ProcessError>();
        RecordingProcessLauncher fake;
        ProcessLauncher::Result r;
        r.started = started;
        r.finished = started;
        r.exitCode = exitCode;
        r.exitStatus = QProcess::ExitStatus(exitStatus);
        fake.setResult(QStringLiteral("filepush"), r);
        QProcess* p = ProcessLauncher::instance().start(QStringLiteral("filepush"), {QStringLiteral("x")}, this);
        QProcess* never = ProcessLauncher::instance().start(QStringLiteral("ssh"), {}, this);
        // The spies attach after start() has returned, which works only because the fake holds its
        // signals back until the event loop runs.
        QSignalSpy finished(p, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
        QSignalSpy failed(p, &QProcess::errorOccurred);
        QSignalSpy neverFinished(never, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
        QCOMPARE(finished.count() + failed.count(), 0); // not before the event loop runs
        // One signal in total is expected: "exit 2" gives finished 1 + failed 0, "not started"
        // gives 0 + 1. The crashed row, too, must bring finished alone.
        QTRY_COMPARE(finished.count() + failed.count(), 1);
        if (started) {
            QCOMPARE(finished.at(0).at(0).toInt(), exitCode);
            QCOMPARE(finished.at(0).at(1).value<QProcess::ExitStatus>(), QProcess::ExitStatus(exitStatus));
        } else {
            QCOMPARE(failed.at(0).at(0).value<QProcess::ProcessError>(), QProcess::FailedToStart);
        }
        // One more pass gives the program without a result its chance to end wrongly.
        QCoreApplication::processEvents();
        QCOMPARE(neverFinished.count(), 0);
        QCOMPARE(fake.callsOf(QStringLiteral("filepush")).size(), 1);
        QCOMPARE(fake.callsOf(QStringLiteral("filepush")).at(0).mode, RecordingProcessLauncher::Mode::Start);
        delete p;
        delete never;
    }

    void fakeSubstitutesAProgram()
    {
        RecordingProcessLauncher fake;
        // The call still names filepush, but echo runs with the same arguments, hence the output
        // "x".
        fake.setSubstitute(QStringLiteral("filepush"), QStringLiteral("/bin/echo"));
        auto r = ProcessLauncher::instance().run(QStringLiteral("filepush"), {QStringLiteral("x")});
        QVERIFY(r.ok());
        QCOMPARE(r.standardOutput, QByteArray("x\n"));
    }

    void systemPathsHaveDefaultsAndSettings()
    {
        // The defaults are read before set(), which changes what get() returns but not
        // defaultPath().
        QCOMPARE(SystemPaths::get(SystemPaths::Mtab), QStringLiteral("/etc/mtab"));
        QCOMPARE(SystemPaths::get(SystemPaths::WebJsonFolder), QStringLiteral("/var/www/html/jsons/"));
        SystemPaths::set(SystemPaths::Mtab, m_settingsDir.filePath(QStringLiteral("mtab")));
        QCOMPARE(SystemPaths::get(SystemPaths::Mtab), m_settingsDir.filePath(QStringLiteral("mtab")));
        QCOMPARE(SystemPaths::defaultPath(SystemPaths::Mtab), QStringLiteral("/etc/mtab"));
        // Keys are taken to run from 0 to KeyCount - 1 without gaps.
        for (int k = 0; k < SystemPaths::KeyCount; ++k)
            QVERIFY(!SystemPaths::defaultPath(SystemPaths::Key(k)).isEmpty());
    }

private:
    // A member, so the folder outlasts all the tests and is removed with the object.
    QTemporaryDir m_settingsDir;
};

// No display is needed, but the application object is, for the event loop that delivers the fake's
// signals.
QTEST_GUILESS_MAIN(TestProcessLauncher)
#include "tst_processlauncher.moc"
