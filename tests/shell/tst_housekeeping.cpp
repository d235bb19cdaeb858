// The main window's slow duties against a controller stand-in on loopback: the heater
// trend, the language-change restart, the production page's machine state for the cloud
// report, the automatic-purge box, and the housekeeping runs (OPC UA start, ejector
// position label, start-up cycle prompt, cycle-start button, maintenance reminders) and the
// restart once the controller is back after an update.
#include "contexttranslator.h"
#include "mainwindowfixture.h"

#include "formhome.h"
#include "mainwindowpages.h"
#include "plcsimserver.h"
#include "servicevalues.h"
#include "updatearchives.h"

#include <mivo/widgets/plot/dataset.h>

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QtTest>

using namespace PanelState;
using PressconTest::PageHarness;

class TestHousekeeping : public QObject {
    Q_OBJECT

    ShellTest::MainWindowFixture f;
    formGeneral* w = nullptr;

    // Sets a controller variable and waits until the main window's store has it.
    void controllerInt(const char* name, int value) { QVERIFY(f.controllerInt(name, value)); }

    // Every mode source off, and the ticks until the panel has seen it.
    void allModesOff()
    {
        for (const char* name : {"HMI_StsAlr", "HMI_StsMan", "HMI_StsMStp", "HMI_StsAut", "HMI_StsS_A",
                                 "HMI_StsHeat"})
            QVERIFY(f.harness->setControllerBool(name, false));
        QVERIFY(f.tickUntil([] { return (statusFlags & 0x3f) == 0; }));
    }

    void raise(const char* source, int bit)
    {
        QVERIFY(f.harness->setControllerBool(source, true));
        QVERIFY(f.tickUntil([bit] { return statusFlags & (1 << bit); }));
    }

    QLabel* label(const char* name) { return w->findChild<QLabel*>(QLatin1String(name)); }
    QFrame* frame(const char* name) { return w->findChild<QFrame*>(QLatin1String(name)); }

private slots:
    void initTestCase()
    {
        QVERIFY2(f.setUp(), qPrintable(f.error));
        w = f.w;
    }

    void cleanupTestCase() { f.tearDown(); }

    void init()
    {
        f.boxes->clear();
        f.exitCodes.clear();
    }

    // Heating on empties the five curves and samples once per refresh cycle: after ten
    // cycles the lists hold ten samples numbered 0..9; off and on again starts over.
    void heaterTrend()
    {
        allModesOff();
        const int temperatures[5] = {2105, 1998, 1875, 1702, 1500};
        for (int k = 0; k < 5; ++k)
            controllerInt(qPrintable(QStringLiteral("PVTeZ%1").arg(k)), temperatures[k]);
        pageGraph->nozzle->setPoints(std::vector<double>{1, 2}, std::vector<double>{3, 4}, false);
        raise("HMI_StsHeat", 5);
        QVERIFY(pageGraph->nozzle->points().empty());
        QVERIFY(w->heatingTrendOn);
        // The rising tick may itself have run the slow group.
        const int first = w->heaterSampleCount;
        QVERIFY(first <= 1);
        for (int i = 0; i < 10; ++i)
            f.cycle();
        const int n = first + 10;
        QCOMPARE(w->heaterSampleCount, n);
        QCOMPARE(int(pageGraph->heaterSampleNumbers.size()), n);
        for (int i = 0; i < n; ++i)
            QCOMPARE(pageGraph->heaterSampleNumbers[i], double(i));
        for (int k = 0; k < 5; ++k) {
            QCOMPARE(int(pageGraph->heaterTemperatures[k].size()), n);
            QCOMPARE(pageGraph->heaterTemperatures[k][n - 1], double(float(temperatures[k]) * 0.1f));
        }
        QVERIFY(f.harness->setControllerBool("HMI_StsHeat", false));
        QVERIFY(f.tickUntil([] { return !(statusFlags & StatusHeating); }));
        QCOMPARE(w->heaterSampleCount, 0);
        // Sampling stops; the lists stay until heating restarts.
        const auto kept = pageGraph->heaterSampleNumbers.size();
        f.cycle();
        QCOMPARE(pageGraph->heaterSampleNumbers.size(), kept);
        raise("HMI_StsHeat", 5);
        f.cycle();
        f.cycle();
        QVERIFY(w->heaterSampleCount >= 2 && w->heaterSampleCount <= 3);
        QCOMPARE(int(pageGraph->heaterSampleNumbers.size()), w->heaterSampleCount);

        // Heating that stays on: the lists keep the last window of samples, numbered on.
        const int window = formGeneral::kHeaterTrendWindow;
        for (int c = 0; c < 2; ++c) {
            const int taken = window + 40 + c;
            w->heaterSampleCount = taken;
            for (auto* list : {&pageGraph->heaterSampleNumbers, &pageGraph->heaterTemperatures[0]})
                list->assign(size_t(window), 1.0);
            f.cycle();
            QCOMPARE(w->heaterSampleCount, taken + 1);
            QCOMPARE(int(pageGraph->heaterSampleNumbers.size()), window);
            QCOMPARE(pageGraph->heaterSampleNumbers.back(), double(taken));
            for (int k = 0; k < 5; ++k) {
                QCOMPARE(int(pageGraph->heaterTemperatures[k].size()), window);
                QCOMPARE(pageGraph->heaterTemperatures[k].back(), double(float(temperatures[k]) * 0.1f));
            }
        }
        allModesOff();
    }

