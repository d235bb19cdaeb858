// The main window's refresh cycle and housekeeping run against a controller stand-in on
// loopback: status bits mirrored with their icons and pictures, the link error text, the
// offline edge and the manual panel back when the link returns in manual, the automatic
// log-out of service levels, the stand-by notice once per rise, the tick counter and the
// clock. Pictures go to screens/.
#include "mainwindowfixture.h"
#include "panellook.h"

#include "formscreensaver.h"
#include "formuserlogin.h"
#include "mancom.h"
#include "modalbox.h"
#include "myqlineedit.h"
#include "pageharness.h"
#include "plcsimserver.h"
#include "pagecapture.h"
#include "mainwindowpages.h"
#include "servicevalues.h"
#include "tinputvalue.h"

#include <datastore.h>
#include <mivo/widgets/label.h>
#include <pollrates.h>

#include <QAbstractButton>
#include <QStackedWidget>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QSignalSpy>
#include <QTimer>
#include <QtTest>

using namespace PanelState;
using PressconTest::PageHarness;

namespace {

// AlrPr4_X19 (heating stand-by) comes with the shipped alarm bits.
const char* const kStatusVariables = "";

bool savePicture(QWidget* w, const QString& name)
{
    QDir().mkpath(QStringLiteral(PRESSCON_SCREENS_DIR));
    return w->grab().save(QStringLiteral(PRESSCON_SCREENS_DIR "/") + name + QStringLiteral(".png"));
}

// The cache key of the icon a button shows, compared with the icon of a resource.
bool showsIcon(QAbstractButton* b, const QString& resource)
{
    const QImage shown = b->icon().pixmap(32, 32).toImage();
    const QImage wanted = QIcon(resource).pixmap(32, 32).toImage();
    return !wanted.isNull() && shown == wanted;
}

} // namespace

class TestRefreshCycle : public QObject {
    Q_OBJECT

    ShellTest::MainWindowFixture f;
    formGeneral* w = nullptr;

    void cycle() { f.cycle(); }
    bool tickUntil(const std::function<bool()>& done, int timeoutMs = 5000) { return f.tickUntil(done, timeoutMs); }

private slots:
    void initTestCase()
    {
        QVERIFY2(f.setUp(kStatusVariables), qPrintable(f.error));
        w = f.w;
    }

    void cleanupTestCase() { f.tearDown(); }

