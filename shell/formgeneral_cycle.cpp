// Staged creation of the pages, the refresh tick and the housekeeping slots.
#include "formgeneral.h"
#include "ui_formgeneral.h"

#include "formempty.h"
#include "formhome.h"
#include "formtabwidget.h"
#include "formuserlogin.h"
#include "myqlineedit.h"
#include "placeholderpages.h"
#include "tinputvalue.h"
#include "toastwidget.h"

#include <QDialog>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

using namespace PanelState;

namespace {

QWidget* page(const QString& className, QWidget* parent, const QStringList& buttons = {})
{
    return new PlaceholderPage(className, parent, buttons);
}

} // namespace

void formGeneral::prepareCreationSteps()
{
    topPages.fill(nullptr, 43);
    middlePages.fill(nullptr, 20);
    bottomPages.fill(nullptr, 23);
    auto top = [this](int i, std::function<QWidget*()> make) {
        m_creationSteps.append([this, i, make] { topPages[i] = make(); });
    };
    auto middle = [this](int i, std::function<QWidget*()> make) {
        m_creationSteps.append([this, i, make] { middlePages[i] = make(); });
    };
    auto bottom = [this](int i, std::function<QWidget*()> make) {
        m_creationSteps.append([this, i, make] { bottomPages[i] = make(); });
    };
    auto plain = [this](const char* name, QStringList buttons = {}) {
        return [this, name, buttons] { return page(QString::fromLatin1(name), this, buttons); };
    };
    auto drive = [this](int slot, int number) {
        return [this, slot, number] {
            auto* p = new formKevraExp(number, this);
            driveExplorers[slot] = p;
            return static_cast<QWidget*>(p);
        };
    };
    auto tabs = [this](QTabWidget** member, const char* name, int count) {
        return [this, member, name, count] {
            auto* p = new PlaceholderTabPage(QString::fromLatin1(name), count, this);
            *member = p;
            return static_cast<QWidget*>(p);
        };
    };
    auto empty = [this] { return static_cast<QWidget*>(new formEmpty(this)); };

    top(19, [this] { alarmsPage = new FormAlarms(this); return alarmsPage; });
    m_creationSteps.append([this] {
        alarmDialog = new FormAlarmDialog(this);
        alarmDialog->setObjectName(QStringLiteral("FormAlarmDialog"));
        alarmDialog->hide();
    });
    m_creationSteps.append([this] {
        keypad = new TInputValue(this);
        keypad->accept();
    });
    top(7, [this] { homePage = new formHome(this); return homePage; });
    m_creationSteps.append([this] {
        toast = new toastwidget(this);
        toast->hide();
    });

    top(0, plain("MoldClosingProfile"));
    top(1, plain("injectorProfile"));
    top(2, plain("DosingProfile"));
    top(3, plain("EjectorProfile"));
    top(4, plain("Thermoreg"));
    top(5, tabs(&tabDiagInOut, "formTabDiagInOut", 3));
    top(6, plain("formProcessTimer"));
    top(8, drive(0, 0));
    top(9, plain("formCorePull"));
    top(10, plain("formCorePull"));
    top(11, plain("formPieceHistory"));
    top(12, plain("formUserGraphics"));
    top(13, plain("formMoldHeating"));
    top(14, plain("formFunctionSet"));
    top(15, plain("formEnergy"));
    top(16, [this] { recipesPage = page(QStringLiteral("Recipes"), this); return recipesPage; });
    top(17, plain("formProdCounter"));
    top(18, plain("formMonitoring"));
    top(20, plain("formControllerSetting"));
    top(21, plain("formCRMonitor"));
    top(22, plain("formSetupDAC"));
    top(23, plain("formTabRamps"));
    top(24, plain("formEngSetting"));
    top(25, plain("formEMonitor"));
    top(26, plain("formEngSensor"));
    top(27, plain("formProcessData"));
    top(28, plain("SetupThermo"));
    top(29, [this] { modHistoryPage = new formModHistory(this); return modHistoryPage; });
    top(30, [this] { userSettingPage = page(QStringLiteral("formUserSetting"), this); return userSettingPage; });
    top(31, plain("formSwVersion"));
    top(32, drive(1, 1));
    top(33, drive(2, 2));
    top(34, drive(3, 3));
    top(35, drive(4, 4));
    top(36, plain("engineerAllDelayTimer"));
    top(37, plain("formToggleSetting"));
    top(38, plain("formAllTimer"));
    top(39, plain("formAllFunction"));
    top(40, plain("engineerSettingMain"));
    top(41, drive(5, 10));
    top(42, plain("TFormMHAsso"));

    middle(1, plain("formThermoSet"));
    middle(2, empty);
    middle(3, empty);
    middle(4, [this] { userManagerPage = page(QStringLiteral("formCtrlsPassword"), this); return userManagerPage; });
    middle(5, empty);
    middle(6, empty);
    middle(7, plain("formCorePull"));
    middle(8, plain("formCorePull"));
    middle(9, plain("formMoldAnimation", {QStringLiteral("pbGraphMold")}));
    middle(10, plain("formEjectAnimation"));
    middle(11, plain("formInjAnimation", {QStringLiteral("pbGraphInj"), QStringLiteral("pbGraphFullInj")}));
    middle(12, plain("formDosingAnimation", {QStringLiteral("pbGraphDos")}));
    middle(13, plain("formMoldHeatSet"));
    middle(14, plain("formTimers"));
    middle(15, plain("formBadProduct"));
    middle(16, plain("formMonitoringTimer"));
    middle(17, plain("formCheckCR"));
    middle(18, plain("engineerMachineInfo"));
    middle(19, plain("TFormGraphIni", {QStringLiteral("pbGraphInj")}));

    bottom(0, tabs(&tabClamp, "formTabClamp", 5));
    bottom(1, tabs(&tabInjector, "formTabInjector", 5));
    bottom(2, tabs(&tabDosing, "formTabDosing", 3));
    bottom(3, tabs(&tabEjector, "formTabEjector", 3));
    bottom(4, empty);
    bottom(5, plain("formCRInOut"));
    bottom(6, [this] { optionsPage = new formCtrlSOptions(this); return optionsPage; });
    bottom(7, empty);
    bottom(8, [this] { tabMaintenance = new formTabMaintenance(this); return tabMaintenance; });
    bottom(9, tabs(&tabWeekly, "formTabWeekly", 2));
    bottom(10, tabs(&tabAirUnscrew, "formTabAirUnscrew", 4));
    bottom(11, plain("formCfgHwDrv"));
    bottom(12, plain("formStopMachine"));
    bottom(13, plain("formAlarmSettings", {QStringLiteral("historyModification")}));
    bottom(14, [this] { return static_cast<QWidget*>(new formTabWidget(this)); });
    bottom(15, plain("engineerEjectorSetup"));
    bottom(16, plain("engineerClampSetup"));
    bottom(17, plain("engineerDosingSetup"));
    bottom(18, plain("engineerInjectionSetup"));
    bottom(19, [this] { tabProducounter = new formTabProducounter(this); return tabProducounter; });
    bottom(20, plain("formGage"));
    bottom(21, plain("engineerInjUnitSetup"));
    bottom(22, plain("formSetupADC"));

    m_creationSteps.append([this] {
        auto* dialog = new QDialog(this);
        dialog->setObjectName(QStringLiteral("dialogMaintenance"));
        auto* frame = new QFrame(dialog);
        frame->setObjectName(QStringLiteral("frameJobReport"));
        frame->hide();
        dialog->hide();
        jobReportDialog = dialog;
    });
    m_creationSteps.append([this] { graphClient = new TGraphConn(this); });
}

