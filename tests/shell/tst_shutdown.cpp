// Shut-down of the panel through the process launcher (the recording fake: nothing halts):
// the question (asked in both kinds of installation), the choice between halt, desktop
// log-out and quit by installation kind and access level (a Yes counts only at a level that
// may shut down), the key X, and a failed alarm-history save.
#include "alarmstatusreport.h"
#include "formgeneral.h"
#include "formuserlogin.h"
#include "myqlineedit.h"
#include "recordingprocesslauncher.h"
#include "shellfixture.h"
#include "shellsettings.h"

#include "pageharness.h"
#include "mainwindowpages.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using namespace PanelState;
using PressconTest::PageHarness;

class TestShutdown : public QObject {
    Q_OBJECT

    formGeneral* w = nullptr;
    QList<int> m_exits;

    int stopCount() const { return static_cast<formCtrlSOptions*>(w->optionsPage)->stopCount; }
    // Signed in at `level` in the panel and in the engine (a refused sign-in, -1, leaves the
    // engine at 0).
    void signedInAt(int level)
    {
        currentAccessLevel = level;
        w->dataStore->accessLevel(std::max(level, 0));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_settings.isValid());
        QSettings settings(QStringLiteral("Solvane Soft"), QStringLiteral("presscon"));
        settings.setValue(ShellSettings::kSudoPassword, "sudo-S3cret");
        settings.sync();
        m_harness.reset(new PageHarness(ShellTest::dbFixture(), PageHarness::WithController));
        QVERIFY2(m_harness->isReady(), qPrintable(m_harness->error()));
        m_boxes.reset(new ShellTest::BoxRecorder);
        m_launcher.reset(new RecordingProcessLauncher);
        applicationDir = m_harness->dir();
        w = new formGeneral;
        w->keyboardConnectionName = QStringLiteral("no-keyboard-bus");
        w->shutdownSettleMs = 10;
        w->haltGraceMs = 10;
        w->exitProgram = [this](int code) { m_exits.append(code); };
        w->show();
        QTRY_VERIFY_WITH_TIMEOUT(w->pagesLoaded, 20000);
    }

    void cleanupTestCase()
    {
        delete w;
        m_launcher.reset();
        m_boxes.reset();
        m_harness.reset();
    }

    void init()
    {
        m_exits.clear();
        m_launcher->clear();
        m_boxes->boxes.clear();
        QFile::remove("shutdown");
    }

    // An alarm history that cannot be saved stops the shut-down before anything is
    // stopped, and the operator is told; the services go on (an alarm is still reported).
    // Runs first: every service of the panel is still there.
    void failedAlarmHistory()
    {
        developmentInstall = true;
        signedInAt(3);
        w->alarmsPage->setHistoryLines({"01.01.2025 10:00:00\tPump4_pressure low"});
        QFile::remove("AlarmsHistory.txt");
        QVERIFY(QDir().mkdir("AlarmsHistory.txt"));
        const int stops = stopCount();
        m_boxes->answer = QMessageBox::Yes;

        w->comShutdownPressed();

        QCOMPARE(m_boxes->boxes.size(), 2); // the question, then the failure
        QVERIFY(m_boxes->boxes[1].text.startsWith("The alarm history could not be saved!"));
        QCOMPARE(stopCount(), stops);
        QVERIFY(m_exits.isEmpty());
        QVERIFY(!QFile::exists("shutdown"));
        QVERIFY(m_launcher->calls().isEmpty());
        QVERIFY(QDir().rmdir("AlarmsHistory.txt"));

        // Reports, cloud, capture, updates, USB and tunnel still run: a new alarm is reported.
        QVERIFY(w->report && w->cloud && w->capture && w->updates && w->usb && w->tunnel);
        QVERIFY(QDir().mkpath("production"));
        QVERIFY(w->dataStore->setValue("EnJsonAll", true));
        QVERIFY(w->dataStore->setValue("RvPrdPcs", 17));
        QTRY_COMPARE(w->findChild<QLabel*>("actCycleNum")->text(), QString("17"));
        QSignalSpy written(w->report, &AlarmStatusReport::documentWritten);
        w->alarmsPage->setActiveAlarms({"Pump4_pressure low"});
        for (int i = 0; i < 11 && written.isEmpty(); ++i)
            w->showTime();
        QCOMPARE(written.size(), 1);
        QVERIFY(QFile::exists(written.first().first().toString()));
        w->alarmsPage->setActiveAlarms({});
        QVERIFY(w->dataStore->setValue("EnJsonAll", false));

        // Saved: the lines are in the file.
        m_boxes->boxes.clear();
        w->comShutdownPressed();
        QCOMPARE(m_exits, QList<int>({0}));
        QVERIFY(QFile::exists("shutdown"));
        QCOMPARE(stopCount(), stops + 1);
        QFile history("AlarmsHistory.txt");
        QVERIFY(history.open(QIODevice::ReadOnly));
        QCOMPARE(history.readAll(), QByteArray("01.01.2025 10:00:00\tPump4_pressure low"));
    }

    void shutdown_data()
    {
        QTest::addColumn<bool>("production");
        QTest::addColumn<bool>("gnome");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("answer");
        QTest::addColumn<QString>("program"); // what is started ("" none)
        QTest::addColumn<bool>("ends");
        const int yes = QMessageBox::Yes;
        const int no = QMessageBox::No;
        QTest::newRow("development, answer no") << false << false << 3 << no << "" << false;
        QTest::newRow("development, level 0: refused after the question") << false << false << 0 << yes << "" << false;
        QTest::newRow("development, level 1 halts") << false << false << 1 << yes << "sudo" << true;
        QTest::newRow("development, level 98 halts") << false << false << 98 << yes << "sudo" << true;
        QTest::newRow("development, level 99 quits") << false << false << 99 << yes << "" << true;
        QTest::newRow("development, level -1: refused after the question") << false << false << -1 << yes << ""
                                                                             << false;
        QTest::newRow("production, answer no") << true << false << 3 << no << "" << false;
        QTest::newRow("production, level 3 halts") << true << false << 3 << yes << "sudo" << true;
        QTest::newRow("production, level 5 GNOME") << true << true << 5 << yes << "gnome-session-quit" << true;
        QTest::newRow("production, level 100 LXDE") << true << false << 100 << yes << "lxsession-logout" << true;
        QTest::newRow("production, level -1: refused after the question") << true << false << -1 << yes << ""
                                                                            << false;
    }

    void shutdown()
    {
        QFETCH(bool, production);
        QFETCH(bool, gnome);
        QFETCH(int, level);
        QFETCH(int, answer);
        QFETCH(QString, program);
        QFETCH(bool, ends);
        developmentInstall = !production;
        isUbuntu = gnome;
        signedInAt(level);
        m_boxes->answer = answer;
        const int stops = stopCount();
        ShellTest::LogCapture log;

        w->comShutdownPressed();

        // The same question in both kinds: nothing runs before Yes.
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_boxes->boxes[0].text, QString("Do you really want system shutdown?"));
        QCOMPARE(m_boxes->boxes[0].informativeText, QString("Press Yes to confirm.\nPress No to discard."));
        QCOMPARE(m_boxes->boxes[0].icon, QMessageBox::Question);
        QCOMPARE(m_boxes->boxes[0].buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(m_exits, ends ? QList<int>({0}) : QList<int>());
        QCOMPARE(QFile::exists("shutdown"), ends);
        QCOMPARE(stopCount(), stops + (ends ? 1 : 0));
        QStringList programs;
        for (const auto& call : m_launcher->calls())
            programs << call.program;
        QCOMPARE(programs, program.isEmpty() ? QStringList() : QStringList({program}));
        if (program == "sudo") {
            const auto call = m_launcher->calls().first();
            QCOMPARE(call.arguments, QStringList({"-S", "halt"}));
            QCOMPARE(call.input, QByteArray("sudo-S3cret\n"));
        } else if (program == "gnome-session-quit") {
            QCOMPARE(m_launcher->calls().first().arguments, QStringList({"--power-off"}));
        } else if (program == "lxsession-logout") {
            QCOMPARE(m_launcher->calls().first().mode, RecordingProcessLauncher::Mode::Detached);
            QVERIFY(m_launcher->calls().first().arguments.isEmpty());
        }
        QVERIFY(!log.text().contains("S3cret"));
    }

    // A tap on either shut-down button of a development installation (scripts/run) asks
    // first, as in the production kind: No halts nothing, Yes halts.
    void buttonTapAsks_data()
    {
        QTest::addColumn<bool>("onUserSettings"); // the user settings page's button
        QTest::addColumn<int>("answer");
        QTest::newRow("header button, no") << false << int(QMessageBox::No);
        QTest::newRow("header button, yes") << false << int(QMessageBox::Yes);
        QTest::newRow("user settings button, no") << true << int(QMessageBox::No);
        QTest::newRow("user settings button, yes") << true << int(QMessageBox::Yes);
    }
    void buttonTapAsks()
    {
        QFETCH(bool, onUserSettings);
        QFETCH(int, answer);
        developmentInstall = true;
        isUbuntu = false;
        signedInAt(3);
        m_boxes->answer = answer;
        QPushButton* button = onUserSettings
            ? w->userSettingPage->findChild<QPushButton*>("pbShutDown")
            : w->findChild<QPushButton*>("comShutdown");
        QVERIFY(button);
        button->setEnabled(true);

        button->click();

        const bool halts = answer == QMessageBox::Yes;
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_boxes->boxes[0].text, QString("Do you really want system shutdown?"));
        QCOMPARE(m_launcher->callsOf("sudo").size(), halts ? 1 : 0);
        QCOMPARE(m_launcher->calls().size(), halts ? 1 : 0);
        QCOMPARE(m_exits, halts ? QList<int>({0}) : QList<int>());
        QCOMPARE(QFile::exists("shutdown"), halts);
    }

    // The key X: the shut-down button's level (the button enabled: a signed-in user of
    // level 1 or more, an automatic guest included) and its question, in both kinds of
    // installation - a key is pressed by mistake more easily than the button.
    void keyX_data()
    {
        QTest::addColumn<bool>("production");
        QTest::addColumn<int>("guestLevel"); // the automatic guest's level (EnAutoLogin)
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("asked");
        QTest::addColumn<bool>("halts");
        const int yes = QMessageBox::Yes;
        const int no = QMessageBox::No;
        QTest::newRow("development, level 0") << false << 0 << yes << false << false;
        QTest::newRow("development, guest level 2, no") << false << 2 << no << true << false;
        QTest::newRow("development, guest level 2, yes") << false << 2 << yes << true << true;
        QTest::newRow("production, level 0") << true << 0 << yes << false << false;
        QTest::newRow("production, guest level 1, no") << true << 1 << no << true << false;
        QTest::newRow("production, guest level 1, yes") << true << 1 << yes << true << true;
    }
    void keyX()
    {
        QFETCH(bool, production);
        QFETCH(int, guestLevel);
        QFETCH(int, answer);
        QFETCH(bool, asked);
        QFETCH(bool, halts);
        developmentInstall = !production;
        isUbuntu = false;
        // The automatic guest signs in as the panel does it.
        QVERIFY(w->dataStore->setValue("EnAutoLogin", guestLevel));
        w->loginOverlay->showSignInForm();
        w->loginOverlay->userField->clear();
        w->loginOverlay->passwordField->clear();
        w->loginAccessReq();
        QCOMPARE(currentAccessLevel, guestLevel);
        QCOMPARE(w->findChild<QPushButton*>("comShutdown")->isEnabled(), guestLevel >= 1);
        m_boxes->answer = answer;
        m_boxes->boxes.clear();
        m_launcher->clear();

        QKeyEvent press(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, "x");
        QApplication::sendEvent(w, &press);

        QCOMPARE(m_boxes->boxes.size(), asked ? 1 : 0);
        if (asked)
            QCOMPARE(m_boxes->boxes[0].text, QString("Do you really want system shutdown?"));
        QCOMPARE(m_exits, halts ? QList<int>({0}) : QList<int>());
        QCOMPARE(m_launcher->callsOf("sudo").size(), halts ? 1 : 0);
        QCOMPARE(QFile::exists("shutdown"), halts);
    }

private:
    ShellTest::IsolatedSettings m_settings;
    std::unique_ptr<PageHarness> m_harness;
    std::unique_ptr<ShellTest::BoxRecorder> m_boxes;
    std::unique_ptr<RecordingProcessLauncher> m_launcher;
};

QTEST_MAIN(TestShutdown)
#include "tst_shutdown.moc"