    void tickCounterAndClock()
    {
        const int start = w->tickCounter;
        QList<int> seen;
        for (int i = 0; i < 11; ++i) {
            w->showTime();
            seen << w->tickCounter;
        }
        std::sort(seen.begin(), seen.end());
        QCOMPARE(seen, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
        QCOMPARE(w->tickCounter, start);
        QVERIFY(QDateTime::fromString(PanelState::panelClock.text, "ddMMyyyy;hh:mm:ss;").isValid());
        QVERIFY(PanelState::panelClock.unixTime > 0);
    }

    // A page shown through the main window gets its values at the fast rate; hidden, its
    // variables are left to the slow rate.
    void showingAPageMakesItsValuesCurrent()
    {
        const auto store = w->dataStore; // the panel's own store, with its own link
        Mivo::setSlowPollInterval(store->connector(), 600000);
        auto* top = w->findChild<QStackedWidget*>(QStringLiteral("stkwTop"));
        QVERIFY(top);
        w->switchPage(0, 0, 0);
        QWidget* page = top->widget(13);
        QVERIFY(page && !page->isVisible());
        Mivo::Widgets::Label* label = nullptr;
        for (auto* l : page->findChildren<Mivo::Widgets::Label*>()) {
            if (!l->isBound())
                continue;
            const Mivo::VariableDescr& d = l->variableDescr();
            if (d.isRemote() && d.choices.empty() && !d.isStringKind() && !d.isCString() && d.kind != Mivo::PLC_BOOL
                && Mivo::pollRate(*store, l->variableIndex()) == Mivo::PollRate::Slow) {
                label = l;
                break;
            }
        }
        QVERIFY2(label, "no label of the page on a variable nobody needs");
        const int index = label->variableIndex();
        const std::string name = label->variableName().toStdString();
        int raw = 0;
        {
            Mivo::QuietReads quiet;
            raw = store->getValueAsInt(index) + 4321;
        }
        QVERIFY(f.harness->setControllerInt(name, raw));
        QVERIFY(tickUntil([&] { return store->isOnline(); }));

        w->switchPage(13, 13, 9);
        QVERIFY(label->isVisible());
        QCOMPARE(Mivo::pollRate(*store, index), Mivo::PollRate::Fast);
        const auto quietValue = [&] {
            Mivo::QuietReads quiet;
            return store->getValueAsInt(index);
        };
        QTRY_COMPARE(quietValue(), raw);
        QString shown;
        {
            Mivo::QuietReads quiet;
            shown = QString::fromStdString(store->getValueDecimalRepr(index, label->displayUnitPtr()));
        }
        QCOMPARE(label->text(), shown);
        QVERIFY(savePicture(w, QStringLiteral("formGeneral_shownPageCurrent")));

        w->switchPage(0, 0, 0);
        QCOMPARE(Mivo::pollRate(*store, index), Mivo::PollRate::Slow);
        Mivo::setSlowPollInterval(*store, 1000);
    }

    void statusBitsMirrored_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("bit");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("iconOn");
        QTest::addColumn<QString>("iconOff");
        QTest::newRow("manual") << "HMI_StsMan" << 1 << "comManual" << ":/ManualMiddleBtnOn.png" << ":/ManualMiddleBtnOff.png";
        QTest::newRow("automatic") << "HMI_StsAut" << 3 << "comAutomatic" << ":/AutoMiddleBtnOn.png" << ":/AutoMiddleBtnOff.png";
        QTest::newRow("heating") << "HMI_StsHeat" << 5 << "comHeaters" << ":/HeatingMiddleBtnOn.png" << ":/HeatingMiddleBtnOff.png";
        QTest::newRow("drives") << "HMI_StsPwDrv" << 6 << "comPump" << ":/MotorMiddleBtnON.png" << ":/MotorMiddleBtnOff.png";
    }

    void statusBitsMirrored()
    {
        QFETCH(QString, source);
        QFETCH(int, bit);
        QFETCH(QString, button);
        QFETCH(QString, iconOn);
        QFETCH(QString, iconOff);
        auto* b = w->findChild<QAbstractButton*>(button);
        QVERIFY(b);
        QVERIFY(f.harness->setControllerBool(source.toStdString(), true));
        QVERIFY(tickUntil([&] { return statusFlags & (1 << bit); }));
        QVERIFY(b->autoFillBackground());
        QVERIFY(showsIcon(b, iconOn));
        if (bit == 3)
            QVERIFY(savePicture(w, "refresh_automatic_on"));
        QVERIFY(f.harness->setControllerBool(source.toStdString(), false));
        QVERIFY(tickUntil([&] { return !(statusFlags & (1 << bit)); }));
        QVERIFY(!b->autoFillBackground());
        QVERIFY(showsIcon(b, iconOff));
    }

    // A manual-panel movement lights its key and its picture; in automatic mode the
    // movement's description shows on the warning line.
    void movementHighlighted()
    {
        QVERIFY(f.harness->setControllerBool("HMI_StsAut", true));
        QVERIFY(tickUntil([&] { return statusFlags & StatusAutomatic; }));
        QVERIFY(f.harness->setControllerBool("HMI_StsCmdClOp", true));
        QAbstractButton* key = w->manualPanel->findChild<QAbstractButton*>("ComMoldOpen");
        QVERIFY(key);
        QVERIFY(tickUntil([&] { return key->autoFillBackground(); }));
        QVERIFY(statusFlags & (1 << 17));
        const auto& d = w->dataStore->getDescription("HMI_StsCmdClOp");
        QCOMPARE(w->labelWarning->text(), QString::fromStdString(d.description));
        // A notice on the light band under the header: dark, not white.
        QCOMPARE(w->labelWarning->styleSheet(), PanelLook::warningLineStyle(false));
        QCOMPARE(key->styleSheet(), QString("* { background-color: rgb(247, 181, 55); }"));
        QVERIFY(savePicture(w, "refresh_mould_opening"));
        QVERIFY(f.harness->setControllerBool("HMI_StsCmdClOp", false));
        QVERIFY(tickUntil([&] { return !key->autoFillBackground(); }));
        QVERIFY(!(statusFlags & (1 << 17)));
        QVERIFY(key->styleSheet().isEmpty());
        QVERIFY(f.harness->setControllerBool("HMI_StsAut", false));
        QVERIFY(tickUntil([&] { return !(statusFlags & StatusAutomatic); }));
    }