QStackedWidget* formGeneral::stack(int which) const
{
    return which == 0 ? ui->stkwTop : (which == 1 ? ui->stkwMiddle : ui->stkwBottom);
}

void formGeneral::createNextPage()
{
    const int before = children().size();
    m_creationSteps.at(m_creationStep++)();
    QString name;
    const QObjectList kids = children();
    if (kids.size() > before)
        name = kids.last()->objectName();
    if (loginOverlay->progressBar)
        loginOverlay->progressBar->setValue(loginOverlay->progressBar->value() + 1);
    if (loginOverlay->labelBoot)
        loginOverlay->labelBoot->setText(
            tr("Please wait! The application is loading all data...... Page ") + name + tr(" loaded!"));
}

void formGeneral::fillPageStacks()
{
    middlePages[0] = graphPage;
    const QVector<QWidget*>* lists[3] = {&topPages, &middlePages, &bottomPages};
    for (int s = 0; s < 3; ++s)
        for (QWidget* p : *lists[s])
            stack(s)->addWidget(p);
    ui->stkwTop->setCurrentIndex(0);
    ui->stkwMiddle->setCurrentIndex(0);
    ui->stkwBottom->setCurrentIndex(0);
}

void formGeneral::showTime()
{
    if (!pagesLoaded) {
        if (m_creationStep < m_creationSteps.size()) {
            createNextPage();
            return;
        }
        fillPageStacks();
        historyTop.clear();
        historyMiddle.clear();
        historyBottom.clear();
        historyLayout.clear();
        historyIndex = -1;
        setSectionKey(QStringLiteral("mold"));
        pageTitle->setText(tr("Mold Profiles"));

        connect(homePage, &formHome::chooseFromMenu, this, &formGeneral::menuChoosedPage);
        connect(alarmsPage, &FormAlarms::newAlarmActive, this,
                static_cast<void (formGeneral::*)(int)>(&formGeneral::alarmCheck));
        connect(tabProducounter, &formTabProducounter::loadingRecipe, this,
                &formGeneral::recipefromProduction);
        for (QTabWidget* t : {tabClamp, tabInjector, tabDosing, tabEjector, tabAirUnscrew,
                              static_cast<QTabWidget*>(tabMaintenance)})
            connect(t, &QTabWidget::currentChanged, this, &formGeneral::myClearFocus);
        connect(keypad, &QDialog::accepted, this, &formGeneral::myClearFocus);
        connect(keypad, &TInputValue::fieldModified, modHistoryPage, &formModHistory::addNewField);
        if (auto* name = recipesPage->findChild<QLineEdit*>(QStringLiteral("recipeName")))
            connect(name, &QLineEdit::editingFinished, this, &formGeneral::hideVirtualKeyboard);
        for (QWidget* p : middlePages)
            for (QPushButton* b : p->findChildren<QPushButton*>())
                if (b->objectName().startsWith(QLatin1String("pbGraph")))
                    connect(b, &QPushButton::clicked, this, &formGeneral::comButtonPressed);
        for (QWidget* p : {bottomPages[13], static_cast<QWidget*>(modHistoryPage)})
            for (QPushButton* b : p->findChildren<QPushButton*>())
                if (b->objectName() == QLatin1String("historyModification")
                    || b->objectName() == QLatin1String("jumpAlarm"))
                    connect(b, &QPushButton::released, this, &formGeneral::comButtonReleased);

        onAllPagesCreated(dataStore.get());
        finishAccountsCheck();
        loginOverlay->progressBar->hide();
        loginOverlay->labelBoot->hide();
        loginOverlay->userField->setEnabled(true);
        loginOverlay->passwordField->setEnabled(true);
        loginOverlay->userField->setFocus();
        pagesLoaded = true;
        if (dataStore->getValueAsBool("EnAutoLogin"))
            loginAccessReq();
        readSettings();
        refreshTimer->start(100);
        housekeepingTimer->start(5000);
        return;
    }

    ++m_tick;
    if (subButtonIdleTicks >= 0) {
        --subButtonIdleTicks;
        if (subButtonIdleTicks == 0)
            comSubBtnPressed();
    }
    if (subButtonIdleTicks < 0)
        subButtonIdleTicks = -1;
    if (m_tick % 5 == 0)
        ui->dateTime->setText(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
    if (loginOverlay->isHidden())
        alarmCheck(0);
}

void formGeneral::onAllPagesCreated(Mivo::DataStore*)
{
}

// The housekeeping cycle, the page capture, the USB release, the settings of the
// production page and the remote-support watchdog run here once their pages exist.
void formGeneral::timer1min()
{
    uptimeSeconds += 5;
}

void formGeneral::comPrintScreenReq()
{
}

void formGeneral::printScreenReq()
{
}

void formGeneral::umountUSB()
{
}

void formGeneral::printOutput()
{
}

void formGeneral::writeSettings()
{
}

void formGeneral::readSettings()
{
}

void formGeneral::recognitionReceived()
{
}

void formGeneral::recognitionError()
{
}

void formGeneral::speechFinished(int, QProcess::ExitStatus)
{
}

void formGeneral::jsonUniqueCodeGenerate()
{
}
