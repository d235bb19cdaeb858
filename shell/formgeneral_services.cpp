// The services the refresh cycle and the housekeeping timer drive: alarm and status
// report, cloud upload, page capture, update archives, USB media and the remote-support
// tunnel; plus the link watch, the time-outs and the housekeeping run itself.
#include "formgeneral.h"
#include "filewriter.h"
#include "panellook.h"
#include "panelrule.h"
#include "settingsfile.h"
#include "storewatch.h"
#include "ui_formgeneral.h"

#include "alarmhistoryfile.h"
#include "alarmstatusreport.h"
#include "clouduploader.h"
#include "energyvalues.h"
#include "formenergy.h"
#include "formscreensaver.h"
#include "formuserlogin.h"
#include "mainwindowpages.h"
#include "mancom.h"
#include "modalbox.h"
#include "myqlineedit.h"
#include "pagecapture.h"
#include "panelstate.h"
#include "processvalues.h"
#include "remotetunnel.h"
#include "servicevalues.h"
#include "shellsettings.h"
#include "tinputvalue.h"
#include "toastwidget.h"
#include "updatearchives.h"
#include "usbmedia.h"
#include "writegate.h"

#include <mivo/widgets/pushbutton.h>

#include <algorithm>
#include <QAbstractButton>
#include <QApplication>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QDateTime>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QSettings>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QThread>
#include <QTimer>

#include <cstdlib>

using namespace PanelState;

// What the page capture needs of the main window.
class FormGeneralCaptureHost : public PageCapture::Host {
public:
    explicit FormGeneralCaptureHost(formGeneral* w)
        : m_w(w)
    {
    }
    QWidget* captureWindow() override { return m_w; }
    QString pageTitle() override { return m_w->pageTitle ? m_w->pageTitle->text() : QString(); }
    QWidget* jobReportSheet() override { return m_w->jobReportDialog; }
    QString usbFolder() override { return m_w->usb ? m_w->usb->usbFolder() : m_w->noUsbMarker; }
    QMessageBox* messageBox() override { return &m_w->messageBox; }
    void setCameraIcon(const QString& resource) override
    {
        if (m_w->manualPanel && m_w->manualPanel->ComPrintScreen)
            m_w->manualPanel->ComPrintScreen->setIcon(QIcon(resource));
    }
    void showToast(const QString& text, int closeAfterMs) override
    {
        if (!m_w->toast)
            return;
        if (auto* label = m_w->toast->findChild<QLabel*>())
            label->setText(text);
        m_w->toast->show();
        m_w->toast->raise();
        if (closeAfterMs > 0)
            QTimer::singleShot(closeAfterMs, m_w, &formGeneral::closeToast);
    }
    void hideToast() override { m_w->closeToast(); }
    void switchPage(int top, int middle, int bottom) override { m_w->switchPage(top, middle, bottom); }
    void selectTab(const QString& pageClass, int tab) override
    {
        // The page is a tab widget, or a frame holding one (the all-timers page).
        for (QWidget* page : m_w->findChildren<QWidget*>(pageClass)) {
            auto* tabs = qobject_cast<QTabWidget*>(page);
            if (!tabs)
                tabs = page->findChild<QTabWidget*>();
            if (tabs)
                tabs->setCurrentIndex(tab);
        }
    }
    void setPageTitle(const QString& translatedTitle) override
    {
        if (m_w->pageTitle)
            m_w->pageTitle->setText(translatedTitle);
    }
    void setTitleStyleSheets(const QString& topFrame, const QString& labelLogo) override
    {
        if (auto* f = m_w->findChild<QWidget*>(QStringLiteral("topFrame")))
            f->setStyleSheet(topFrame);
        if (auto* l = m_w->findChild<QWidget*>(QStringLiteral("labelLogo")))
            l->setStyleSheet(labelLogo);
    }
    void applyLayout(PageCapture::Layout layout) override
    {
        PageCapture::applyLayout(layout, m_w->ui->stkwTop, m_w->ui->stkwMiddle, m_w->ui->stkwBottom);
    }
    void showEngineerSideMenu() override { m_w->showEngineerSideMenu(); }

private:
    formGeneral* m_w;
};