    // Pressing the cycle-start button hides a running screensaver; holding it does nothing more.
    void cycleStartWakesThePanel()
    {
        w->screenSaver->show();
        QVERIFY(f.harness->setControllerBool("IDStrCycBt", true));
        QVERIFY(tickUntil([&] { return w->screenSaver->isHidden(); }));
        w->screenSaver->show();
        cycle();
        QVERIFY(w->screenSaver->isVisible());
        w->screenSaver->hide();
        QVERIFY(f.harness->setControllerBool("IDStrCycBt", false));
        QVERIFY(tickUntil([&] { return !w->dataStore->getValueAsBool("IDStrCycBt"); }));
    }

    // With heating on the scan walks the board entries; a board count above 8 is taken as
    // 8, and an entry in association mode raises the scan request.
    void heaterBoardScan()
    {
        QVERIFY(f.harness->setControllerInt("I_RSCCASSO", 20));
        QVERIFY(PageHarness::waitUntil([&] { return w->dataStore->getValueAsInt("I_RSCCASSO") == 20; }));
        QVERIFY(f.harness->setControllerBool("HMI_StsHeat", true));
        QVERIFY(tickUntil([&] { return statusFlags & StatusHeating; }));
        QVERIFY(w->assoDebugText.contains("en=8"));
        w->dataStore->setValue("I_ASSO05004", 1);
        w->dataStore->setValue("I_ASSO05005", 1);
        QVERIFY(tickUntil([&] { return w->dataStore->getValueAsBool("HMI_Req34"); }));
        QVERIFY(PageHarness::waitUntil([&] { return f.harness->controllerInt("HMI_Req34") != 0; }));
        w->dataStore->setValue("I_ASSO05004", 0);
        w->dataStore->setValue("I_ASSO05005", 0);
        // A pass without association writes the request back to false.
        QVERIFY(tickUntil([&] { return !w->dataStore->getValueAsBool("HMI_Req34"); }));
        QVERIFY(f.harness->setControllerBool("HMI_StsHeat", false));
        QVERIFY(f.harness->setControllerInt("I_RSCCASSO", 0));
        QVERIFY(tickUntil([&] { return !(statusFlags & StatusHeating); }));
    }