    // The language page marks the change; the slow group asks once. Yes stores the new
    // language and ends the program; No gives the controller the shown language back.
    void languageChange_data()
    {
        QTest::addColumn<int>("answer");
        QTest::newRow("yes") << int(QMessageBox::Yes);
        QTest::newRow("no") << int(QMessageBox::No);
    }

    void languageChange()
    {
        QFETCH(int, answer);
        QFile::remove(QStringLiteral("curr_language"));
        shownLanguage = 1;
        w->dataStore->setValue("Language", 3);
        languageChangePending = true;
        f.boxes->answer = answer;
        f.cycle();
        QVERIFY(!languageChangePending);
        QCOMPARE(f.boxes->boxes.size(), 1);
        QCOMPARE(f.boxes->boxes[0].text, QString("Language selections changed! HMI must be reboot!"));
        QCOMPARE(f.boxes->boxes[0].informativeText, QString("Press Yes to confirm and reboot.\nPress No to discard."));
        QVERIFY(f.boxes->boxes[0].flags & Qt::WindowStaysOnTopHint);
        QFile stored(QStringLiteral("curr_language"));
        if (answer == QMessageBox::Yes) {
            QVERIFY(stored.open(QIODevice::ReadOnly));
            QCOMPARE(stored.readAll(), QByteArray("3"));
            QCOMPARE(f.exitCodes, QList<int>{0});
        } else {
            QVERIFY(!stored.exists());
            QVERIFY(f.exitCodes.isEmpty());
            QCOMPARE(w->dataStore->getValueAsInt("Language"), 1);
        }
        // Asked once per change.
        f.cycle();
        QCOMPARE(f.boxes->boxes.size(), 1);
        f.boxes->answer = QMessageBox::Ok;
    }

    // The production page's machine state follows the modes while the cloud upload is on.
    void machineState_data()
    {
        QTest::addColumn<bool>("cloud");
        QTest::addColumn<int>("from");
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("bit");
        QTest::addColumn<int>("goodPieces");
        QTest::addColumn<int>("to");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("alarmText");
        QTest::newRow("mould change to start-up") << true << 1 << "HMI_StsAut" << 3 << 0 << 2 << "pbAvviamento" << "";
        QTest::newRow("inactivity to start-up") << true << 5 << "HMI_StsS_A" << 4 << 0 << 2 << "pbAvviamento" << "";
        QTest::newRow("alarm to production") << true << 4 << "HMI_StsAut" << 3 << 7 << 3 << "pbProduzione" << "";
        QTest::newRow("manual to production") << true << 6 << "HMI_StsS_A" << 4 << 7 << 3 << "pbProduzione" << "";
        QTest::newRow("production to alarm") << true << 3 << "HMI_StsAlr" << 0 << 7 << 4 << "pbAllarme" << "ALARM";
        QTest::newRow("production to manual") << true << 3 << "HMI_StsMan" << 1 << 7 << 6 << "pbAllarme" << "MANUAL";
        QTest::newRow("inactivity to mould change") << true << 5 << "HMI_StsMStp" << 2 << 0 << 1 << "pbCambioStampo" << "";
        QTest::newRow("set-up with pieces stays") << true << 5 << "HMI_StsMStp" << 2 << 7 << 5 << "" << "";
        QTest::newRow("cloud off: no change") << false << 1 << "HMI_StsAut" << 3 << 0 << 1 << "" << "";
    }

