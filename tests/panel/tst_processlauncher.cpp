/*
 * Runs small real programs through ProcessLauncher and then repeats the same kinds of call on
 * RecordingProcessLauncher, which takes the place of ProcessLauncher::instance() while it exists.
 * Blocking runs are judged by the Result they return; asynchronous ones append to a list through a
 * callback, so the tests can count answers and check that none comes before the event loop turns.
 * Each fake lives in a local scope, and callers reach it through instance(), as panel code would.
 * The last test checks SystemPaths against settings kept in a temporary folder, which
 * initTestCase() must set up before any settings are read.
 */
#include "processlauncher.h"
#include "recordingprocesslauncher.h"
#include "systempaths.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

class TestProcessLauncher : public QObject {
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Test mode moves the standard writable locations away from the user's own.
        // QSettings::setPath() affects objects created after it, so both calls belong here, ahead
        // of the tests.
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(m_settingsDir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settingsDir.path());
    }

    // A real run passes arguments verbatim (no shell) and feeds standard input.
    void realRunPassesArgumentsAndInput()
    {
        ProcessLauncher real;
        // cat ends when its input ends, so a good result also shows that run() closes standard
        // input after writing.
        auto r = real.run(QStringLiteral("/bin/cat"), {}, QByteArray("secret\n"));
        QVERIFY(r.ok());
        QCOMPARE(r.standardOutput, QByteArray("secret\n"));

        // A shell would split the first argument at the semicolon and expand the second. Both must
        // arrive as plain text, joined by echo's single blank.
        r = real.run(QStringLiteral("/bin/echo"), {QStringLiteral("a;b"), QStringLiteral("$(x) `y`")});
        QVERIFY(r.ok());
        QCOMPARE(r.standardOutput, QByteArray("a;b $(x) `y`\n"));
    }

    // Three ways to fail, told apart by the flags: the program never starts, it runs and exits
    // with a non-zero code, or it starts and is still running at the time-out. ok() must be false
    // for each.
    void realRunReportsFailures()
    {
        ProcessLauncher real;
        auto r = real.run(QStringLiteral("/nonexistent/program"), {});
        QVERIFY(!r.started);
        QVERIFY(!r.ok());

        r = real.run(QStringLiteral("/bin/false"), {});
        QVERIFY(r.started);
        QVERIFY(!r.ok());

        // The limit of 100 ms ends the wait long before the 5 seconds of sleep, so started is true
        // while finished stays false.
        r = real.run(QStringLiteral("/bin/sleep"), {QStringLiteral("5")}, {}, 100);
        QVERIFY(r.started);
        QVERIFY(!r.finished);
        QVERIFY(!r.ok());
    }

    // Each row gives the call's parameters first, then the expected result. Where finished is
    // false the exit code of -1 is not compared with the result.
    void realRunAsync_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<int>("timeoutMs");
        QTest::addColumn<bool>("started");
        QTest::addColumn<bool>("finished");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("output");
        QTest::newRow("true") << "/bin/true" << QStringList() << QByteArray() << 30000 << true << true << 0 << QByteArray();
        QTest::newRow("false") << "/bin/false" << QStringList() << QByteArray() << 30000 << true << true << 1 << QByteArray();
        QTest::newRow("cat reads the input") << "/bin/cat" << QStringList() << QByteArray("secret\n") << 30000
                                             << true << true << 0 << QByteArray("secret\n");
        // With nothing to write, the input must still be closed. Otherwise cat would wait until
        // its 30 second limit, and the test gives up after 20 seconds.
        QTest::newRow("cat without input ends") << "/bin/cat" << QStringList() << QByteArray() << 30000
                                                << true << true << 0 << QByteArray();
        QTest::newRow("arguments verbatim") << "/bin/echo" << QStringList({"a;b", "$(x)"}) << QByteArray() << 30000
                                            << true << true << 0 << QByteArray("a;b $(x)\n");
        QTest::newRow("missing program") << "/nonexistent/program" << QStringList() << QByteArray() << 30000
                                         << false << false << -1 << QByteArray();
        QTest::newRow("killed at the time-out") << "/bin/sleep" << QStringList({"30"}) << QByteArray() << 100
                                                << true << false << -1 << QByteArray();
    }
    // The answer comes through the event loop, never before runAsync() returns.
    void realRunAsync()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QFETCH(QByteArray, input);
        QFETCH(int, timeoutMs);
        QFETCH(bool, started);
        QFETCH(bool, finished);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, output);
        ProcessLauncher real;
        QObject context;
        QList<ProcessLauncher::Result> results;
        real.runAsync(program, arguments, input, timeoutMs, &context,
                      [&](const ProcessLauncher::Result& r) { results.append(r); });
        // Holds for the missing program too: even a failure to start has to be reported later, not
        // from inside runAsync().
        QVERIFY(results.isEmpty());
        QTRY_COMPARE_WITH_TIMEOUT(results.size(), 1, 20000);
        const ProcessLauncher::Result& r = results.at(0);
        QCOMPARE(r.started, started);
        QCOMPARE(r.finished, finished);
        if (finished)
            QCOMPARE(r.exitCode, exitCode);
        // Works out ok() from the row: for /bin/false it is true && true && 1 == 0, hence false.
        QCOMPARE(r.ok(), started && finished && exitCode == 0);
        QCOMPARE(r.standardOutput, output);
        // Keeps the event loop turning a little longer so that a second answer would be caught. A
        // killed QProcess emits both errorOccurred and finished, yet the callback may run once.
        QTest::qWait(50);
        QCOMPARE(results.size(), 1);
    }

    // A context that goes away first kills the program and hears nothing.
    void realRunAsyncContextGone()
    {
        ProcessLauncher real;
        // On the heap, so that the test chooses the moment at which the context goes.
        auto* context = new QObject;
        int calls = 0;
        real.runAsync(QStringLiteral("/bin/sleep"), {QStringLiteral("30")}, QByteArray(), 60000, context,
                      [&](const ProcessLauncher::Result&) { ++calls; });
        // Waits until the child shows up in /proc; deleting the context earlier might test a
        // program that was not yet running. The count of 1 relies on earlier tests leaving no
        // child behind.
        QTRY_COMPARE(childrenOfThisProcess().size(), 1);
        delete context;
        // sleep would last 30 seconds, far beyond the default wait of QTRY_VERIFY, so an empty
        // list means that it was killed rather than ended by itself.
        QTRY_VERIFY(childrenOfThisProcess().isEmpty());
        QTest::qWait(20);
        QCOMPARE(calls, 0);
    }

    // The fake installs itself, records and runs nothing.
    void fakeRecordsAndRunsNothing()
    {
        {
            // The inner scope bounds the fake's life: its destructor has to give instance() back,
            // which is checked after the closing brace.
            RecordingProcessLauncher fake;
            QCOMPARE(&ProcessLauncher::instance(), static_cast<ProcessLauncher*>(&fake));
            auto r = ProcessLauncher::instance().run(QStringLiteral("sudo"),
                                                     {QStringLiteral("-S"), QStringLiteral("halt")},
                                                     QByteArray("pw\n"));
            QVERIFY(r.ok());
            // No result is set for ssh, so the process object is returned without being started.
            // It is a child of this test object, but is deleted here rather than at the end of the
            // whole run.
            QProcess* p = ProcessLauncher::instance().start(QStringLiteral("ssh"), {QStringLiteral("-N")}, this);
            QCOMPARE(p->state(), QProcess::NotRunning);
            delete p;
            QVERIFY(ProcessLauncher::instance().startDetached(QStringLiteral("firefox"), {}));

            // One entry each for run(), start() and startDetached(), in call order, so index 0 is
            // the sudo call with its input.
            QCOMPARE(fake.calls().size(), 3);
            QCOMPARE(fake.calls().at(0).program, QStringLiteral("sudo"));
            QCOMPARE(fake.calls().at(0).arguments, QStringList({"-S", "halt"}));
            QCOMPARE(fake.calls().at(0).input, QByteArray("pw\n"));
            QCOMPARE(fake.callsOf(QStringLiteral("ssh")).size(), 1);

            // started and finished are set as well, so that exit code 3 describes a program that
            // ran to its end and failed.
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
        // The exit status travels as an int and is cast back to the enum in the test.
        QTest::addColumn<bool>("started");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("exitStatus");
        QTest::newRow("exit 0") << true << 0 << int(QProcess::NormalExit);
        QTest::newRow("exit 2") << true << 2 << int(QProcess::NormalExit);
        QTest::newRow("crashed") << true << 0 << int(QProcess::CrashExit);
        // The one row that expects errorOccurred with FailedToStart in place of finished.
        QTest::newRow("not started") << false << -1 << int(QProcess::CrashExit);
    }
    void fakeEndsStartedProgramsWithTheirResult()
    {
        QFETCH(bool, started);
        QFETCH(int, exitCode);
        QFETCH(int, exitStatus);
        // QSignalSpy keeps signal arguments as QVariants, which needs these types known to the
        // meta-type system.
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
        // ssh has no canned result, so this process must stay silent while the other one ends.
        QProcess* never = ProcessLauncher::instance().start(QStringLiteral("ssh"), {}, this);
        // The spies are attached after start() has returned. That misses nothing because the fake
        // emits from the event loop, as the zero count below confirms.
        QSignalSpy finished(p, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
        QSignalSpy failed(p, &QProcess::errorOccurred);
        QSignalSpy neverFinished(never, QOverload<int, QProcess::ExitStatus>::of(&QProcess::finished));
        QCOMPARE(finished.count() + failed.count(), 0); // not before the event loop runs
        // Counts both signals together: a started program gives one finished, a program that did
        // not start gives one errorOccurred.
        QTRY_COMPARE(finished.count() + failed.count(), 1);
        if (started) {
            QCOMPARE(finished.at(0).at(0).toInt(), exitCode);
            QCOMPARE(finished.at(0).at(1).value<QProcess::ExitStatus>(), QProcess::ExitStatus(exitStatus));
        } else {
            QCOMPARE(failed.at(0).at(0).value<QProcess::ProcessError>(), QProcess::FailedToStart);
        }
        // One more pass of the event loop gives the process without a result a chance to end
        // wrongly.
        QCoreApplication::processEvents();
        QCOMPARE(neverFinished.count(), 0);
        QCOMPARE(fake.callsOf(QStringLiteral("filepush")).size(), 1);
        QCOMPARE(fake.callsOf(QStringLiteral("filepush")).at(0).mode, RecordingProcessLauncher::Mode::Start);
        delete p;
        delete never;
    }

    // The fake's asynchronous form: recorded, answered through the event loop with the
    // canned result, or held until the test releases it.
    void fakeRunAsync()
    {
        RecordingProcessLauncher fake;
        QObject context;
        QList<ProcessLauncher::Result> results;
        // Shared by all calls below, so the size of results is the total number of answers and the
        // index is their order.
        auto collect = [&](const ProcessLauncher::Result& r) { results.append(r); };
        ProcessLauncher::instance().runAsync(QStringLiteral("sync"), {}, QByteArray(), 1000, &context, collect);
        QVERIFY(results.isEmpty());
        QTRY_COMPARE(results.size(), 1);
        QVERIFY(results.at(0).ok());

        fake.setResult(QStringLiteral("sudo"), RecordingProcessLauncher::failure(1, "incorrect password"));
        fake.hold(QStringLiteral("sudo"));
        ProcessLauncher::instance().runAsync(QStringLiteral("sudo"), {QStringLiteral("-S"), QStringLiteral("date")},
                                             QByteArray("pw\n"), 1000, &context, collect);
        QCOMPARE(fake.heldCount(QStringLiteral("sudo")), 1);
        // A zero timer proves that the event loop has turned while sudo is held. Without it, an
        // unchanged count could just mean that nothing had been processed yet.
        bool ticked = false;
        QTimer::singleShot(0, &context, [&] { ticked = true; });
        QTRY_VERIFY(ticked);
        QCOMPARE(results.size(), 1);
        // The first release finds the held call and returns true; the second finds none left and
        // returns false.
        QVERIFY(fake.release(QStringLiteral("sudo")));
        QVERIFY(!fake.release(QStringLiteral("sudo")));
        QTRY_COMPARE(results.size(), 2);
        QVERIFY(!results.at(1).ok());
        QCOMPARE(results.at(1).exitCode, 1);
        QCOMPARE(results.at(1).standardError, QByteArray("incorrect password"));

        const RecordingProcessLauncher::Call call = fake.callsOf(QStringLiteral("sudo")).at(0);
        QCOMPARE(call.mode, RecordingProcessLauncher::Mode::Async);
        QCOMPARE(call.input, QByteArray("pw\n"));

        // A context gone before the answer hears nothing.
        {
            // Destroyed at the closing brace, before the event loop runs again, so the answer has
            // no context left to go to.
            QObject shortLived;
            ProcessLauncher::instance().runAsync(QStringLiteral("sudo"), {}, QByteArray(), 1000, &shortLived,
                                                 collect);
        }
        fake.releaseAll();
        QTest::qWait(20);
        // Still two: the answer of sync and that of the first sudo call.
        QCOMPARE(results.size(), 2);
    }

    // With a substitute the fake does run something: the call names filepush, but /bin/echo gets
    // the arguments, and its real output comes back.
    void fakeSubstitutesAProgram()
    {
        RecordingProcessLauncher fake;
        fake.setSubstitute(QStringLiteral("filepush"), QStringLiteral("/bin/echo"));
        auto r = ProcessLauncher::instance().run(QStringLiteral("filepush"), {QStringLiteral("x")});
        QVERIFY(r.ok());
        QCOMPARE(r.standardOutput, QByteArray("x\n"));
    }

    // The default has to be read before set() stores another path. Afterwards get() gives the
    // stored path while defaultPath() still gives the built-in one.
    void systemPathsHaveDefaultsAndSettings()
    {
        QCOMPARE(SystemPaths::get(SystemPaths::Mtab), QStringLiteral("/etc/mtab"));
        QCOMPARE(SystemPaths::get(SystemPaths::WebJsonFolder), QStringLiteral("/var/www/html/jsons/"));
        SystemPaths::set(SystemPaths::Mtab, m_settingsDir.filePath(QStringLiteral("mtab")));
        QCOMPARE(SystemPaths::get(SystemPaths::Mtab), m_settingsDir.filePath(QStringLiteral("mtab")));
        QCOMPARE(SystemPaths::defaultPath(SystemPaths::Mtab), QStringLiteral("/etc/mtab"));
        // Casting each number to a Key relies on the keys running from 0 to KeyCount - 1 without
        // gaps.
        for (int k = 0; k < SystemPaths::KeyCount; ++k)
            QVERIFY(!SystemPaths::defaultPath(SystemPaths::Key(k)).isEmpty());
    }

private:
    // Process ids of this test's living children (from /proc).
    static QStringList childrenOfThisProcess()
    {
        QStringList out;
        const QString self = QString::number(QCoreApplication::applicationPid());
        for (const QString& pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            QFile stat(QStringLiteral("/proc/") + pid + QStringLiteral("/stat"));
            // Skips folders of /proc that are not processes, and processes that ended after the
            // listing.
            if (!stat.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromLatin1(stat.readAll());
            // The program name stands in brackets and may itself hold blanks or brackets, so the
            // split starts after the last closing one. From "42 (my prog) S 17 ..." this leaves "S
            // 17 ...": field 0 is the state, field 1 the parent's id.
            const QStringList fields = text.mid(text.lastIndexOf(QLatin1Char(')')) + 2).split(QLatin1Char(' '));
            // State Z is a process that has ended but has not been waited for; it no longer counts
            // as living.
            if (fields.size() > 1 && fields.at(1) == self && fields.at(0) != QLatin1String("Z"))
                out << pid;
        }
        return out;
    }

    // Holds the settings for as long as the test object lives and removes the folder with it.
    QTemporaryDir m_settingsDir;
};

QTEST_GUILESS_MAIN(TestProcessLauncher)
#include "tst_processlauncher.moc"