    // The stand-by notice is shown once when its condition rises, not at every run, in a
    // box of its own.
    void standbyNoticeOncePerRise()
    {
        f.boxes->boxes.clear();
        w->standbyBox.hide();
        QVERIFY(f.harness->setControllerBool("AlrPr4_X19", true));
        QVERIFY(PageHarness::waitUntil([&] { return w->dataStore->getValueAsBool("AlrPr4_X19"); }));
        w->timer1min();
        QCOMPARE(w->standbyBox.text(), QString("Heating temperatures switched to stand-by mode!"));
        QCOMPARE(w->standbyBox.informativeText(), QString("Press OK to proceed."));
        QCOMPARE(w->standbyBox.standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        QVERIFY(w->standbyBox.isVisible());
        QVERIFY(w->messageBox.isHidden());
        PageHarness::saveScreen(&w->standbyBox, QStringLiteral("formGeneral_standbyNotice"));
        w->standbyBox.hide();
        w->timer1min();
        w->timer1min();
        QVERIFY(!w->standbyBox.isVisible());
        // The condition falls and rises again: one more notice.
        QVERIFY(f.harness->setControllerBool("AlrPr4_X19", false));
        QVERIFY(PageHarness::waitUntil([&] { return !w->dataStore->getValueAsBool("AlrPr4_X19"); }));
        w->timer1min();
        QVERIFY(f.harness->setControllerBool("AlrPr4_X19", true));
        QVERIFY(PageHarness::waitUntil([&] { return w->dataStore->getValueAsBool("AlrPr4_X19"); }));
        w->timer1min();
        QVERIFY(w->standbyBox.isVisible());
        w->standbyBox.hide();
        QVERIFY(f.harness->setControllerBool("AlrPr4_X19", false));
        QVERIFY(PageHarness::waitUntil([&] { return !w->dataStore->getValueAsBool("AlrPr4_X19"); }));
        w->timer1min();
    }

    // The controller's Language leads to the restart question only when it is one of the
    // panel's five languages; any other value is ignored with a log line.
    void languageFromTheController()
    {
        const int shown = shownLanguage;
        const int language = currentLanguage;
        f.boxes->clear();
        f.boxes->answer = QMessageBox::No;
        QTest::ignoreMessage(QtWarningMsg, "language 99 from the controller is not one of the panel's languages: ignored");
        QVERIFY(f.harness->setControllerInt("Language", 99));
        QVERIFY(tickUntil([&] { return w->dataStore->getValueAsInt("Language") == 99; }));
        cycle();
        QVERIFY(f.boxes->boxes.isEmpty());
        QVERIFY(!languageChangePending);
        QCOMPARE(currentLanguage, language);
        QVERIFY(f.exitCodes.isEmpty());

        // One of the five: asked once; No gives the controller the shown language back.
        const int other = shown == 2 ? 3 : 2;
        QVERIFY(f.harness->setControllerInt("Language", other));
        QVERIFY(tickUntil([&] { return !f.boxes->boxes.isEmpty(); }));
        QCOMPARE(f.boxes->boxes.size(), 1);
        QCOMPARE(f.boxes->boxes[0].text, QString("Language selections changed! HMI must be reboot!"));
        QVERIFY(f.exitCodes.isEmpty());
        QVERIFY(PageHarness::waitUntil([&] { return f.harness->controllerInt("Language") == shown; }));
        f.boxes->answer = QMessageBox::Ok;
    }

    // A housekeeping run inside an open question (here the language restart on the shared
    // box) that raises the stand-by notice leaves the question as it is: same text, same
    // buttons, and the operator's answer is the question's.
    void standbyNoticeLeavesAnOpenQuestion()
    {
        QVERIFY(f.harness->setControllerBool("AlrPr4_X19", true));
        QVERIFY(PageHarness::waitUntil([&] { return w->dataStore->getValueAsBool("AlrPr4_X19"); }));
        QString textAfterRun;
        QMessageBox::StandardButtons buttonsAfterRun;
        int questions = 0;
        f.boxes.reset();
        ModalBox::setHandler([&](QMessageBox& box) {
            ++questions;
            w->timer1min(); // the housekeeping timer fires while the box is open
            textAfterRun = box.text();
            buttonsAfterRun = box.standardButtons();
            return int(QMessageBox::No);
        });
        const int shown = shownLanguage;
        languageChangePending = true;
        cycle();
        ModalBox::setHandler({});
        f.boxes.reset(new ShellTest::BoxRecorder);

        QCOMPARE(questions, 1);
        QCOMPARE(textAfterRun, QString("Language selections changed! HMI must be reboot!"));
        QCOMPARE(buttonsAfterRun, QMessageBox::Yes | QMessageBox::No);
        QVERIFY(f.exitCodes.isEmpty());
        QCOMPARE(w->dataStore->getValueAsInt("Language"), shown);
        QVERIFY(w->standbyBox.isVisible());
        QCOMPARE(w->standbyBox.text(), QString("Heating temperatures switched to stand-by mode!"));
        w->standbyBox.hide();
        QVERIFY(f.harness->setControllerBool("AlrPr4_X19", false));
        QVERIFY(PageHarness::waitUntil([&] { return !w->dataStore->getValueAsBool("AlrPr4_X19"); }));
        w->timer1min();
    }

    // A service level is logged out after 300 refresh cycles without activity: the engine's
    // level goes to 0 with the panel's, and the login overlay comes up.
    void automaticLogout()
    {
        // A service sign-in as the built-in service account leaves it.
        currentUser = QStringLiteral("service");
        currentAccessLevel = 100;
        w->dataStore->accessLevel(100);
        QCOMPARE(w->dataStore->accessLevel(), 100);
        w->loginOverlay->hide();
        const int saved = loginTimeout;
        loginTimeout = 0; // the login time-out stays out of this
        idleCountdown = 2;
        cycle();
        QCOMPARE(currentAccessLevel, 100);
        cycle();
        QCOMPARE(currentAccessLevel, 0);
        QCOMPARE(w->dataStore->accessLevel(), 0);
        QCOMPARE(currentUser, noUser());
        QVERIFY(w->loginOverlay->isVisible());
        QVERIFY(w->keypad->isHidden());
        QCOMPARE(idleCountdown, 300);
        loginTimeout = saved;
    }

    // The job texts and the tunnel ports go to the settings store and come back; the
    // cloud tunnel's port is the stored base plus the machine number.
    void settingsRoundTrip()
    {
        QWidget* production = w->tabProducounter;
        auto* material = production->findChild<QLabel*>("material");
        auto* tunnelPort = production->findChild<QLineEdit*>("ed_I_TUNNPORT");
        QVERIFY(material && tunnelPort);
        material->setText("Material: PA66 GF30");
        tunnelPort->setText("4000");
        vncTunnelPort = 5901;
        w->writeSettings();
        material->clear();
        tunnelPort->clear();
        vncTunnelPort = 0;
        w->dataStore->setValue("IDJsonApp", 7);
        w->readSettings();
        QCOMPARE(material->text(), QString("Material: PA66 GF30"));
        QCOMPARE(tunnelPort->text(), QString("4000"));
        QCOMPARE(vncTunnelPort, 5901);
        QCOMPARE(production->findChild<QLineEdit*>("ed_I_VNCsPort")->text(), QString("5901"));
        QCOMPARE(clavoraTunnelPort, 4007);
        QCOMPARE(production->findChild<QLabel*>("customerName")->text(), QString("CustomerName:"));
    }

    // The settings store holds the service-account and sudo passwords: its folder is the
    // owner's alone (0700) and its file readable and writable by the owner only (0600), also
    // when the panel writes it anew.
    void settingsStoreNarrowedToOwner()
    {
        const QFile::Permissions owner = QFile::ReadOwner | QFile::WriteOwner;
        const QFile::Permissions folderMode = owner | QFile::ExeOwner;
        auto mode = [](const QString& path) {
            return QFile::permissions(path) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser);
        };
        const QString file = QSettings(QStringLiteral("Solvane Soft"), QStringLiteral("presscon")).fileName();
        const QString folder = QFileInfo(file).absolutePath();
        // The store was written before the panel started (the test's own values).
        QVERIFY(QFile::exists(file));
        QCOMPARE(mode(file), owner);
        QCOMPARE(mode(folder), folderMode);

        // Opened up and removed: the next write makes both narrow again.
        QVERIFY(QFile::setPermissions(folder, folderMode | QFile::ReadGroup | QFile::ExeGroup
                                                  | QFile::ReadOther | QFile::ExeOther));
        QVERIFY(QFile::remove(file));
        vncTunnelPort = 5902;
        w->writeSettings();
        QVERIFY(QFile::exists(file));
        QCOMPARE(mode(file), owner);
        QCOMPARE(mode(folder), folderMode);
        QCOMPARE(QSettings(QStringLiteral("Solvane Soft"), QStringLiteral("presscon"))
                     .value(QStringLiteral("tunnels/VNC port")).toInt(),
                 5902);
        // A rewrite keeps the mode.
        vncTunnelPort = 5903;
        w->writeSettings();
        QCOMPARE(mode(file), owner);
    }

