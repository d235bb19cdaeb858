// Staged creation of the pages, the end of loading and the refresh tick.
#include "formgeneral.h"
#include "ui_formgeneral.h"

#include "formempty.h"
#include "formhome.h"
#include "formtabwidget.h"
#include "formuserlogin.h"
#include "modalbox.h"
#include "myqlineedit.h"
#include "formmodhistory.h"
#include "mainwindowpages.h"
#include "tinputvalue.h"
#include "toastwidget.h"
#include "writegate.h"
#include "pagescroller.h"
#include "panellook.h"
#include "freememory.h"
#include "systempaths.h"
#include "storewatch.h"
#include "processvalues.h"

#include "dosingprofile.h"
#include "formdosinganimation.h"
#include "engineeralldelaytimer.h"
#include "formallfunction.h"
#include "formalltimer.h"
#include "formcorepull.h"
#include "formcrinout.h"
#include "formemonitor.h"
#include "formengsensor.h"
#include "formmoldheating.h"
#include "formmoldheatset.h"
#include "formengsetting.h"
#include "formsetupadc.h"
#include "formsetupdac.h"
#include "setupthermo.h"
#include "tformmhasso.h"
#include "forminjanimation.h"
#include "formtabdosing.h"
#include "formtabdiaginout.h"
#include "formtabairunscrew.h"
#include "formtabinjector.h"
#include "formtabramps.h"
#include "formtabweekly.h"
#include "formtimers.h"
#include "formusergraphics.h"
#include <mivo/widgets/editcstring.h>
#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>
#include <QComboBox>
#include "tracedriveconstants.h"
#include "axistracescales.h"
#include "tformgraphini.h"
#include "formfunctionset.h"
#include "formenergy.h"
#include "energyvalues.h"
#include "formbadproduct.h"
#include "formstopmachine.h"
#include "formmonitoringtimer.h"
#include "formprocesstimer.h"
#include "formcrmonitor.h"
#include "formcheckcr.h"
#include "engineerclampsetup.h"
#include "engineerdosingsetup.h"
#include "engineerejectorsetup.h"
#include "engineerinjectionsetup.h"
#include "engineersettingmain.h"
#include "formcfghwdrv.h"
#include "engineerinjunitsetup.h"
#include "injectorprofile.h"

#include "formejectanimation.h"
#include "formmoldanimation.h"
#include "formtabclamp.h"
#include "formtogglesetting.h"
#include "moldclosingprofile.h"
#include "profilegraphlink.h"
#include "remotetunnel.h"
#include "usbmedia.h"
#include "filequeue.h"

#include "formctrlspassword.h"
#include "formswversion.h"
#include "formusersetting.h"
#include "formcontrollersetting.h"

#include <mivo/widgets/label.h>

#include <QDebug>
#include <QPixmapCache>
#include <QFileInfo>
#include <QLabel>

#include <QDialog>
#include <QIcon>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

using namespace PanelState;