    void machineState()
    {
        QFETCH(bool, cloud);
        QFETCH(int, from);
        QFETCH(QString, source);
        QFETCH(int, bit);
        QFETCH(int, goodPieces);
        QFETCH(int, to);
        QFETCH(QString, button);
        QFETCH(QString, alarmText);
        allModesOff();
        controllerInt("RvPrdPcsG", goodPieces);
        controllerInt("RStatVexo", 0);
        controllerInt("SStartupCC", 0);
        formTabProducounter* production = w->tabProducounter;
        production->machineState = from;
        production->pbAllarme->setText(QStringLiteral("pbAllarme"));
        uniqueJsonCode = QStringLiteral("before");
        clavoraEnabled = cloud;
        raise(qPrintable(source), bit);
        clavoraEnabled = false;
        QCOMPARE(production->machineState, to);
        if (to == from) {
            QCOMPARE(uniqueJsonCode, QString("before"));
            QCOMPARE(w->dataStore->getValueAsInt("RStatVexo"), 0);
        } else {
            QCOMPARE(w->dataStore->getValueAsInt("RStatVexo"), to);
            QVERIFY(production->findChild<QPushButton*>(button)->isChecked());
            QCOMPARE(uniqueJsonCode != QLatin1String("before"), to <= 3);
            QCOMPARE(w->dataStore->getValueAsInt("SStartupCC"), to <= 2 ? 10 : 0);
            if (!alarmText.isEmpty())
                QCOMPARE(production->pbAllarme->text(), alarmText);
        }
        allModesOff();
    }

    // Manual mode enables the automatic-purge box for a user at its edit level; the
    // automatic modes disable it and reset the step requests.
    void autoPurgeAndStepRequests()
    {
        allModesOff();
        QWidget* injector = w->bottomPages.value(1);
        QVERIFY(injector);
        QWidget* box = injector->findChild<QWidget*>(QStringLiteral("enableAutoPurge"));
        if (!box) {
            box = new QCheckBox(injector);
            box->setObjectName(QStringLiteral("enableAutoPurge"));
        }
        const int level = w->dataStore->getDescription("MSEnbAutPrg").editLevel();
        const int savedLevel = currentAccessLevel;
        currentAccessLevel = level;
        box->setEnabled(false);
        raise("HMI_StsMan", 1);
        QVERIFY(box->isEnabled());
        w->dataStore->setValue("HMI_ReqSbpCor2", true);
        w->dataStore->setValue("HMI_ReqSbpUScr1", true);
        QVERIFY(f.harness->setControllerBool("HMI_StsMan", false));
        raise("HMI_StsAut", 3);
        QVERIFY(!box->isEnabled());
        QVERIFY(!w->dataStore->getValueAsBool("HMI_ReqSbpCor2"));
        QVERIFY(!w->dataStore->getValueAsBool("HMI_ReqSbpUScr1"));
        QVERIFY(w->tabProducounter->isAutomaticRunning());
        allModesOff();
        QVERIFY(!w->tabProducounter->isAutomaticRunning());
        currentAccessLevel = savedLevel;
    }

    // The OPC UA server is started by the housekeeping once the link is online, once per run
    // of the program.
    void opcUaStartedOnce()
    {
        auto* options = qobject_cast<formCtrlSOptions*>(w->optionsPage);
        QVERIFY(options);
        f.cycle(); // the link watch has seen the link online
        w->dataStore->setValue("MAuEnOpcUa", false);
        w->timer1min();
        QCOMPARE(options->startCount, 0);
        w->dataStore->setValue("MAuEnOpcUa", true);
        w->timer1min();
        QCOMPARE(options->startCount, 1);
        w->timer1min();
        w->dataStore->setValue("MAuEnOpcUa", false);
        w->timer1min();
        w->dataStore->setValue("MAuEnOpcUa", true);
        w->timer1min();
        QCOMPARE(options->startCount, 1);
        w->dataStore->setValue("MAuEnOpcUa", false);
    }