// What the update archives need of the main window.
class FormGeneralUpdateHost : public UpdateArchives::Host {
public:
    explicit FormGeneralUpdateHost(formGeneral* w)
        : m_w(w)
    {
    }
    QMessageBox* messageBox() override { return &m_w->messageBox; }
    bool saveAlarmsHistory() override { return m_w->saveAlarmsHistory() == 0; }
    void closeGraphConnection() override
    {
        if (m_w->graphClient)
            m_w->graphClient->disconnectFromHost();
    }
    void endProgram(int sleepMs) override
    {
        m_w->dataStore->shutdown();
        QThread::msleep(static_cast<unsigned long>(qMax(0, sleepMs)));
        m_w->exitProgram(0);
    }
    // A notice of its own, laid over the window's middle; the panel goes on under it.
    void showSendNotice(const QString& text) override
    {
        if (!m_notice) {
            m_notice = new toastwidget(m_w);
            m_notice->setObjectName(QStringLiteral("controllerSendNotice"));
        }
        m_notice->setMessage(text);
        m_notice->move((m_w->width() - m_notice->width()) / 2, (m_w->height() - m_notice->height()) / 2);
        m_notice->show();
        m_notice->raise();
    }
    void hideSendNotice() override
    {
        if (m_notice)
            m_notice->hide();
    }

private:
    formGeneral* m_w;
    QPointer<toastwidget> m_notice;
};

void formGeneral::createServices()
{
    m_captureHost = new FormGeneralCaptureHost(this);
    m_updateHost = new FormGeneralUpdateHost(this);
    report = new AlarmStatusReport(dataStore, QStringLiteral("."), this);
    cloud = new CloudUploader(dataStore, QStringLiteral("."), this);
    cloud->setWarningLabel(labelWarning);
    capture = new PageCapture(dataStore, m_captureHost, QStringLiteral("."), this);
    updates = new UpdateArchives(m_updateHost, plcHost, QStringLiteral("."), this);
    updates->setInstalledSizes(archiveSizes, archiveDigests);
    usb = new UsbMedia(usbMediaDir, updates, this);
    usb->setMessageBox(&messageBox);
    connect(usb, &UsbMedia::stickIconChanged, this,
            [this](const QString& resource) { ui->pbusbStick->setIcon(QIcon(resource)); });
    connect(usb, &UsbMedia::stickReleased, this, [this] { usbDevice.clear(); });
    tunnel = new RemoteTunnel(this);
}

void formGeneral::destroyServices()
{
    if (tunnel)
        tunnel->stop();
    // The services call their hosts; they go before the hosts do.
    delete usb;
    usb = nullptr;
    delete capture;
    capture = nullptr;
    delete updates;
    updates = nullptr;
    delete cloud;
    cloud = nullptr;
    delete report;
    report = nullptr;
    delete tunnel;
    tunnel = nullptr;
    delete m_captureHost;
    m_captureHost = nullptr;
    delete m_updateHost;
    m_updateHost = nullptr;
}

// ---- refresh tick pieces -----------------------------------------------------------------