    void uniqueJobCode_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("time");
        const QString clock = QDateTime::fromSecsSinceEpoch(1700000000).toString("[yyyy/MM/dd-hh:mm:ss]");
        const QString job = QDateTime::fromSecsSinceEpoch(1600000000).toString("[yyyy/MM/dd hh:mm:ss]");
        QTest::newRow("from the clock") << "1699999999_M1_X" << "1700000000_M1_JOB-42" << clock;
        QTest::newRow("from the loaded job") << "json" << "1600000000_M1_JOB-42" << job;
    }

    void uniqueJobCode()
    {
        QFETCH(QString, before);
        QFETCH(QString, code);
        QFETCH(QString, time);
        currentMould = "M1";
        QVERIFY(w->dataStore->setCString(w->dataStore->indexOf("OrderIDCode"), std::string("JOB-42")));
        PanelState::panelClock.unixTime = 1700000000;
        w->tabProducounter->jobTime = 1600000000;
        uniqueJsonCode = before;
        w->jsonUniqueCodeGenerate();
        QCOMPARE(uniqueJsonCode, code);
        QCOMPARE(uniqueJsonCodeTime, time);
    }

    // The alarm history goes through the atomic history file, lines joined by "\n".
    void alarmHistorySaved()
    {
        w->alarmsPage->setHistoryLines({"12.05.2026 10:00:01 Alarm 1", "12.05.2026 10:02:00 Alarm 2"});
        QCOMPARE(w->saveAlarmsHistory(), 0);
        QFile f("AlarmsHistory.txt");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()),
                 QString("12.05.2026 10:00:01 Alarm 1\n12.05.2026 10:02:00 Alarm 2"));
    }

    // The job report's print button writes the sheet as a PDF through the page capture.
    void printButtonWritesTheJobReport()
    {
        // An operator prints the sheet.
        f.signIn(QStringLiteral("anna"), 1);
        currentMould = "M1";
        w->jobReportDialog->show();
        QSignalSpy written(w->capture, &PageCapture::pictureWritten);
        auto* print = w->jobReportDialog->findChild<QPushButton*>("pbPrint");
        QVERIFY(print);
        QTest::mouseClick(print, Qt::LeftButton);
        QTRY_COMPARE(written.count(), 1);
        const QString path = written.at(0).at(0).toString();
        QVERIFY2(path.contains("screen_capture/") && path.endsWith("Scheda_lavoro-M1.pdf"), qPrintable(path));
        QFile pdf(path);
        QVERIFY(pdf.open(QIODevice::ReadOnly));
        QVERIFY(pdf.read(5) == "%PDF-");
        w->jobReportDialog->hide();
    }

    // The link drops in manual or set-up mode with the manual panel's time-out at 0, so that
    // the panel slides out at the drop: it comes back when the link returns in that mode,
    // as when the mode begins.
    void manualPanelBackWhenTheLinkReturns_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::newRow("manual") << "HMI_StsMan";
        QTest::newRow("set-up") << "HMI_StsMStp";
    }

    void manualPanelBackWhenTheLinkReturns()
    {
        QFETCH(QString, mode);
        const std::string source = mode.toStdString();
        auto restore = qScopeGuard([&] {
            f.harness->controller()->setMode(ControllerSim::PlcSimServer::Mode::Serve);
            f.harness->setControllerBool(source, false);
            f.harness->setControllerInt("ManualKeyDownTimeOut", 60);
            tickUntil([&] { return w->dataStore->isOnline() && manualKeyDownTimeout == 60; }, 10000);
        });
        QVERIFY(f.harness->setControllerInt("ManualKeyDownTimeOut", 0));
        QVERIFY(tickUntil([&] { return manualKeyDownTimeout == 0; }));
        QVERIFY(f.harness->setControllerBool(source, true));
        QVERIFY(tickUntil([&] { return w->manualPanel->y() == 1080; }));

        f.harness->controller()->setMode(ControllerSim::PlcSimServer::Mode::Drop);
        QVERIFY(tickUntil([&] { return !w->dataStore->isOnline(); }, 10000));
        // The offline edge, a few ticks after it and the slide's time.
        cycle();
        cycle();
        QTest::qWait(400);
        cycle();

        f.harness->controller()->setMode(ControllerSim::PlcSimServer::Mode::Serve);
        QVERIFY(tickUntil([&] { return w->dataStore->isOnline(); }, 10000));
        QVERIFY2(tickUntil([&] { return w->manualPanel->y() == 1080; }, 10000),
                 qPrintable(QString::number(w->manualPanel->y())));
    }

    // A block the controller refuses (Modbus exceptions): LINK is not green while its values
    // are stale, and green again once the block is served. A value refused for good is asked
    // again after a pause that grows and counted once: the error count shows a healthy link.
    void linkShowsRefusedValues()
    {
        const QImage fresh = QPixmap(":/DataOn.png").toImage();
        const QImage stale = QPixmap(":/DataStale.png").toImage();
        QVERIFY(!stale.isNull() && stale != fresh);
        auto* status = w->findChild<QLabel*>("connectionStatus");
        auto shows = [&](const QImage& picture) { return status->pixmap(Qt::ReturnByValue).toImage() == picture; };
        QVERIFY(tickUntil([&] { return shows(fresh); }));
        const Mivo::VariableDescr d = w->dataStore->getDescriptionCopy("PVTeZ0");
        f.harness->controller()->refuseReads(d.remoteInfo.address(), 2);
        QVERIFY(tickUntil([&] { return shows(stale); }, 10000));
        QVERIFY(w->dataStore->isStale(d.index));
        QVERIFY(savePicture(w, "refresh_link_stale"));
        QVERIFY(tickUntil([&] { return w->dataStore->modbusErrorCount() == 0; }, 5000));
        const long asked = f.harness->controller()->readsOf(d.remoteInfo.address());
        for (int second = 0; second < 4; ++second) {
            QTest::qWait(1000);
            cycle();
            QCOMPARE(w->dataStore->modbusErrorCount(), 0);
            QVERIFY2(!w->labelWarning->text().startsWith("!!! Connection Error Num "),
                     qPrintable(w->labelWarning->text()));
        }
        // Pauses of 1, 2, 4 s...: a few tries in four seconds, not one a pass (80), by each of
        // the two stores that read this controller here (the harness's and the panel's).
        const long tries = f.harness->controller()->readsOf(d.remoteInfo.address()) - asked;
        QVERIFY2(tries <= 8, qPrintable(QString::number(tries)));
        QVERIFY(w->dataStore->isStale(d.index));
        f.harness->controller()->refuseReads(d.remoteInfo.address(), 2, false);
        QVERIFY(tickUntil([&] { return shows(fresh); }, 10000));
        QVERIFY(!w->dataStore->isStale(d.index));
    }

    // The controller goes away: the error count shows on the warning line in red, the
    // offline edge clears every status bit and shows the offline picture.
    void linkErrorsAndOfflineEdge()
    {
        QVERIFY(f.harness->setControllerBool("HMI_StsHeat", true));
        QVERIFY(tickUntil([&] { return statusFlags & StatusHeating; }));
        const QImage offline = QPixmap(":/DataOff.png").toImage();
        QVERIFY(!offline.isNull());
        auto* status = w->findChild<QLabel*>("connectionStatus");
        auto isOffline = [&] { return status->pixmap(Qt::ReturnByValue).toImage() == offline; };
        QVERIFY(!isOffline());
        f.harness->controller()->stop();
        // Tick by tick: the offline edge (in the slow group, the tick's last step) clears
        // every bit; the following ticks mirror the store's last values again.
        int flagsAtEdge = -1;
        QVERIFY(PageHarness::waitUntil([&] {
            w->showTime();
            if (flagsAtEdge < 0 && isOffline())
                flagsAtEdge = statusFlags;
            return flagsAtEdge >= 0 && w->labelWarning->text().startsWith("!!! Connection Error Num ");
        }, 20000));
        QCOMPARE(flagsAtEdge, 0);
        const int shown = w->labelWarning->text().mid(QString("!!! Connection Error Num ").size()).toInt();
        QVERIFY(shown > 0);
        QCOMPARE(w->labelWarning->styleSheet(), PanelLook::warningLineStyle(true));
        QVERIFY(savePicture(w, "refresh_link_error"));
    }

};

QTEST_MAIN(TestRefreshCycle)
#include "tst_refreshcycle.moc"