namespace {

// Gives the date the widget library file was last modified as yyyy-MM-dd, for example 2024-03-07.
// A missing file gives an empty string, so the version line that createNextPage builds from it
// then ends after its fixed text.
QString widgetLibraryDate()
{
    const QFileInfo info(SystemPaths::get(SystemPaths::WidgetLibrary));
    return info.exists() ? info.lastModified().toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

} // namespace

// Nothing is built here: the function only fills m_creationSteps with closures, and createNextPage
// runs them later, normally one per call, so that the screen stays alive during loading. The
// closures outlive this function, which is why they capture the local helpers by value. The order
// of the steps is part of the contract: several use pointers that earlier steps have set, such as
// m_thermoreg, m_processData, m_pieceHistory, m_prodCounter, recipesPage, optionsPage, m_gage and
// m_monitoring, and most of them without a null test.
void formGeneral::prepareCreationSteps()
{
    // The position in a list is the position in the stack, because fillPageStacks adds the pages
    // in list order. The sizes must match the highest index used: 43 top pages take 0 to 42, 20
    // middle pages 0 to 19, 23 bottom pages 0 to 22. An entry still null at the end of loading
    // would be dereferenced there, so a new size needs a page for each added position.
    topPages.fill(nullptr, 43);
    middlePages.fill(nullptr, 20);
    bottomPages.fill(nullptr, 23);
    m_creationSteps.clear();
    // A step starts with a null page, which is how createNextPage tells that it still has to run.
    // A quiet step leaves the text of the boot label alone.
    auto step = [this](std::function<QWidget*()> make, bool quiet = false) {
        m_creationSteps.append({std::move(make), nullptr, quiet});
    };
    // A page is made as a child of its stack, which shows it from the end of loading on:
    // moving a page that has its widgets and sheets restyles every widget of it (a third of
    // the start-up when each page moved into its stack after its construction).
    auto keep = [this](int s, QWidget* w) {
        // Pages built with their stack as parent pass through untouched; the move is for one that
        // was built elsewhere. A null page is let through as well.
        if (w && w->parentWidget() != stack(s))
            w->setParent(stack(s));
        return w;
    };
    // These three store the pointer under its position at once, so that a later step can already
    // reach the page through the list, as the gauge step does with middlePages[11]. The numbers 0,
    // 1 and 2 are those stack() understands.
    auto top = [this, keep](int i, QWidget* w) { topPages[i] = w; return keep(0, w); };
    auto middle = [this, keep](int i, QWidget* w) { middlePages[i] = w; return keep(1, w); };
    auto bottom = [this, keep](int i, QWidget* w) { bottomPages[i] = w; return keep(2, w); };
    auto clearFocusOnTab = [this](QTabWidget* t) {
        connect(t, &QTabWidget::currentChanged, this, &formGeneral::myClearFocus);
    };
    // The button is looked up by its object name at run time. A page without a button of that name
    // simply gets no connection, so renaming one in a form cuts the link without any compiler
    // error.
    auto pressOn = [this](QWidget* p, const char* button) {
        if (auto* b = p->findChild<QPushButton*>(QLatin1String(button)))
            connect(b, &QPushButton::clicked, this, &formGeneral::comButtonPressed);
    };
    // Same lookup as pressOn, but the click ends in comButtonReleased instead of comButtonPressed.
    auto releaseOn = [this](QWidget* p, const char* button) {
        if (auto* b = p->findChild<QPushButton*>(QLatin1String(button)))
            connect(b, &QPushButton::clicked, this, &formGeneral::comButtonReleased);
    };
    // The three numbers are independent: slot is the place in driveExplorers, number is what the
    // page is constructed with, index is the position among the top pages. For instance drive(5,
    // 10, 41) builds a page with number 10, keeps it in driveExplorers[5] and puts it at
    // topPages[41].
    auto drive = [this, step, top](int slot, int number, int index) {
        step([this, top, slot, number, index] {
            auto* p = new formKevraExp(number, stack(0));
            driveExplorers[slot] = p;
            return top(index, p);
        });
    };

    // 1-10
    step([this, top] {
        alarmsPage = new FormAlarms(stack(0));
        // The cast picks the overload of alarmCheck that takes an int. The refresh tick calls the
        // same function with 0, so it is reached both from this signal and from the tick.
        connect(alarmsPage, &FormAlarms::newAlarmActive, this,
                static_cast<void (formGeneral::*)(int)>(&formGeneral::alarmCheck));
        // The label is tested at each signal, not once when connecting, so a signal that arrives
        // while there is no label is dropped without harm.
        connect(alarmsPage, &FormAlarms::warningChanged, this, [this](const QString& text, bool active) {
            if (!labelWarning)
                return;
            labelWarning->setStyleSheet(PanelLook::warningLineStyle(active));
            labelWarning->setText(text);
        });
        connect(alarmsPage, &FormAlarms::alarmsActiveChanged, this, [this](bool active) {
            if (comAlarms)
                comAlarms->setIcon(QIcon(active ? QStringLiteral(":/AlarmMiddleBtnOn.png")
                                                : QStringLiteral(":/AlarmMiddleBtnOff.png")));
        });
        return top(19, alarmsPage);
    });
    step([this, top] { return top(0, new MoldClosingProfile(stack(0))); });
    step([this, top] {
        // The traces scale the drive channels with the axis set-up pages' values.
        useTraceDriveRecord(axisTraceScales);
        return top(12, new formUserGraphics(stack(0)));
    });
    step([this, bottom] {
        auto* p = new formTabEjector(stack(2));
        tabEjector = p;
        return bottom(3, p);
    });
    step([this, top] { return top(28, new SetupThermo(stack(0))); });
    // The pointer is kept because the thermo set page, made in the next step, connects its signals
    // to this page.
    step([this, top] {
        m_thermoreg = new Thermoreg(stack(0));
        return top(4, m_thermoreg);
    });
    step([this, middle] {
        auto* p = new formThermoSet(stack(1));
        // Uses m_thermoreg without a test: the step before this one must have run. Swapping the
        // two steps would connect to a null receiver and the zone changes would not reach the
        // temperature page.
        connect(p, &formThermoSet::tZoneChanged, m_thermoreg, &Thermoreg::changeLabelTZone);
        connect(p, &formThermoSet::tZoneModeChosen, m_thermoreg, &Thermoreg::convertSetTZone);
        return middle(1, p);
    });
    step([this, top] { return top(13, new formMoldHeating(stack(0))); });
    step([this, middle] { return middle(13, new formMoldHeatSet(stack(1))); });
    step([this, top] {
        auto* p = new Recipes(stack(0));
        recipesPage = p;
        // The preview label and the message frame belong to the main form; the recipe page is only
        // handed the pointers, so both must exist before this step runs.
        p->setMainWindowWidgets(lbImagePreview, frameMsg);
        if (auto* name = p->findChild<QLineEdit*>(QStringLiteral("recipeName")))
            connect(name, &QLineEdit::editingFinished, this, &formGeneral::hideVirtualKeyboard);
        // The stick the housekeeping finds (or loses) is the recipe page's USB folder.
        if (usb)
            connect(usb, &UsbMedia::recipeUsbFolderChanged, p, [p](const QString& folder) {
                p->usbRecipesPath = folder;
                p->refreshUsbDisk();
            });
        return top(16, p);
    });
    // 11-20
    step([this, top] { return top(1, new injectorProfile(stack(0))); });
    step([this, top] { return top(2, new DosingProfile(stack(0))); });
    step([this, top] {
        // The pointer is kept for endOfLoading, which connects the ejector tab page to this
        // profile once both exist.
        m_ejectorProfile = new EjectorProfile(stack(0));
        return top(3, m_ejectorProfile);
    });
    step([this, bottom] { return bottom(22, new formSetupADC(stack(2), 1)); });
    step([this, top] { return top(22, new formSetupDAC(stack(0))); });
    step([this, bottom, clearFocusOnTab] {
        tabMaintenance = new formTabMaintenance(stack(2));
        clearFocusOnTab(tabMaintenance);
        return bottom(8, tabMaintenance);
    });
    drive(0, 0, 8);
    drive(1, 1, 32);
    drive(2, 2, 33);
    drive(3, 3, 34);
    // 21-30
    drive(4, 4, 35);
    drive(5, 10, 41);
    step([this, bottom] { return bottom(14, new formTabWidget(stack(2))); });
    step([this, bottom, clearFocusOnTab] {
        tabWeekly = new formTabWeekly(stack(2));
        clearFocusOnTab(tabWeekly);
        return bottom(9, tabWeekly);
    });
    // One step builds four pages, two for the top stack and two for the middle one. The helpers
    // put all four into their lists, but the step can return a single widget: the first one marks
    // the step as done, is named in the boot label and is the one showTime finishes afterwards.
    step([this, top, middle] {
        QWidget* first = top(9, new formCorePull(stack(0), 0));
        middle(7, new formCorePull(stack(1), 1));
        top(10, new formCorePull(stack(0), 2));
        middle(8, new formCorePull(stack(1), 3));
        return first;
    });
    step([this, bottom, clearFocusOnTab] {
        tabAirUnscrew = new formTabAirUnscrew(stack(2));
        clearFocusOnTab(tabAirUnscrew);
        return bottom(10, tabAirUnscrew);
    });
    step([this, middle] { return middle(14, new formTimers(stack(1))); });
    step([this, bottom, clearFocusOnTab] {
        tabClamp = new formTabClamp(stack(2));
        // The base form names the page first; the stacks and the capture cycle know it by
        // its own name.
        tabClamp->setObjectName(QStringLiteral("formTabClamp"));
        clearFocusOnTab(tabClamp);
        return bottom(0, tabClamp);
    });
    step([this, bottom, clearFocusOnTab] {
        tabInjector = new formTabInjector(stack(2));
        clearFocusOnTab(tabInjector);
        return bottom(1, tabInjector);
    });
    step([this, bottom, clearFocusOnTab] {
        tabDosing = new formTabDosing(stack(2));
        clearFocusOnTab(tabDosing);
        return bottom(2, tabDosing);
    });
    // 31-40
    step([this, top] {
        m_processData = new formProcessData(stack(0));
        return top(27, m_processData);
    });
    // Links the two production pages in both directions, so the process data page has to be there
    // already. The history page's queue is reached through callbacks, which ask for it anew at
    // each call instead of keeping a pointer to it.
    step([this, top] {
        m_pieceHistory = new formPieceHistory(stack(0));
        m_pieceHistory->uniqueCodeGenerator = [this] { jsonUniqueCodeGenerate(); };
        connect(m_processData, &formProcessData::fileQueueResize, m_pieceHistory,
                &formPieceHistory::fileResizeReq);
        // A history page that has no queue yet reports a capacity of 0 here and a count of 0
        // below, so the process data page can ask at any time.
        m_processData->ringCapacity = [this] {
            return m_pieceHistory->queue() ? m_pieceHistory->queue()->header().capacity : 0;
        };
        m_processData->ringRecords = [this] {
            return m_pieceHistory->queue() ? m_pieceHistory->queue()->header().count : 0;
        };
        m_processData->resizeAsked = [this] { m_pieceHistory->resizeAsked(); };
        return top(11, m_pieceHistory);
    });
    step([this, middle] {
        auto* p = new formMoldAnimation(stack(1));
        connect(p->pbGraphMold, &QPushButton::clicked, this, &formGeneral::comButtonPressed);
        return middle(9, p);
    });
    step([this] {
        // The keypad is a dialog of the main form and belongs to no stack. It is still returned,
        // because a null result would make createNextPage run this step again and build a second
        // keypad.
        keypad = new TInputValue(this);
        qDebug().noquote() << "Please wait! The application is loading all data...... Page "
                               + keypad->objectName() + tr(" loaded!");
        // Comes before the connection to accepted in the next line, so this first closing does not
        // run myClearFocus, which could take the focus from someone typing in the sign-in fields.
        keypad->accept();
        connect(keypad, &QDialog::accepted, this, &formGeneral::myClearFocus);
        // A message box is never hidden under the keypad: the keypad closes (without
        // writing) when a box opens.
        connect(ModalBox::notifier(), &ModalBoxNotifier::opening, keypad, [this] {
            if (keypad->isVisible())
                keypad->accept();
        });
        // Nobody enters a value behind the sign-in overlay.
        keypad->setLocked([this] { return loginOverlay->isUp(); });
        return static_cast<QWidget*>(keypad);
    }, true);
    step([this] {
        // Like the keypad, this dialog hangs on the main form and takes no position in the page
        // lists; the return value only marks the step as done.
        auto* dialog = new dialogMaintenance(this);
        dialog->hide();
        connect(dialog->pbPrint, &QPushButton::clicked, this, &formGeneral::printScreenReq);
        jobReportDialog = dialog;
        return static_cast<QWidget*>(dialog);
    });
    step([this, middle] { return middle(10, new formEjectAnimation(stack(1))); });
    step([this, middle] {
        auto* p = new formInjAnimation(stack(1));
        // The page is kept twice: through injAnimation and at middlePages[11], where the gauge
        // step later looks for its speed label.
        injAnimation = p;
        connect(p->pbGraphInj, &QPushButton::clicked, this, &formGeneral::comButtonPressed);
        connect(p->pbGraphFullInj, &QPushButton::clicked, this, &formGeneral::comButtonPressed);
        return middle(11, p);
    });
    step([this, middle] {
        auto* p = new formDosingAnimation(stack(1));
        connect(p->pbGraphDos, &QPushButton::clicked, this, &formGeneral::comButtonPressed);
        return middle(12, p);
    });
    step([this, top] { return top(14, new formFunctionSet(stack(0))); });
    step([this, top] {
        m_energy = new formEnergy(stack(0));
        // The cycle history's reports carry the figures of the cycle the energy page just
        // worked out (its own slot runs first).
        if (auto* counter = m_energy->findChild<Mivo::Widgets::Label*>(QStringLiteral("mivoLbCounterpieces")))
            connect(counter, &Mivo::Widgets::Label::integerVariableValueChanged, this, [this] {
                // Searched at each change of the counter; without such a label the history gets an
                // empty text in its place, while the other figures are passed on as usual.
                const auto* perGram = m_energy->findChild<QLabel*>(QStringLiteral("watt4g"));
                m_pieceHistory->setEnergyFigures(energyAvg5Cycles, energyPerGram, energyOrderTotal,
                                                 m_energy->prevCycleTotalText,
                                                 perGram ? perGram->text() : QString());
            });
        return top(15, m_energy);
    });
    // 41-50
    step([this, top] {
        m_prodCounter = new formProdCounter(stack(0));
        // Needs the history page from an earlier step. The production page's reset and the job
        // load of the production tab both end in the same pbClearPressed.
        connect(m_prodCounter, &formProdCounter::resetCounterPressed, m_pieceHistory,
                &formPieceHistory::pbClearPressed);
        return top(17, m_prodCounter);
    });
    step([this, middle] { return middle(15, new formBadProduct(stack(1))); });
    step([this, bottom] { return bottom(12, new formStopMachine(stack(2))); });
    step([this, top] {
        m_monitoring = new formMonitoring(stack(0));
        return top(18, m_monitoring);
    });
    step([this, middle] { return middle(16, new formMonitoringTimer(stack(1))); });
    step([this, top] { return top(6, new formProcessTimer(stack(0))); });
    step([this, bottom, releaseOn] {
        auto* p = new formAlarmSettings(stack(2));
        alarmSettingsPage = p;
        releaseOn(p, "historyModification");
        return bottom(13, p);
    });
    step([this, top] {
        tabDiagInOut = new formTabDiagInOut(stack(0));
        return top(5, tabDiagInOut);
    });
    step([this, top] {
        auto* p = new formControllerSetting(stack(0));
        connect(p, &formControllerSetting::remoteAssistanceRequested, this, &formGeneral::startRemoteAssistance);
        return top(20, p);
    });
    step([this, middle] {
        // The page reads the users file: the built-in accounts check has to be done. Until
        // it is, the next pages are made and this one comes back on a later tick.
        if (!accountsCheckReady())
            return static_cast<QWidget*>(nullptr);
        // Must come before the constructor in the next line, which reads the users file.
        // endOfLoading calls the same function again, so it has to bear being called more than
        // once.
        finishAccountsCheck();
        userManagerPage = new formCtrlsPassword(stack(1));
        return middle(4, userManagerPage);
    });
    // 51-60
    step([this, bottom] {
        // This page listens to fields of pages made earlier: the production counter, the recipe
        // page and the process timer. Moving the step in front of theirs would use null pointers
        // for the first two.
        auto* options = new formCtrlSOptions(stack(2));
        optionsPage = options;
        // update_UA_var is overloaded, so a cast chooses the version: the int one for number
        // fields and labels here, the QString one for the recipe name below and for the job fields
        // in the production tab's step.
        const auto uaInt = static_cast<void (formCtrlSOptions::*)(int)>(&formCtrlSOptions::update_UA_var);
        for (Mivo::Widgets::EditInteger* e : {m_prodCounter->cavitiesEdit, m_prodCounter->orderTargetEdit,
                                              m_prodCounter->lotTargetEdit})
            connect(e, &Mivo::Widgets::EditInteger::integerVariableValueChanged, options, uaInt);
        connect(m_prodCounter->goodPiecesLabel, &Mivo::Widgets::Label::integerVariableValueChanged, options, uaInt);
        connect(static_cast<Recipes*>(recipesPage), &Recipes::currentRecipeChanged, options,
                static_cast<void (formCtrlSOptions::*)(QString)>(&formCtrlSOptions::update_UA_var));
        // Found by type rather than through a member. This works before the stacks are filled
        // because a page is a child of its stack from its construction on. If the process timer
        // page did not exist yet, the two cycle time limits would silently stay unconnected.
        if (auto* limits = findChild<formProcessTimer*>())
            for (Mivo::Widgets::EditInteger* e : {limits->cycleTimeHighField, limits->cycleTimeLowField})
                connect(e, &Mivo::Widgets::EditInteger::integerVariableValueChanged, options, uaInt);
        return bottom(6, options);
    });
    step([this, top] { return top(21, new formCRMonitor(stack(0))); });
    step([this, middle] { return middle(17, new formCheckCR(stack(1))); });
    step([this, bottom] { return bottom(5, new formCRInOut(stack(2))); });
    step([this, top] { return top(23, new formTabRamps(stack(0))); });
    step([this, top] { return top(24, new formEngSetting(stack(0))); });
    step([this, top] { return top(25, new formEMonitor(stack(0))); });
    step([this, top] { return top(26, new formEngSensor(stack(0))); });
    step([this, top] {
        modHistoryPage = new formModHistory(stack(0));
        connect(modHistoryPage->jumpAlarm, &QPushButton::clicked, this, &formGeneral::comButtonReleased);
        return top(29, modHistoryPage);
    });
    step([this, top] {
        auto* p = new formUserSetting(stack(0));
        userSettingPage = p;
        connect(p->minimizeButton, &QPushButton::clicked, this, &QWidget::showMinimized);
        connect(p->fullScreenButton, &QPushButton::clicked, this, &QWidget::showFullScreen);
        // The key is both connected and passed to gateShutdownKey; the two other window buttons
        // act directly on the main form.
        connect(p->shutDownButton, &QPushButton::clicked, this, &formGeneral::comShutdownPressed);
        gateShutdownKey(p->shutDownButton);
        return top(30, p);
    });
    // 61-70
    step([this, top] {
        auto* p = new formSwVersion(stack(0));
        p->labelVer0->setText(ui->labelVersion->text());
        // Marks the page for createNextPage, which adds the widget library's date to it in the
        // same call, right after this step has returned.
        m_pendingVersionLabel = p;
        return top(31, p);
    });
    step([this, bottom] { return bottom(16, new engineerClampSetup(stack(2))); });
    step([this, bottom] { return bottom(17, new engineerDosingSetup(stack(2))); });
    step([this, bottom] { return bottom(15, new engineerEjectorSetup(stack(2))); });
    step([this, bottom] { return bottom(18, new engineerInjectionSetup(stack(2))); });
    step([this, bottom] {
        tabProducounter = new formTabProducounter(stack(2));
        connect(tabProducounter, &formTabProducounter::loadingRecipe, this, &formGeneral::recipefromProduction);
        connect(tabProducounter, &formTabProducounter::jobLabelChanged, this, &formGeneral::storeJobLabel);
        // The options page comes from an earlier step. The cast is unchecked, so optionsPage must
        // be set and must really hold a formCtrlSOptions by now.
        auto* options = static_cast<formCtrlSOptions*>(optionsPage);
        const auto uaText = static_cast<void (formCtrlSOptions::*)(QString)>(&formCtrlSOptions::update_UA_var);
        for (Mivo::Widgets::EditCString* e : {tabProducounter->orderIdEdit, tabProducounter->wareNameEdit,
                                              tabProducounter->wareIdEdit, tabProducounter->mouldIdEdit})
            connect(e, &Mivo::Widgets::EditCString::stringVariableValueChanged, options, uaText);
        connect(tabProducounter->resinTypeCombo, &QComboBox::currentTextChanged, options, uaText);
        connect(tabProducounter, &formTabProducounter::joblist_request_event, options,
                &formCtrlSOptions::joblist_request_event);
        // A job's load: its mould recipe and the cleared cycle history.
        connect(tabProducounter, &formTabProducounter::loadMouldRecipe, static_cast<Recipes*>(recipesPage),
                &Recipes::loadRecipeByName, Qt::DirectConnection);
        connect(tabProducounter, &formTabProducounter::clearCycleHistory, m_pieceHistory,
                &formPieceHistory::pbClearPressed);
        // The page and both its fields are tested at each choice, so a missing one only loses its
        // own update. The type goes back to its first entry before the name is filled in.
        connect(tabProducounter, &formTabProducounter::recipeChosen, this, [this](const QString& name) {
            if (!recipesPage)
                return;
            if (auto* type = recipesPage->findChild<QComboBox*>(QStringLiteral("recipeType")))
                type->setCurrentIndex(0);
            if (auto* field = recipesPage->findChild<QLineEdit*>(QStringLiteral("recipeName")))
                field->setText(name);
        });
        connect(tabProducounter, &formTabProducounter::messageFrameRequested, this, [this] {
            if (frameMsg) {
                frameMsg->show();
                frameMsg->raise();
            }
        });
        return bottom(19, tabProducounter);
    });
    step([this, top] { return top(36, new engineerAllDelayTimer(stack(0))); });
    step([this, top] { return top(38, new formAllTimer(stack(0))); });
    step([this, top] { return top(39, new formAllFunction(stack(0))); });
    step([this, top] { return top(37, new formToggleSetting(stack(0))); });
    // 71-80
    step([this, bottom] {
        // The page is kept as m_gage because the machine info step, which comes later, connects
        // the machine size to it.
        m_gage = new formGage(stack(2));
        // The dials start from the values the labels show now (read long before this page
        // was made) or from the controller's first report, and follow their changes.
        formGage* gauges = m_gage;
        // Each dial gets two links: the connection for later changes and showKnownValue for the
        // value that is already there. With the connection alone a value that arrived before this
        // page was made, and does not change afterwards, would never be shown.
        connect(ui->actForce, &Mivo::Widgets::Label::integerVariableValueChanged, m_gage,
                &formGage::setGage1Value);
        StoreWatch::showKnownValue(m_gage, *ui->actForce, [gauges](int v) { gauges->setGage1Value(v); });
        // Position 11 is the injection animation page made by an earlier step. Without that page
        // or its label the second dial just stays unconnected, while the first one works.
        if (QWidget* inj = middlePages[11])
            if (auto* speed = inj->findChild<Mivo::Widgets::Label*>(QStringLiteral("injPos_2"))) {
                connect(speed, &Mivo::Widgets::Label::integerVariableValueChanged, m_gage,
                        &formGage::setGage2Value);
                StoreWatch::showKnownValue(m_gage, *speed, [gauges](int v) { gauges->setGage2Value(v); });
            }
        return bottom(20, m_gage);
    });
    step([this, top] { return top(40, new engineerSettingMain(stack(0))); });
    step([this, middle] {
        auto* p = new engineerMachineInfo(stack(1));
        machineInfoPage = p;
        connect(p, &engineerMachineInfo::remoteAssistanceRequested, this, &formGeneral::startRemoteAssistance);
        connect(p, &engineerMachineInfo::changeMachinTonScrew, m_gage, &formGage::setGageInit);
        connect(p, &engineerMachineInfo::changeMachinTonScrew, m_monitoring,
                &formMonitoring::changeMachineImage);
        // Has to follow the two connections above: the signal goes out once here, and the gauges
        // and the monitoring page take their start values for this machine from it. Emitted before
        // the connections it would reach neither of them.
        p->emitMachineSize();
        return middle(18, p);
    });
    step([this, bottom] { return bottom(11, new formCfgHwDrv(stack(2))); });
    step([this] {
        // Child of the main form and outside the stacks, so nothing is entered in the page lists.
        // The object name is what the boot label shows for this step.
        alarmDialog = new FormAlarmDialog(this);
        alarmDialog->setObjectName(QStringLiteral("FormAlarmDialog"));
        alarmDialog->hide();
        return static_cast<QWidget*>(alarmDialog);
    });
    step([this] {
        toast = new toastwidget(this);
        toast->hide();
        return static_cast<QWidget*>(toast);
    });
    step([this, top] {
        homePage = new formHome(stack(0));
        connect(homePage, &formHome::chooseFromMenu, this, &formGeneral::menuChoosedPage);
        return top(7, homePage);
    });
    step([this, bottom] { return bottom(21, new engineerInjUnitSetup(stack(2))); });
    step([this, middle, pressOn] {
        auto* p = new TFormGraphIni(stack(1));
        // The graph client is optional. When there is one, it gets the page here, so the pointer
        // is set as soon as the page exists and not only at the end of loading.
        if (graphClient)
            graphClient->setGraphPage(p);
        pressOn(p, "pbGraphInj");
        return middle(19, p);
    });
    step([this, top] { return top(42, new TFormMHAsso(stack(0))); });
}

// Maps 0 to the top stack and 1 to the middle one; any other number gives the bottom stack, so a
// wrong index is not noticed here.
QStackedWidget* formGeneral::stack(int which) const
{
    return which == 0 ? ui->stkwTop : (which == 1 ? ui->stkwMiddle : ui->stkwBottom);
}

// Runs the first step that can deliver its page and returns true while loading has to go on,
// either because a page was made or because a step is still waiting. False means that all steps
// have their page, and showTime then ends the loading.
bool formGeneral::createNextPage()
{
    // Moves on by one per call, including calls in which a waiting step made nothing. QProgressBar
    // ignores a value beyond its maximum, so extra calls leave it where it is.
    if (loginOverlay->progressBar)
        loginOverlay->progressBar->setValue(loginOverlay->progressBar->value() + 1);
    bool waiting = false;
    // The search starts from the front each time, so a step that had to wait is tried again before
    // new ones. If step 50 gives null, step 51 is made in the same call; the next call asks step
    // 50 again and goes on to 52 if it still has to wait.
    for (CreationStep& s : m_creationSteps) {
        if (s.page)
            continue;
        s.page = s.make();
        if (!s.page) {
            waiting = true;
            continue;
        }
        ++m_creationStep;
        // Hands the page to showTime, which finishes it in the next step, or at once when it was
        // the last one.
        m_pageToPolish = s.page;
        if (!s.quiet && loginOverlay->labelBoot)
            loginOverlay->labelBoot->setText(
                tr("Please wait! The application is loading all data...... Page ")
                + s.page->objectName() + tr(" loaded!"));
        // Set by the version page's step that has just run. Clearing it afterwards makes sure the
        // file date is read once and not again for each page that follows.
        if (m_pendingVersionLabel) {
            m_pendingVersionLabel->labelVer12->setText(tr(" Ver.Plugin 1.0.0 ")
                                                       + widgetLibraryDate());
            m_pendingVersionLabel = nullptr;
        }
        return true;
    }
    // True here means that nothing was made but a step is still waiting. Returning false instead
    // would start endOfLoading with a null entry in a page list.
    return waiting;
}

// Turns the three lists into the contents of the stacks. All creation steps must be done, since
// from here on each entry is used without a null test.
void formGeneral::fillPageStacks()
{
    // The blank pages fill the positions no other page takes.
    for (int i : {2, 3, 5, 6})
        middlePages[i] = new formEmpty(this);
    for (int i : {4, 7})
        bottomPages[i] = new formEmpty(this);
    // The graph page is not made by a creation step; it exists already and takes position 0 of the
    // middle stack, the one shown first.
    middlePages[0] = graphPage;
    const QVector<QWidget*>* lists[3] = {&topPages, &middlePages, &bottomPages};
    for (int s = 0; s < 3; ++s)
        for (QWidget* p : *lists[s]) {
            // The size the form gives the page, before its stack sizes it: what lies
            // beyond it the form parks out of sight.
            if (!p->property("designedSize").isValid())
                p->setProperty("designedSize", p->size());
            stack(s)->addWidget(p);
        }
    presentPages();
    ui->stkwTop->setCurrentIndex(0);
    ui->stkwMiddle->setCurrentIndex(0);
    ui->stkwBottom->setCurrentIndex(0);
}

// Only registers what may have to scroll and straightens the tab widgets. It walks the page lists,
// so it also covers the blank pages and the graph page that fillPageStacks has just added.
void formGeneral::presentPages()
{
    // Pages and tabs larger than the area that shows them scroll inside it; the others
    // keep their look. The scroll area is made when a page is shown (or its area changes
    // size) and its widgets reach beyond its area: pages that fit never get one, and no
    // start-up tick carries them all.
    const QVector<QWidget*>* lists[3] = {&topPages, &middlePages, &bottomPages};
    for (const QVector<QWidget*>* list : lists) {
        for (QWidget* page : *list) {
            if (!page)
                continue;
            // Finds tab widgets at any depth, so tabs inside tabs are watched too. The search does
            // not include the page itself, which is why a page that is a tab widget is added by
            // hand below; such a page is not watched as a whole, only its tabs are.
            QList<QTabWidget*> tabWidgets = page->findChildren<QTabWidget*>();
            if (auto* tabs = qobject_cast<QTabWidget*>(page)) {
                tabWidgets.prepend(tabs);
            } else {
                // A page that is only a tab widget: the tab widget fills the page, so that
                // its tab bar stays in view and its tabs scroll on their own.
                const QList<QWidget*> own = page->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
                // All three conditions matter: a second child beside the tab widget would be
                // covered by it once it fills the page, and a page that has a layout already
                // cannot be given another one.
                if (own.size() == 1 && qobject_cast<QTabWidget*>(own.first()) && !page->layout()) {
                    auto* fill = new QVBoxLayout(page);
                    fill->setContentsMargins(0, 0, 0, 0);
                    fill->addWidget(own.first());
                }
                PageScroller::watch(page);
            }
            for (QTabWidget* tabs : tabWidgets)
                for (int i = 0; i < tabs->count(); ++i)
                    PageScroller::watch(tabs->widget(i));
        }
    }
    // Tab titles read as written ("Speed & Pressure Core").
    PanelLook::showTabTitlesAsWritten(this);
}

// Works in two phases. Until pagesLoaded is set, each call does one piece of loading: finish the
// page of the call before, then make the next one. Afterwards each call is an ordinary refresh.
// The return in the loading branch keeps the refresh part away from pages that do not exist yet.
void formGeneral::showTime()
{
    if (!pagesLoaded) {
        // The page made in the step before, in the next step rather than all at the end of
        // loading or each when it is first shown: its scroll area when it is larger than its
        // stack (before the styling: widgets moved once styled are styled anew), its pictures
        // decoded when first shown and kept at the size shown, and styled. The last page is
        // finished in its own step: the end of loading has a step of its own.
        const auto finishPage = [this] {
            if (!m_pageToPolish)
                return;
            // Dialogs such as the keypad have no stack as parent and are left out, as are pages
            // that are tab widgets, since their tabs scroll on their own.
            if (qobject_cast<QStackedWidget*>(m_pageToPolish->parentWidget())
                && !qobject_cast<QTabWidget*>(m_pageToPolish))
                PageScroller::installIfLargerThanHolder(m_pageToPolish);
            PanelLook::decodePicturesWhenShown(m_pageToPolish);
            // Applies the style now. Qt would otherwise do it when the page is first shown, and
            // the operator would wait for it then.
            m_pageToPolish->ensurePolished();
            m_pageToPolish = nullptr;
        };
        finishPage();
        if (createNextPage()) {
            // No later creation step would finish the last page, so it is done here. The next call
            // then finds nothing to make, createNextPage returns false and endOfLoading runs in a
            // call of its own.
            if (std::all_of(m_creationSteps.cbegin(), m_creationSteps.cend(),
                            [](const CreationStep& s) { return s.page != nullptr; }))
                finishPage();
            return;
        }
        endOfLoading();
        return;
    }

    // Counts the ticks since the end of loading, where it is set to 0, and stops at 50, so it
    // cannot overflow on a machine that runs for months.
    if (PanelState::refreshTickCount < 50)
        ++PanelState::refreshTickCount;
    // Countdown that closes in one call: starting from 3 it goes 2, 1, 0 and comSubBtnPressed runs
    // on the third tick. The tick after that takes it to -1, which means idle, and the count rests
    // there. While the bar is held the count stands still and goes on from the same value.
    if (subButtonIdleTicks >= 0 && !subBarHeld) {
        --subButtonIdleTicks;
        if (subButtonIdleTicks == 0)
            comSubBtnPressed();
    }
    if (subButtonIdleTicks < 0)
        subButtonIdleTicks = -1;
    // Runs from 0 to 10, so a round takes eleven ticks. clockStep runs at 0, 5 and 10, and
    // slowGroup at the end of this function runs once per round, when the counter is 1.
    tickCounter = tickCounter == 10 ? 0 : tickCounter + 1;
    if (tickCounter % 5 == 0)
        clockStep();
    manualPanelStep();
    // While the sign-in overlay is up the tick does not check the alarms; a new alarm still gets
    // there through the alarm page's own signal.
    if (loginOverlay->isHidden())
        alarmCheck(0);
    alarmReminderStep();
    trackFocus();
    // Compared first, so that the label is written, and has to be drawn again, only when the mould
    // has changed and not on each tick.
    if (ui->moldName->text() != currentMould)
        ui->moldName->setText(currentMould);
    mirrorStatus();
    wakeUpStep();
    reportStep();
    if (tickCounter == 1)
        slowGroup();
}

// Runs once: it sets pagesLoaded, after which showTime no longer comes here. The order matters
// throughout: the stacks are filled first, then the signals between pages are connected, the
// navigation is reset, the sign-in is opened and the timers are started.
void formGeneral::endOfLoading()
{
    // The operator may be typing the password already: that field keeps the focus.
    myQLineEdit* typingIn = focusWidget() == loginOverlay->passwordField ? loginOverlay->passwordField
                                                                         : loginOverlay->userField;
    fillPageStacks();
    checkDeclaredFields();
    // These connections wait until now because their two ends come from different steps. A value
    // changed during loading is therefore not sent to the modification history by them.
    connect(static_cast<formTabEjector*>(tabEjector), &formTabEjector::emitStayInFront,
            m_ejectorProfile, &EjectorProfile::ChangeFrameVisible);
    connect(keypad, &TInputValue::fieldModified, modHistoryPage, &formModHistory::addNewField);
    // Every other change of a controller value passes the write gate, which tells its lines.
    connect(WriteGate::notifier(), &WriteGateNotifier::written, modHistoryPage, &formModHistory::addNewField);
    connect(WriteGate::notifier(), &WriteGateNotifier::refused, this, &formGeneral::writeRefused);
    connect(dataStore->notifier(), &Mivo::StoreNotifier::takeBackOwed, this, &formGeneral::takeBackOwed);
    connect(dataStore->notifier(), &Mivo::StoreNotifier::writeLate, this, &formGeneral::writeLate);
    connect(dataStore->notifier(), &Mivo::StoreNotifier::writeNotTaken, this, &formGeneral::writeNotTaken);

    // buttonAddClicked runs while mode is 2, and mode is set to 1 further down, which is the state
    // the graph page is left in. Moving either assignment across the call changes what the call
    // works with.
    graphPage->mode = 2;
    graphPage->buttonAddClicked();
    PanelState::refreshTickCount = 0;
    pageTitle->setText(tr("Mold Profiles"));
    setSectionKey(QStringLiteral("mold"));
    graphPage->mode = 1;

    // The navigation history begins empty. The four lists belong together and are cleared
    // together, and the index -1 goes with empty lists; clearing only some of them would leave the
    // index and the lists out of step.
    historyTop.clear();
    historyMiddle.clear();
    historyBottom.clear();
    historyLayout.clear();
    historyIndex = -1;
    heaterSampleCount = 0;
    statusFlags = 0;

    // Passes a plain pointer; dataStore keeps the ownership, so the receiver must not delete it.
    onAllPagesCreated(dataStore.get());
    finishAccountsCheck();
    loginOverlay->progressBar->hide();
    loginOverlay->labelBoot->hide();
    // The fields are enabled before the focus is set below, because a disabled widget does not
    // take the focus in Qt.
    loginOverlay->userField->setEnabled(true);
    loginOverlay->passwordField->setEnabled(true);
    typingIn->setFocus();
    // Switches showTime from loading to refreshing. It is set after the pages are in their stacks
    // and connected, since the refresh uses them without asking whether they exist.
    pagesLoaded = true;
    // From here on the refresh timer runs every 100 ms and the housekeeping timer every 5 seconds.
    refreshTimer->start(100);
    housekeepingTimer->start(5000);
    ui->actClamp->ds2ui();
    // The automatic sign-in, once the controller's setting is known (at once when it is), as
    // long as nobody has signed in or tried to meanwhile and the fields hold nothing typed.
    StoreWatch::whenKnown(this, *dataStore, {"EnAutoLogin"}, [this] {
        // Tested when the setting becomes known, which may be well after loading, and not when the
        // callback is registered. signInPending keeps this sign-in from running beside the
        // operator's own, which is queued at the end of this function.
        if (dataStore->getValueAsBool("EnAutoLogin") && !dataStore->userManager().loggedIn()
            && currentUser == noUser() && currentAccessLevel == 0 && !signInPending
            && loginOverlay->userField->text().isEmpty() && loginOverlay->passwordField->text().isEmpty())
            loginAccessReq();
    });
    readSettings();
    if (tunnel)
        tunnel->startAtEndOfLoading();
    // The pictures the pages loaded stay with the widgets that show them; the cache's own
    // references would keep the ones replaced meanwhile (pictures fitted to their size).
    QPixmapCache::clear();
    FreeMemory::handBack();
    // "Sign In" pressed while loading: the operator's sign-in, with what the fields hold now.
    if (signInPending)
        QMetaObject::invokeMethod(this, [this] {
            signInPending = false;
            loginAccessReq();
        }, Qt::QueuedConnection);
}

// Called by endOfLoading after the pages are in their stacks and their signals are connected, but
// before the sign-in fields are enabled and pagesLoaded is set. The body is empty and the
// parameter unnamed because it is not used.
void formGeneral::onAllPagesCreated(Mivo::DataStore*)
{
}

void formGeneral::printOutput()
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