void formGeneral::clockStep()
{
    panelClock.time = QDateTime::currentDateTime();
    panelClock.unixTime = static_cast<quint64>(panelClock.time.toSecsSinceEpoch());
    ui->dateTime->setText(panelClock.time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    panelClock.text = AlarmStatusReport::clockText(panelClock.time);
    if (jobReportDialog && jobReportDialog->isVisible())
        if (auto* date = jobReportDialog->findChild<QLabel*>(QStringLiteral("labelData")))
            date->setText(tr("Data: ") + panelClock.time.toString(QStringLiteral("dd-MM-yyyy hh:mm:ss")));
}

void formGeneral::reportStep()
{
    if (!report)
        return;
    AlarmStatusReport::Snapshot s;
    if (alarmsPage)
        s.activeAlarms = alarmsPage->activeAlarms();
    s.pieceCounterText = ui->actCycleNum->text();
    s.unixTime = panelClock.unixTime;
    s.clockText = panelClock.text;
    s.jobStartText = uniqueJsonCodeTime;
    s.statusFlags = statusFlags;
    s.energyLastCycle = energyOrderTotal;
    if (m_energy)
        if (const auto* perGram = m_energy->findChild<QLabel*>(QStringLiteral("watt4g")))
            s.energyPerGramText = perGram->text();
    report->step(tickCounter, s);
}

void formGeneral::bringLoginOverlayUp()
{
    if (alarmDialog)
        alarmDialog->hide();
    loginOverlay->raise();
    loginOverlay->userField->setEnabled(true);
    loginOverlay->passwordField->setEnabled(true);
    loginOverlay->myShow();
    loginOverlay->show();
    loginOverlay->userField->clear();
    loginOverlay->passwordField->clear();
    loginOverlay->userField->setFocus();
    if (screenSaver && screenSaver->isVisible())
        screenSaver->raise();
}

void formGeneral::automaticLogOut()
{
    // Everything the "Logout ?" form does but the controller write: no timer writes a
    // controller value. The keypad closes without writing, an open choice list unchosen.
    if (keypad)
        keypad->accept();
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    endSession();
    idleCountdown = 300;
    bringLoginOverlayUp();
    if (dataStore->getValueAsBool("EnAutoLogin"))
        loginAccessReq();
}

void formGeneral::manualPanelStep()
{
    bool held = false;
    for (QAbstractButton* b : manualPanel->findChildren<QAbstractButton*>())
        if (b->isDown()) {
            held = true;
            break;
        }
    if (held || (statusFlags & (StatusManual | StatusSetup))) {
        // Manual work keeps the panel in.
        manualKeyIdleTicks = 0;
        return;
    }
    if (manualPanel->y() <= 1299 && (statusFlags & (StatusAutomatic | StatusSemiAutomatic)))
        ++manualKeyIdleTicks;
    const int limit = manualKeyDownTimeout * 10;
    if (manualKeyIdleTicks >= limit) {
        manualKeyIdleTicks = limit;
        hideManualPanel();
    }
}

void formGeneral::alarmReminderStep()
{
    if (alarmDialog && alarmDialog->isHidden() && alarmDialogShown && (statusFlags & StatusAlarm)
        && ui->stkwTop->currentIndex() != 19) {
        ++m_alarmDialogTicks;
        if (m_alarmDialogTicks >= alarmDialogTime * 10 && (!screenSaver || screenSaver->isHidden())
            && loginOverlay->isHidden()) {
            alarmDialogShown = false;
            alarmCheck(0);
        }
    } else {
        m_alarmDialogTicks = 0;
    }
    // The alarm button wants its first press again once the alarm has been gone five ticks.
    if (alarmDialogDismissed && !(statusFlags & StatusAlarm)) {
        if (++m_alarmOffTicks > 4)
            alarmDialogDismissed = false;
    } else {
        m_alarmOffTicks = 0;
    }
}

void formGeneral::wakeUpStep()
{
    const bool start = storeFlag("IDStrCycBt");
    const bool reset = storeFlag("IDResAlrBt");
    const bool alarmRise = (statusFlags & StatusAlarm) && !(m_previousStatus & StatusAlarm);
    if ((start && !m_previousStartButton) || (reset && !m_previousResetButton) || alarmRise) {
        const int y = static_cast<int>(random() % 1366);
        const int x = static_cast<int>(random() % 768);
        QCursor::setPos(x, y);
        if (screenSaver && screenSaver->isVisible())
            screenSaver->hide();
        else
            screenSaverCountdown = screenSaverTimeout;
    }
    m_previousStartButton = start;
    m_previousResetButton = reset;
    m_previousStatus = statusFlags;
}

void formGeneral::slowGroup()
{
    if (cloud)
        cloud->step();

    if (!developmentInstall && (windowState() & Qt::WindowMaximized) && !(windowState() & Qt::WindowMinimized)) {
        setWindowState(windowState() & ~Qt::WindowFullScreen);
        setWindowState(Qt::WindowFullScreen);
    }

    if (capture)
        capture->cycleStep();

    // A held key is the operator's activity: neither the sign-in overlay nor the screensaver
    // comes over it, and their time-outs count from its release (reset once more at the first
    // pass after it). The service levels' automatic log-out ends the session, and the key
    // with it.
    const bool keyHeld = Mivo::Widgets::PushButton::keyHeld();
    if (keyHeld || m_keyHeldBefore) {
        loginCountdown = loginTimeout;
        screenSaverCountdown = screenSaverTimeout;
    }
    m_keyHeldBefore = keyHeld;

    // Screensaver.
    if (screenSaverCountdown > screenSaverTimeout)
        screenSaverCountdown = screenSaverTimeout;
    if (screenSaver && screenSaver->isHidden() && !printScreenCycleActive && screenSaverMode != 0) {
        if (--screenSaverCountdown <= 0) {
            if (keypad)
                keypad->accept();
            screenSaverCountdown = screenSaverTimeout;
            screenSaver->raise();
            screenSaver->show();
        }
    }

    // Automatic log-out of the service levels.
    if (currentAccessLevel <= 99) {
        idleCountdown = 300;
    } else if (--idleCountdown <= 0) {
        automaticLogOut();
    }

    // Login time-out: a log-out, while the panel or the log-out form shows a session.
    if (loginCountdown > loginTimeout)
        loginCountdown = loginTimeout;
    const bool sessionShown = loginOverlay->isHidden() || showsLogOutForm();
    if (sessionShown && !printScreenCycleActive && loginTimeout > 0) {
        if (--loginCountdown <= 0) {
            loginCountdown = loginTimeout;
            automaticLogOut();
        }
    }

    ui->dateTime->setText(panelClock.time.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    linkSupervision();
    if (heatingTrendOn)
        heaterTrendSample();
    if (languageChangePending)
        languageChangeStep();
}

// One sample of the nozzle and zones 1-4 per refresh cycle while heating is on; the lists
// keep the last kHeaterTrendWindow samples (numbered from heating on).
void formGeneral::heaterTrendSample()
{
    if (!pageGraph || heaterTempIndex < 0)
        return;
    const int n = heaterSampleCount;
    // Sample n goes at this position; the lists hold at most the window.
    const auto keep = [n](std::vector<double>& list, double value) {
        const size_t at = size_t(std::min(n, kHeaterTrendWindow - 1));
        if (list.size() > at)
            list.erase(list.begin(), list.begin() + std::ptrdiff_t(list.size() - at));
        list.resize(at + 1);
        list[at] = value;
    };
    if (pageGraph->heaterTemperatures.size() < 5)
        pageGraph->heaterTemperatures.resize(5);
    for (int k = 0; k < 5; ++k)
        keep(pageGraph->heaterTemperatures[k], dataStore->getValueAsFloat(heaterTempIndex + k) * 0.1f);
    keep(pageGraph->heaterSampleNumbers, n);
    heaterSampleCount = n + 1;
}

// A new language needs a restart: asked once per change.
void formGeneral::languageChangeStep()
{
    // A language the controller reports before the panel's own is handed over is no choice.
    if (!m_languageHandedOver || PanelRule::kept(*dataStore, "Language"))
        return;
    languageChangePending = false;
    // A value that is none of the panel's languages (the controller's) is never stored.
    const int chosen = dataStore->getValueAsInt("Language");
    if (chosen < 0 || chosen > 4) {
        qWarning().noquote() << "language" << chosen << "is not one of the panel's languages: no restart asked";
        return;
    }
    messageBox.setWindowFlags(messageBox.windowFlags() | Qt::WindowStaysOnTopHint
                              | Qt::X11BypassWindowManagerHint);
    messageBox.setText(tr("Language selections changed! HMI must be reboot!"));
    messageBox.setInformativeText(tr("Press Yes to confirm and reboot.\nPress No to discard."));
    messageBox.setIcon(QMessageBox::Question);
    messageBox.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    messageBox.setDefaultButton(QMessageBox::Yes);
    if (ModalBox::exec(messageBox) == QMessageBox::Yes) {
        // The restart comes back in the language stored here: no restart while it is not.
        if (!FileWriter::write(QStringLiteral("curr_language"), QByteArray::number(chosen))) {
            qWarning() << "curr_language: the language choice was not stored";
            return;
        }
        if (saveAlarmsHistory() == 0)
            exitProgram(0);
    } else {
        PanelRule::signal(this, *dataStore, "Language", shownLanguage);
    }
}

void formGeneral::linkSupervision()
{
    const int errors = dataStore->modbusErrorCount();
    // A take-back the controller has not taken keeps the line; the count is said after it.
    const bool owedShown = !m_owedShown.isEmpty() && labelWarning->text() == m_owedShown;
    if (errors != m_lastLinkErrors && !owedShown) {
        if (errors == 0 || (errors <= 10 && dataStore->hasVariable("EnGavazzi")
                            && dataStore->getValueAsBool("EnGavazzi"))) {
            labelWarning->clear();
            labelWarning->setStyleSheet(PanelLook::warningLineStyle(false));
        } else {
            labelWarning->setText(tr("!!! Connection Error Num ") + QString::number(errors));
            labelWarning->setStyleSheet(PanelLook::warningLineStyle(true));
        }
        m_lastLinkErrors = errors;
    }

    const bool online = linkConnection && linkConnection->online();
    if (currentAccessLevel > 99)
        qDebug() << "b_online: " << online << " mdbstatus:" << m_linkOnline << " mdb_con->online():" << online;
    // The link is green only while the controller serves everything the panel reads: values
    // it refuses (Modbus exceptions) are stale, and the link icon says so.
    const int stale = online ? dataStore->staleCount() : 0;
    if (online && m_linkOnline && (stale > 0) != m_linkStale)
        ui->connectionStatus->setPixmap(QPixmap(stale > 0 ? QStringLiteral(":/DataStale.png")
                                                          : QStringLiteral(":/DataOn.png")));
    m_linkStale = stale > 0;
    if (online && !m_linkOnline) {
        ui->connectionStatus->setPixmap(QPixmap(stale > 0 ? QStringLiteral(":/DataStale.png")
                                                          : QStringLiteral(":/DataOn.png")));
        ui->connectionStatus->show();
        // Back after a controller update: the program ends and its environment restarts it.
        if (updates && updates->controllerUpdatePending()) {
            if (saveAlarmsHistory() == 0) {
                updates->clearControllerUpdatePending();
                dataStore->shutdown();
                qDebug() << "Closing Application by zephra.tar.gz end update!";
                exitProgram(0);
                return;
            }
        }
        ui->labelVersionPLC->setText(tr("PLC Ver. ") + ui->plcVer1->text() + QLatin1Char('.')
                                     + ui->plcVer2->text() + QLatin1Char('.') + ui->plcVer3->text());
        // Back in manual or set-up mode: the manual panel comes back, as when the mode begins
        // (the drop cleared the status, and the panel may have slid out meanwhile).
        if (statusFlags & (StatusManual | StatusSetup))
            showManualPanel();
    } else if (!online && m_linkOnline) {
        ui->connectionStatus->setPixmap(QPixmap(QStringLiteral(":/DataOff.png")));
        statusFlags = 0;
    }
    m_linkOnline = online;
    if (online && !graphClient) {
        graphClient = new TGraphConn(this);
        graphClient->setGraphPage(findChild<TFormGraphIni*>());
    }
}

// ---- housekeeping ------------------------------------------------------------------------

void formGeneral::standbyNotice()
{
    const bool heaterPage = m_thermoreg != nullptr;
    const bool condition = heaterPage && dataStore->hasVariable("SModHeat") && dataStore->hasVariable("AlrPr4_X19")
        && dataStore->getValueAsInt("SModHeat") != 1 && dataStore->getValueAsBool("AlrPr4_X19");
    // Shown once per rise of the condition.
    if (condition && !m_standbyNoticeShown) {
        const int index = dataStore->indexOf("SModHeat");
        dataStore->fetchRemoteVariable(index);
        dataStore->setDirty(index, true);
        // A box of its own: a question open on the shared box keeps its text and buttons.
        standbyBox.setWindowFlags(standbyBox.windowFlags() | Qt::WindowStaysOnTopHint
                                  | Qt::X11BypassWindowManagerHint);
        standbyBox.setText(tr("Heating temperatures switched to stand-by mode!"));
        standbyBox.setInformativeText(tr("Press OK to proceed."));
        standbyBox.setIcon(QMessageBox::Information);
        standbyBox.setStandardButtons(QMessageBox::Ok);
        standbyBox.show();
    }
    m_standbyNoticeShown = condition;
}

void formGeneral::cleanUploadLeftovers()
{
    QDir dir(QStringLiteral("./SPCdata"));
    if (!dir.exists())
        return;
    const QFileInfoList files = dir.entryInfoList({QStringLiteral("*.err"), QStringLiteral("*.rep"),
                                                   QStringLiteral("*.xml")},
                                                  QDir::Files, QDir::Time | QDir::Reversed);
    const int n = files.size();
    int removed = 0;
    for (const QFileInfo& f : files) {
        const qint64 modified = f.lastModified().toSecsSinceEpoch();
        const quint64 age = panelClock.unixTime - static_cast<quint64>(modified);
        if (!(age > 86400 || n > 1000))
            break;
        QFile::remove(f.filePath());
        if (++removed >= 20)
            break;
    }
}

void formGeneral::opcUaAutoStart()
{
    if (m_linkOnline && !opcUaAutoStarted && storeFlag("MAuEnOpcUa")) {
        if (auto* options = qobject_cast<formCtrlSOptions*>(optionsPage))
            options->on_pushButton_released();
        opcUaAutoStarted = true;
    }
}

void formGeneral::ejectorPositionLabel()
{
    // 2: the ejector position comes from the analog input, otherwise from the encoder.
    const bool analog = storeInt("HwCfgEj") == 2;
    ui->actEjector->setVisible(!analog);
    ui->actEjectorADC->setVisible(analog);
}

void formGeneral::startupCyclePrompt()
{
    if ((statusFlags & (StatusAutomatic | StatusSemiAutomatic)) && tabProducounter
        && tabProducounter->machineState == 2) {
        const int done = storeInt("RvStartupCC");
        const int wanted = storeInt("SStartupCC");
        if (done != 0 && wanted != 0 && wanted - done <= 1 && !ui->frameComandi->isVisible()) {
            ui->label_7->setText(tr("Sei in ciclo da 10 cicli. Vuoi passare in produzione?"));
            ui->frameComandi->show();
            ui->frameComandi->raise();
            ui->labelTimeout->hide();
        } else if (done == 0 && wanted == 0 && ui->frameComandi->isVisible() && storeInt("RvPrdPcsG") != 0) {
            tabProducounter->machineState = 3;
            ui->frameComandi->hide();
            tabProducounter->enterMachineState(3);
        }
    }
    // A start-up count already passed its set-point: the set-point is cleared, with its
    // history line.
    const int wanted = storeInt("SStartupCC");
    if (wanted > 0 && storeInt("RvStartupCC") > wanted)
        WriteGate::panelRule(*dataStore, "SStartupCC", 0);
}

namespace {

struct Reminder {
    const char* enable;
    const char* last;
    const char* picture;
    const char* title;
};

const Reminder kReminders[] = {
    {"SDailyCheck", "LastDailyCheck", ":/daily.png", QT_TRANSLATE_NOOP("formGeneral", "Daily Maintenance")},
    {"SWeeklyCheck", "LastWeeklyCheck", ":/weekly.png", QT_TRANSLATE_NOOP("formGeneral", "Weekly Maintenance")},
    {"SMontlyCheck", "LastMontlyCheck", ":/montly.png", QT_TRANSLATE_NOOP("formGeneral", "Monthly Maintenance")},
    {"S6MonthCheck", "Last6MonthCheck", ":/6montly.png", QT_TRANSLATE_NOOP("formGeneral", "6 Monthly Maintenance")},
    {"SYearlyCheck", "LastYearlyCheck", ":/yearly.png", QT_TRANSLATE_NOOP("formGeneral", "Yearly Maintenance")},
};

} // namespace

void formGeneral::maintenanceReminders(const QDate& today)
{
    const int day = today.day();
    const int week = today.weekNumber();
    const int weekday = today.dayOfWeek();
    const int month = today.month();
    const int year = today.year();
    for (int k = 0; k < 5; ++k) {
        const Reminder& r = kReminders[k];
        if (!dataStore->hasVariable(r.enable) || !dataStore->hasVariable(r.last))
            continue;
        const int last = storeInt(r.last);
        if (storeInt(r.enable) == 0) {
            if (last != 0)
                WriteGate::signal(*dataStore, r.last, 0);
            continue;
        }
        bool due = false;
        int stored = 0;
        switch (k) {
        case 0:
            due = day != last;
            stored = day;
            break;
        case 1:
            due = week != last && weekday == storeInt("WeeklyDayCheck");
            stored = week;
            break;
        case 2:
            due = month != last && day == storeInt("MontlyDayCheck");
            stored = month;
            break;
        case 3:
            due = month != last && day == storeInt("6MonthDayCheck") && month == storeInt("6MonthMonthCheck");
            stored = month;
            break;
        default:
            due = year != last && day == storeInt("YearlyDayCheck") && month == storeInt("YearlyMonthCheck");
            stored = year;
            break;
        }
        if (!due)
            continue;
        WriteGate::signal(*dataStore, r.last, stored);
        if (!jobReportDialog)
            continue;
        jobReportDialog->frameJobReport->hide();
        jobReportDialog->setGeometry(0, 0, 600, 840);
        jobReportDialog->setStyleSheet(QStringLiteral("background-image: url(") + QLatin1String(r.picture)
                                       + QStringLiteral(");"));
        jobReportDialog->setWindowTitle(tr(r.title));
        jobReportDialog->reminderTitle->setText(tr(r.title));
        jobReportDialog->reminderTitle->show();
        jobReportDialog->show();
    }
}

void formGeneral::timer1min()
{
    const int period = 5;
    opcUaAutoStart();
    ejectorPositionLabel();
    // The machine number may have come from the controller after the start.
    clavoraTunnelPort = clavoraTunnelPortOf(clavoraTunnelBase, machineNumber());
    if (tunnel)
        tunnel->housekeepingRun();

    // Idle restart after a day of uptime.
    uptimeSeconds += period;
    const int busy = StatusAutomatic | StatusSemiAutomatic | StatusHeating | StatusDrivesPowered;
    if ((statusFlags & busy) || uptimeSeconds < 86400) {
        m_idleSeconds = 0;
    } else if (!dataStore->hasVariable("SetUpEj_02") || dataStore->getValueAsInt("SetUpEj_02") == 0) {
        m_idleSeconds = 0;
    } else {
        m_idleSeconds += period;
        // The run ends only when the program does; an exit that could not happen (the
        // alarm history cannot be saved) is tried again next run, and the duties go on.
        if (m_idleSeconds > 599 && updates
            && updates->runExitProcedure(QStringLiteral("Closing Application by clean memory function!"), true))
            return;
    }

    startupCyclePrompt();

    // The cycle-start button of the alarm options is for the service levels; every level
    // change applies it at once as well.
    applyAccessLevel();

    standbyNotice();
    maintenanceReminders(panelClock.time.date());

    if (updates) {
        if (updates->checkUpdateFiles())
            return;
        updates->askUsbUpdate(usb ? usb->usbFolder() : noUsbMarker);
    }
    cleanUploadLeftovers();
    if (usb && !usb->step())
        return;
}

void formGeneral::comPrintScreenReq()
{
    if (capture)
        capture->cameraButton();
}

void formGeneral::printScreenReq()
{
    if (!capture)
        return;
    const QString name = sender() ? sender()->objectName() : QString();
    PageCapture::Origin origin = PageCapture::Origin::Cycle;
    if (qobject_cast<QPushButton*>(sender()))
        origin = name.contains(QLatin1String("pbPrint")) ? PageCapture::Origin::PrintButton
                                                         : PageCapture::Origin::Button;
    capture->printScreen(origin);
}

void formGeneral::umountUSB()
{
    if (usb)
        usb->release(usb->stickKnown());
}

int formGeneral::saveAlarmsHistory()
{
    const QStringList lines = alarmsPage ? alarmsPage->historyLines() : QStringList();
    return AlarmHistoryFile::save(lines);
}

// ---- settings store and unique job code --------------------------------------------------

namespace {

// The job's captions on the production page, by the names the settings keep them under.
const char* const kJobLabels[4] = {"productionDatasetDescription", "material", "lotIDCode", "customerName"};
// The caption the form gave a job label: kept in no settings file.
const char* const kFormCaption = "presscon_formCaption";
// The English captions earlier versions kept in the settings while no job had set a text.
const char* const kOldCaptions[] = {"productionDatasetDescription: ", "Material: ", "JobDescription: ",
                                    "CustomerName: "};

// What the settings keep of a job label's text: nothing while it shows its caption.
QString jobText(const QLabel& label, const QString& text)
{
    return text == label.property(kFormCaption).toString() ? QString() : text;
}

} // namespace

void formGeneral::readSettings()
{
    QSettings settings(QStringLiteral("Solvane Soft"), QStringLiteral("presscon"));
    settings.beginGroup(QStringLiteral("tabProducounter"));
    for (const char* key : kJobLabels) {
        auto* label = tabProducounter ? tabProducounter->findChild<QLabel*>(QLatin1String(key)) : nullptr;
        if (!label)
            continue;
        // Without a job's text the caption stays as its form gives it, in the language.
        label->setProperty(kFormCaption, label->text());
        const QString text = settings.value(QLatin1String(key)).toString();
        if (!text.isEmpty() && !std::count(std::begin(kOldCaptions), std::end(kOldCaptions), text))
            label->setText(text);
    }
    settings.endGroup();

    settings.beginGroup(QStringLiteral("tunnels"));
    vncTunnelPort = settings.value(QStringLiteral("VNC port"), 0).toInt();
    const int clavoraBase = settings.value(QStringLiteral("Clavora port"), 0).toInt();
    settings.endGroup();
    if (tabProducounter) {
        if (auto* edit = tabProducounter->findChild<QLineEdit*>(QStringLiteral("ed_I_TUNNPORT")))
            edit->setText(QString::number(clavoraBase));
        if (auto* edit = tabProducounter->findChild<QLineEdit*>(QStringLiteral("ed_I_VNCsPort")))
            edit->setText(QString::number(vncTunnelPort));
    }
    clavoraTunnelBase = clavoraBase;
    // The cloud machine number the tunnel port adds follows the controller's.
    StoreWatch::follow(this, *dataStore, {"IDJsonApp"},
                       [this] { clavoraTunnelPort = clavoraTunnelPortOf(clavoraTunnelBase, machineNumber()); });
}

int formGeneral::machineNumber() const
{
    return dataStore->hasVariable("IDJsonApp") ? dataStore->getValueAsInt("IDJsonApp") : 0;
}

void formGeneral::writeSettings()
{
    // The tunnel ends with the panel's own process, by its pid.
    if (tunnel)
        tunnel->stop();
    if (!tabProducounter)
        return; // nothing was read yet: the stored values stay
    ShellSettings::protectStore();
    QVariantMap values;
    for (const char* key : kJobLabels)
        if (auto* label = tabProducounter->findChild<QLabel*>(QLatin1String(key)))
            values.insert(SettingsFile::jobLabelKey(QLatin1String(key)), jobText(*label, label->text()));
    values.insert(QStringLiteral("tunnels/VNC port"), vncTunnelPort);
    if (auto* edit = tabProducounter->findChild<QLineEdit*>(QStringLiteral("ed_I_TUNNPORT")))
        values.insert(QStringLiteral("tunnels/Clavora port"), edit->text().toInt());
    SettingsFile::store(values);
}

void formGeneral::fileWriteFailed(const QString& path, const QString& reason)
{
    // Once a minute per file: a full disk fails every write to it.
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    qint64& last = m_writeFailureShown[path];
    if (last != 0 && now - last < 60000)
        return;
    last = now;
    lastWriteFailure = QFileInfo(path).fileName() + QCoreApplication::translate("PageCapture", " NOT saved!")
        + QLatin1Char('\n') + reason;
    if (!toast)
        return;
    if (auto* label = toast->findChild<QLabel*>())
        label->setText(lastWriteFailure);
    toast->show();
    toast->raise();
    QTimer::singleShot(5000, this, &formGeneral::closeToast);
}

void formGeneral::storeJobLabel(const QString& objectName, const QString& text)
{
    // A job label is stored at its change: a panel that is killed keeps it. A label an OPC
    // UA client gave is stored already (the store then writes nothing).
    for (const char* name : kJobLabels) {
        if (objectName != QLatin1String(name))
            continue;
        const auto* label = tabProducounter ? tabProducounter->findChild<QLabel*>(objectName) : nullptr;
        SettingsFile::store(SettingsFile::jobLabelKey(objectName), label ? jobText(*label, text) : text);
    }
}

void formGeneral::jsonUniqueCodeGenerate()
{
    QByteArray order = dataStore->hasVariable("OrderIDCode")
        ? QByteArray::fromStdString(dataStore->getCString("OrderIDCode"))
        : QByteArray();
    order.replace('\0', QByteArray());
    const QString orderCode = QString::fromUtf8(order);
    if (uniqueJsonCode == QLatin1String("json")) {
        const qint64 t = tabProducounter ? tabProducounter->jobTime : 0;
        uniqueJsonCode = QString::number(t) + QLatin1Char('_') + currentMould + QLatin1Char('_') + orderCode;
        uniqueJsonCodeTime = QDateTime::fromSecsSinceEpoch(t).toString(QStringLiteral("[yyyy/MM/dd hh:mm:ss]"));
    } else {
        const quint64 t = panelClock.unixTime;
        uniqueJsonCode = QString::number(t) + QLatin1Char('_') + currentMould + QLatin1Char('_') + orderCode;
        uniqueJsonCodeTime = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t))
                                 .toString(QStringLiteral("[yyyy/MM/dd-hh:mm:ss]"));
    }
}