    void ejectorPositionLabel_data()
    {
        QTest::addColumn<int>("hardware");
        QTest::addColumn<bool>("analog");
        QTest::newRow("0 encoder") << 0 << false;
        QTest::newRow("1 encoder") << 1 << false;
        QTest::newRow("2 analog") << 2 << true;
        QTest::newRow("3 encoder") << 3 << false;
    }

    void ejectorPositionLabel()
    {
        QFETCH(int, hardware);
        QFETCH(bool, analog);
        controllerInt("HwCfgEj", hardware);
        w->timer1min();
        QCOMPARE(label("actEjector")->isHidden(), analog);
        QCOMPARE(label("actEjectorADC")->isHidden(), !analog);
    }

    // In automatic start-up the panel asks to go into production one cycle before the
    // start-up count is reached; the answer comes from the question frame.
    void startupCyclePrompt_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("done");
        QTest::addColumn<bool>("asked");
        QTest::newRow("one cycle left") << 2 << 10 << 9 << true;
        QTest::newRow("count reached") << 2 << 10 << 10 << true;
        QTest::newRow("two cycles left") << 2 << 10 << 8 << false;
        QTest::newRow("not in start-up") << 3 << 10 << 9 << false;
        QTest::newRow("nothing counted") << 2 << 10 << 0 << false;
    }

    void startupCyclePrompt()
    {
        QFETCH(int, state);
        QFETCH(int, wanted);
        QFETCH(int, done);
        QFETCH(bool, asked);
        allModesOff();
        raise("HMI_StsAut", 3);
        w->tabProducounter->machineState = state;
        controllerInt("SStartupCC", wanted);
        controllerInt("RvStartupCC", done);
        QFrame* question = frame("frameComandi");
        question->hide();
        w->timer1min();
        QCOMPARE(question->isVisible(), asked);
        if (asked) {
            QCOMPARE(question->findChild<QLabel*>("label_7")->text(),
                     QString("Sei in ciclo da 10 cicli. Vuoi passare in produzione?"));
            QVERIFY(question->findChild<QLabel*>("labelTimeout")->isHidden());
            PageHarness::saveScreen(w, QStringLiteral("housekeeping_startup_prompt"));
            question->hide();
        }
        allModesOff();
    }

    // With the question up and both counts cleared by the controller, the first good piece
    // moves the page into production.
    void startupEndsInProduction()
    {
        allModesOff();
        raise("HMI_StsAut", 3);
        formTabProducounter* production = w->tabProducounter;
        production->machineState = 2;
        production->pbProduzione->setChecked(false);
        controllerInt("SStartupCC", 0);
        controllerInt("RvStartupCC", 0);
        controllerInt("RvPrdPcsG", 1);
        controllerInt("RStatVexo", 0);
        frame("frameComandi")->show();
        w->timer1min();
        QCOMPARE(production->machineState, 3);
        QVERIFY(production->pbProduzione->isChecked());
        QVERIFY(frame("frameComandi")->isHidden());
        QCOMPARE(w->dataStore->getValueAsInt("RStatVexo"), 3);
        allModesOff();
    }

    // A start-up count already past its set-point clears the set-point.
    void startupSetpointReset_data()
    {
        QTest::addColumn<int>("wanted");
        QTest::addColumn<int>("done");
        QTest::addColumn<int>("after");
        QTest::newRow("passed") << 5 << 6 << 0;
        QTest::newRow("reached") << 5 << 5 << 5;
        QTest::newRow("no set-point") << 0 << 6 << 0;
    }

    void startupSetpointReset()
    {
        QFETCH(int, wanted);
        QFETCH(int, done);
        QFETCH(int, after);
        controllerInt("SStartupCC", wanted);
        controllerInt("RvStartupCC", done);
        w->timer1min();
        QCOMPARE(w->dataStore->getValueAsInt("SStartupCC"), after);
        controllerInt("RvStartupCC", 0);
    }

    void cycleStartButtonForServiceLevels()
    {
        const int saved = currentAccessLevel;
        formAlarmSettings* page = w->alarmSettingsPage;
        QVERIFY(page);
        currentAccessLevel = 99;
        w->timer1min();
        QVERIFY(!page->comStartCycle->isHidden());
        QVERIFY(!page->labelStartCycle->isHidden());
        currentAccessLevel = 98;
        w->timer1min();
        QVERIFY(page->comStartCycle->isHidden());
        QVERIFY(page->labelStartCycle->isHidden());
        currentAccessLevel = saved;
    }

    // Reminders due today write the day (week, month, year) into their last variable and
    // show on the job report dialog, their title in the operator's language over the
    // picture; two due the same day leave the later one shown. The job report opened
    // afterwards shows its sheet without the reminder's title.
    void maintenanceReminders()
    {
        ContextTranslator german;
        german.add(QStringLiteral("formGeneral"), QStringLiteral("Weekly Maintenance"),
                   QStringLiteral("Wöchentliche Wartung"));
        QCoreApplication::installTranslator(&german);
        auto removeGerman = qScopeGuard([&] { QCoreApplication::removeTranslator(&german); });
        const QDate day(2026, 12, 16); // a Wednesday of ISO week 51
        for (const char* name : {"SDailyCheck", "SWeeklyCheck", "SMontlyCheck", "S6MonthCheck", "SYearlyCheck",
                                 "LastDailyCheck", "LastWeeklyCheck", "LastMontlyCheck", "Last6MonthCheck",
                                 "LastYearlyCheck"})
            w->dataStore->setValue(name, 0);
        w->dataStore->setValue("SDailyCheck", 1);
        w->dataStore->setValue("SWeeklyCheck", 1);
        w->dataStore->setValue("WeeklyDayCheck", 3);
        w->dataStore->setValue("SYearlyCheck", 1);
        w->dataStore->setValue("YearlyDayCheck", 17); // tomorrow
        w->dataStore->setValue("YearlyMonthCheck", 12);
        w->dataStore->setValue("LastYearlyCheck", 2025);
        w->maintenanceReminders(day);
        QCOMPARE(w->dataStore->getValueAsInt("LastDailyCheck"), 16);
        QCOMPARE(w->dataStore->getValueAsInt("LastWeeklyCheck"), 51);
        QCOMPARE(w->dataStore->getValueAsInt("LastYearlyCheck"), 2025);
        dialogMaintenance* dialog = w->jobReportDialog;
        auto* reminderTitle = dialog->findChild<QLabel*>(QStringLiteral("reminderTitle"));
        QVERIFY(reminderTitle);
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->frameJobReport->isHidden());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Wöchentliche Wartung"));
        QVERIFY(reminderTitle->isVisible());
        QCOMPARE(reminderTitle->text(), QStringLiteral("Wöchentliche Wartung"));
        QVERIFY(QRect(QPoint(0, 0), dialog->size()).contains(reminderTitle->geometry()));
        QCOMPARE(dialog->styleSheet(), QString("background-image: url(:/weekly.png);"));
        QCOMPARE(dialog->size(), QSize(600, 840));
        PageHarness::saveScreen(dialog, QStringLiteral("housekeeping_maintenance_reminder"));
        dialog->hide();
        emit w->homePage->chooseFromMenu(QStringLiteral("menuMonitoring4"));
        QVERIFY(dialog->isVisible());
        QVERIFY(dialog->frameJobReport->isVisible());
        QVERIFY(reminderTitle->isHidden());
        dialog->hide();

        // Already shown today: nothing more. The next day only the daily one.
        w->maintenanceReminders(day);
        QVERIFY(dialog->isHidden());
        w->maintenanceReminders(day.addDays(1));
        QCOMPARE(dialog->windowTitle(), QString("Yearly Maintenance"));
        QVERIFY(dialog->frameJobReport->isHidden());
        QCOMPARE(reminderTitle->text(), QString("Yearly Maintenance"));
        QVERIFY(reminderTitle->isVisible());
        QCOMPARE(w->dataStore->getValueAsInt("LastDailyCheck"), 17);
        QCOMPARE(w->dataStore->getValueAsInt("LastYearlyCheck"), 2026);
        dialog->hide();

        // Switched off: the last value is cleared.
        w->dataStore->setValue("SDailyCheck", 0);
        w->maintenanceReminders(day.addDays(2));
        QCOMPARE(w->dataStore->getValueAsInt("LastDailyCheck"), 0);
        QVERIFY(dialog->isHidden());
        for (const char* name : {"SWeeklyCheck", "SYearlyCheck"})
            w->dataStore->setValue(name, 0);
    }

    // The idle restart after a day of uptime: when the program cannot end (the alarm
    // history cannot be saved) the run goes on with its later duties, and the next run
    // tries again.
    void idleRestartThatCannotHappenEndsNoRun()
    {
        allModesOff();
        QVERIFY(f.harness->setControllerBool("HMI_StsPwDrv", false));
        QVERIFY(f.harness->setControllerBool("SetUpEj_02", true));
        QVERIFY(PageHarness::waitUntil([&] { return w->dataStore->getValueAsBool("SetUpEj_02"); }));
        QVERIFY(f.tickUntil([] { return (statusFlags & 0x78) == 0; }));
        w->dataStore->setValue("SDailyCheck", 0);
        QFile::remove(QStringLiteral("AlarmsHistory.txt"));
        QVERIFY(QDir().mkdir(QStringLiteral("AlarmsHistory.txt")));
        uptimeSeconds = 86400;

        // 120 idle runs: the last one asks for the restart.
        for (int run = 0; run < 119; ++run)
            w->timer1min();
        QVERIFY(f.exitCodes.isEmpty());
        const int today = PanelState::panelClock.time.date().day();
        w->dataStore->setValue("SDailyCheck", 1);
        w->dataStore->setValue("LastDailyCheck", today % 28 + 1);
        w->timer1min();
        QVERIFY(f.exitCodes.isEmpty());
        QCOMPARE(w->dataStore->getValueAsInt("LastDailyCheck"), today);
        QVERIFY(w->jobReportDialog->isVisible());
        w->jobReportDialog->hide();

        // Tried again by the next run, and again nothing ends.
        w->dataStore->setValue("LastDailyCheck", today % 28 + 1);
        w->timer1min();
        QVERIFY(f.exitCodes.isEmpty());
        QCOMPARE(w->dataStore->getValueAsInt("LastDailyCheck"), today);
        w->jobReportDialog->hide();

        w->dataStore->setValue("SDailyCheck", 0);
        QVERIFY(f.harness->setControllerBool("SetUpEj_02", false));
        QVERIFY(PageHarness::waitUntil([&] { return !w->dataStore->getValueAsBool("SetUpEj_02"); }));
        uptimeSeconds = 0;
        w->timer1min();
        QVERIFY(QDir().rmdir(QStringLiteral("AlarmsHistory.txt")));
    }

    // A controller archive in the working folder is sent (scp and filepush through the
    // launcher); when the controller comes back after its reboot the alarm history is saved
    // and the program ends for its restart. Runs last: it stops the controller.
    void restartAfterControllerUpdate()
    {
        QFile archive(QStringLiteral("zephra.tar.gz"));
        QVERIFY(archive.open(QIODevice::WriteOnly));
        archive.write(QByteArray(4096, 'z'));
        archive.close();
        ProcessLauncher::Result sent;
        sent.started = sent.finished = true;
        sent.exitCode = 0;
        sent.exitStatus = QProcess::NormalExit;
        f.launcher->setResult(QStringLiteral("./filepush"), sent);
        f.cycle();
        w->timer1min();
        QVERIFY(f.tickUntil([&] { return w->updates->controllerUpdatePending(); }));
        QCOMPARE(f.launcher->callsOf(QStringLiteral("./filepush")).size()
                     + f.launcher->callsOf(QStringLiteral("filepush")).size(),
                 2);
        QVERIFY(f.exitCodes.isEmpty());

        // The controller reboots: offline, then online again.
        f.harness->controller()->stop();
        auto* status = label("connectionStatus");
        const QImage offline = QPixmap(QStringLiteral(":/DataOff.png")).toImage();
        QVERIFY(f.tickUntil([&] { return status->pixmap(Qt::ReturnByValue).toImage() == offline; }, 20000));
        QVERIFY(f.exitCodes.isEmpty());
        QFile::remove(QStringLiteral("AlarmsHistory.txt"));
        w->alarmsPage->setHistoryLines({QStringLiteral("16.12.2026 10:00:00 Update")});
        QVERIFY(f.harness->controller()->start());
        QVERIFY(f.tickUntil([&] { return !f.exitCodes.isEmpty(); }, 20000));
        QCOMPARE(f.exitCodes, QList<int>{0});
        QVERIFY(!w->updates->controllerUpdatePending());
        QVERIFY(QFile::exists(QStringLiteral("AlarmsHistory.txt")));
    }
};

QTEST_MAIN(TestHousekeeping)
#include "tst_housekeeping.moc"
