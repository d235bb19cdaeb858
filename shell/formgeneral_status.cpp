// Machine status mirroring of the refresh tick: the controller's status bits become
// statusFlags, the mode buttons' icons, the manual panel's highlighted buttons and the
// movement pictures.
#include "formgeneral.h"
#include "panellook.h"
#include "ui_formgeneral.h"

#include "forminjanimation.h"
#include "mainwindowpages.h"
#include "mancom.h"
#include "panelrule.h"
#include "processvalues.h"
#include "servicevalues.h"
#include "tformmhasso.h"
#include "writegate.h"

#include <mivo/widgets/plot/dataset.h>

#include <QAbstractButton>
#include <QDebug>
#include <QIcon>
#include <QLabel>
#include <QMovie>
#include <QPixmap>

using namespace PanelState;

namespace {

// One machine mode: the controller's status variable, the object name of its button and the icons
// for on and off. The row number doubles as the mode's bit in statusFlags.
struct ModeRow {
    const char* source;
    const char* button;
    const char* iconOn;
    const char* iconOff;
};

// The order is a contract: row i is bit i of statusFlags, and mirrorStatus() picks each mode's
// actions by that number (bit 3 is HMI_StsAut, bit 5 is HMI_StsHeat). A new row also needs the
// loop bound of 7 and the first bit of the panel rows to move along.
const ModeRow kModeRows[] = {
    {"HMI_StsAlr", "comAlarms", ":/AlarmMiddleBtnOn.png", ":/AlarmMiddleBtnOff.png"},
    {"HMI_StsMan", "comManual", ":/ManualMiddleBtnOn.png", ":/ManualMiddleBtnOff.png"},
    {"HMI_StsMStp", "ComMoldInstall", ":/SetupMiddleBtnOn.png", ":/SetupMiddleBtnOff.png"},
    {"HMI_StsAut", "comAutomatic", ":/AutoMiddleBtnOn.png", ":/AutoMiddleBtnOff.png"},
    {"HMI_StsS_A", "comSemiauto", ":/SemiautoMiddleBtnOn.png", ":/SemiautoMiddleBtnOff.png"},
    {"HMI_StsHeat", "comHeaters", ":/HeatingMiddleBtnOn.png", ":/HeatingMiddleBtnOff.png"},
    {"HMI_StsPwDrv", "comPump", ":/MotorMiddleBtnON.png", ":/MotorMiddleBtnOff.png"},
};

// One movement or function of the manual panel. When picture is set, both picture paths must be
// set too, because setPicture() loads one or the other.
struct PanelRow {
    const char* source;
    const char* button;
    const char* picture; // label of the main window, or null
    const char* pictureOn;
    const char* pictureOff;
    bool text;           // the source's description goes to labelWarning in automatic modes
};

// Row i is bit 7 + i of statusFlags, so the 22 rows take bits 7 to 28. mirrorStatus() also
// addresses rows by number (5, 7, 9, 14, 16, 18, 21) and by bit masks: inserting or moving a row
// means adapting those as well.
const PanelRow kPanelRows[] = {
    {"ODDieHgtFw", "ComDecMHeight", nullptr, nullptr, nullptr, true},
    {"ODDieHgtBw", "ComIncMHeight", nullptr, nullptr, nullptr, true},
    {"ODCor1Fw", "ComCore1In", nullptr, nullptr, nullptr, true},
    {"ODCor1Bw", "ComCore1Out", nullptr, nullptr, nullptr, true},
    {"ODCor2Fw", "ComCore2In", nullptr, nullptr, nullptr, true},
    {"ODCor2Bw", "ComCore2Out", nullptr, nullptr, nullptr, true},
    {"ODAirBls1", "ComAirBlow1", nullptr, nullptr, nullptr, true},
    {"ODAirBls2", "ComAirBlow2", nullptr, nullptr, nullptr, true},
    {"HMI_StsCmdInjUFw", "ComCarriageFw", "pInjectionUnitForward", ":/PInjectionUnitForwardOn.png",
     ":/PInjectionUnitForwardOff.png", true},
    {"HMI_StsCmdInjUBw", "ComCarriageBw", "pInjectionUnitBackward", ":/PInjectionUnitBackwardOn.png",
     ":/PInjectionUnitBackwardOff.png", true},
    {"HMI_StsCmdClOp", "ComMoldOpen", "pMoldOpen", ":/PMoldOpeningOn.png", ":/PMoldOpeningOff.png", true},
    {"HMI_StsCmdClCl", "ComMoldClose", "pMoldClose", ":/PMoldClosingOn.png", ":/PMoldClosingOff.png", true},
    {"HMI_StsCmdEjFw", "ComEjectFw", nullptr, nullptr, nullptr, true},
    {"HMI_StsCmdEjBw", "ComEjectBw", nullptr, nullptr, nullptr, true},
    {"HMI_StsCmdInj", "ComInjection", "pInjection", ":/PInjectionOn.png", ":/PInjectionOff.png", true},
    {"HMI_StsCmdSck", "ComSuckBack", "pSuckback", ":/PSuckbackOn.png", ":/PSuckbackOff.png", true},
    {"HMI_StsCmdDos", "ComDosing", "pDosing", ":/PDosingOn.png", ":/PDosingOff.png", true},
    {"HMI_StsGrLbr", "ComLubrication", nullptr, nullptr, nullptr, false},
    {"HMI_StsTckAdj", "ComAutoMoldAdjust", nullptr, nullptr, nullptr, false},
    {"HMI_StsAPrg", "ComPurge", nullptr, nullptr, nullptr, false},
    {"HMI_StsSftDrOpn", "ComGateOpening", nullptr, nullptr, nullptr, false},
    {"HMI_StsSftDrCls", "ComGateClosing", nullptr, nullptr, nullptr, false},
};

// Signalled with 0 when automatic or semi-automatic operation begins; names the store does not
// have are passed over.
const char* const kStepRequests[] = {"HMI_ReqSbpCor1", "HMI_ReqSbpCor2", "HMI_ReqSbpCor3",
                                     "HMI_ReqSbpCor4", "HMI_ReqSbpUScr1", "HMI_ReqSbpUScr2"};

} // namespace

// A variable the store does not have reads as false, so a controller without it looks like one
// whose status is off.
bool formGeneral::storeFlag(const char* name) const
{
    return dataStore->hasVariable(name) && dataStore->getValueAsBool(name);
}

void formGeneral::setPicture(const char* label, bool on, const char* pictureOn, const char* pictureOff)
{
    // Called at every refresh tick: the label is looked up once and repainted only when its
    // picture changes. The names are the status tables' literals: the key keeps no copy.
    ShownPicture& shown = m_shownPictures[QByteArray::fromRawData(label, int(qstrlen(label)))];
    // While no label is known, the search is repeated at each call. The remembered picture is
    // dropped with it, so that a label found now is painted even if the wanted picture equals the
    // last one shown.
    if (!shown.label) {
        shown.label = findChild<QLabel*>(QLatin1String(label));
        shown.picture = nullptr;
    }
    const char* picture = on ? pictureOn : pictureOff;
    if (!shown.label || (shown.picture && qstrcmp(shown.picture, picture) == 0))
        return;
    shown.label->setPixmap(QPixmap(QLatin1String(picture)));
    shown.picture = picture;
}

// Works on changes: each source is compared with what is already shown, and a difference updates
// the widgets and runs the actions tied to it. The modes come first, because the end-of-injection
// test further down reads the mode bits as this tick left them.
void formGeneral::mirrorStatus()
{
    // Taken before the mode loop, so it holds the modes of the previous tick: a movement that
    // starts in the same tick in which the machine goes from manual to automatic writes no text to
    // labelWarning.
    const bool automatic = statusFlags & (StatusAutomatic | StatusSemiAutomatic);
    for (int bit = 0; bit < 7; ++bit) {
        const ModeRow& row = kModeRows[bit];
        const bool source = storeFlag(row.source);
        // These two run at every tick, ahead of the test for a change, not just when heating
        // switches. By bit 5 the bits 0 to 4 are already up to date for automaticMachineState(),
        // which tests statusFlags.
        if (bit == 5) {
            automaticMachineState();
            associationScan(source);
        }
        const bool set = statusFlags & (1 << bit);
        if (source == set)
            continue;
        auto* button = findChild<QAbstractButton*>(QLatin1String(row.button));
        if (!source && bit == 3 && button)
            button->setStyleSheet(QString());
        if (button) {
            button->setAutoFillBackground(source);
            button->setIcon(QIcon(QLatin1String(source ? row.iconOn : row.iconOff)));
        }
        // Updated before the actions below, so that code they call finds the new mode in
        // statusFlags.
        if (source)
            statusFlags |= (1 << bit);
        else
            statusFlags &= ~(1 << bit);
        // The state before this bit's actions. Without a production page it is 0, which none of
        // the cases below reacts to.
        const int state = tabProducounter ? tabProducounter->machineState : 0;
        switch (bit) {
        case 0:
            if (source && state == 3)
                moveMachineState(4);
            if (!source && alarmDialog)
                alarmDialog->hide();
            break;
        case 1:
            if (source) {
                showManualPanel();
                // Without the variable the required level is 0, so an access level of 0 or more
                // enables auto purge.
                const int level = dataStore->hasVariable("MSEnbAutPrg")
                    ? dataStore->getDescription("MSEnbAutPrg").editLevel()
                    : 0;
                setAutoPurgeEnabled(currentAccessLevel >= level);
                if (state == 3)
                    moveMachineState(6);
            }
            break;
        case 2:
            if (source) {
                showManualPanel();
                // storeInt() also gives 0 for a missing variable, so the move from 5 to 1 does not
                // depend on the counter being there.
                if (state == 5 && storeInt("RvPrdPcsG") == 0)
                    moveMachineState(1);
            }
            break;
        // The fall-through matters: entering automatic must also run the steps of semi-automatic
        // below, while leaving it does nothing further there.
        case 3:
            if (source) {
                if (tabProducounter && !tabProducounter->isAutomaticRunning())
                    tabProducounter->setAutomaticRunning(true);
            } else if (tabProducounter && tabProducounter->isAutomaticRunning()) {
                tabProducounter->setAutomaticRunning(false);
            }
            Q_FALLTHROUGH();
        case 4:
            if (source) {
                setAutoPurgeEnabled(false);
                // Also when a request's value is stale now: then once it is read again, as
                // long as automatic or semi-automatic operation goes on.
                for (const char* name : kStepRequests)
                    if (dataStore->hasVariable(name))
                        PanelRule::signal(this, *dataStore, name, 0,
                                          [this] { return storeFlag("HMI_StsAut") || storeFlag("HMI_StsS_A"); },
                                          {"HMI_StsAut", "HMI_StsS_A"});
            }
            break;
        case 5:
            if (source && pageGraph) {
                // The trend starts again: the five curves are emptied.
                for (const auto& set : {pageGraph->nozzle, pageGraph->zone1, pageGraph->zone2,
                                        pageGraph->zone3, pageGraph->zone4})
                    if (set)
                        set->setPoints(std::vector<Mivo::Widgets::Plot::Point>(), true);
            }
            // Set on both edges: the sample count starts at 0 again whether heating went on or
            // off.
            heatingTrendOn = source;
            heaterSampleCount = 0;
            break;
        default:
            break;
        }
    }

    for (int i = 0; i < int(sizeof(kPanelRows) / sizeof(kPanelRows[0])); ++i) {
        const PanelRow& row = kPanelRows[i];
        const int bit = 7 + i;
        auto* button = manualPanel ? manualPanel->findChild<QAbstractButton*>(QLatin1String(row.button)) : nullptr;
        // The button itself remembers what is shown; the bit serves only while there is no button.
        // If the panel is built during a movement, its button is not filled yet, and the next tick
        // lights it although the bit is already set.
        const bool lit = button ? button->autoFillBackground() : bool(statusFlags & (1 << bit));
        const bool source = storeFlag(row.source);
        if (source && !lit) {
            if (button) {
                button->setStyleSheet(QStringLiteral("* { background-color: rgb(247, 181, 55); }"));
                button->setAutoFillBackground(true);
                if (i == 18)
                    button->setIcon(QIcon(QStringLiteral(":/AutoDieheightBtn2.png")));
            }
            if (row.picture)
                setPicture(row.picture, true, row.pictureOn, row.pictureOff);
            statusFlags |= (1 << bit);
            // Row 16 is HMI_StsCmdDos: the screw movie runs from the tick that sees dosing start
            // to the tick that sees it end.
            if (i == 16 && injAnimation && injAnimation->screwMovie)
                injAnimation->screwMovie->start();
            if (row.text && automatic) {
                // source is true here, so storeFlag() has already found the variable in the store.
                // Its name goes to tr() as the disambiguation, so two variables with the same
                // description can have different translations.
                const auto& d = dataStore->getDescription(row.source);
                labelWarning->setText(QObject::tr(d.description.c_str(), d.name.c_str()));
                labelWarning->setStyleSheet(PanelLook::warningLineStyle(false)); // a notice on the light band
            }
        } else if (!source && lit) {
            if (button) {
                if (i != 18)
                    button->setStyleSheet(QString());
                else
                    button->setIcon(QIcon(QStringLiteral(":/AutoDieheightBtn.png")));
                button->setAutoFillBackground(false);
            }
            if (row.picture)
                setPicture(row.picture, false, row.pictureOn, row.pictureOff);
            statusFlags &= ~(1 << bit);
            if (i == 16 && injAnimation && injAnimation->screwMovie)
                injAnimation->screwMovie->stop();
            // Row 14 is HMI_StsCmdInj, and this is its falling edge. The source may also read
            // false because the store lacks the variable, hence the check before its description
            // is used.
            if (i == 14 && dataStore->hasVariable(row.source)) {
                // End of injection in an automatic mode: the profile graph re-reads the cam
                // table the drive ran, in the background (the refresh never waits on a drive).
                if ((statusFlags & (StatusAutomatic | StatusSemiAutomatic)) && ui->stkwMiddle->currentIndex() == 0
                    && pageGraph)
                    pageGraph->readCamInBackground();
                const auto& d = dataStore->getDescription(row.source);
                labelWarning->setText(QObject::tr(d.description.c_str(), d.name.c_str()));
                labelWarning->setStyleSheet(PanelLook::warningLineStyle(false)); // a notice on the light band
            }
        }
        // A picture shared by several rows is set once the last row of its group is done, so that
        // its bits are current. 0xF << 9 is bits 9 to 12, the core movements of rows 2 to 5; 0x3
        // << 13 is rows 6 and 7; 0x3 << 19 is rows 12 and 13. HMI_StsCool has no row and is read
        // directly.
        if (i == 5)
            setPicture("pCore", statusFlags & (0xF << 9), ":/PCoreOn.png", ":/PCoreOff.png");
        else if (i == 7)
            setPicture("pAirBlast", statusFlags & (0x3 << 13), ":/PAirOn.png", ":/PAirOff.png");
        else if (i == 9)
            setPicture("pCooling", storeFlag("HMI_StsCool"), ":/PCoolingOn.png", ":/PCoolingOff.png");
        else if (i == 21)
            setPicture("pEjector", statusFlags & (0x3 << 19), ":/PEjectorOn.png", ":/PEjectorOff.png");
    }
}

// ---- machine state of the production page -----------------------------------------------

int formGeneral::storeInt(const char* name) const
{
    // 0 stands for a missing variable as well as for a stored zero; callers cannot tell the two
    // apart.
    return dataStore->hasVariable(name) ? dataStore->getValueAsInt(name) : 0;
}

void formGeneral::setAutoPurgeEnabled(bool enabled)
{
    // The box is found by its object name at each call. When the page or the box does not exist,
    // nothing happens.
    if (QWidget* injector = bottomPages.value(1))
        if (auto* box = injector->findChild<QWidget*>(QStringLiteral("enableAutoPurge")))
            box->setEnabled(enabled);
}

// Moves the production page's machine state for the cloud report (only while the cloud
// upload is on): the state's button is checked, and its handler tells the controller.
void formGeneral::moveMachineState(int to)
{
    if (!clavoraEnabled || !tabProducounter)
        return;
    // For these three states the call comes before the state is entered; states 4 and 6 go without
    // it.
    if (to == 1 || to == 2 || to == 3)
        jsonUniqueCodeGenerate();
    tabProducounter->enterMachineState(to);
    // One button serves two states, so its text tells them apart. For other states the text is
    // left as it was.
    if (tabProducounter->pbAllarme) {
        if (to == 4)
            tabProducounter->pbAllarme->setText(tr("ALARM"));
        else if (to == 6)
            tabProducounter->pbAllarme->setText(tr("MANUAL"));
    }
    // The condition compares the state at the time it is evaluated: once the machine has gone from
    // 1 to 2, the condition made for 1 no longer holds.
    if ((to == 1 || to == 2) && dataStore->hasVariable("SStartupCC"))
        PanelRule::panelRule(this, *dataStore, "SStartupCC", 10,
                             [this, to] { return tabProducounter && tabProducounter->machineState == to; });
}

// Every tick in automatic operation: start-up while no good piece is counted, production
// once there is one.
void formGeneral::automaticMachineState()
{
    if (!clavoraEnabled || !tabProducounter || !(statusFlags & (StatusAutomatic | StatusSemiAutomatic)))
        return;
    const int state = tabProducounter->machineState;
    const int good = storeInt("RvPrdPcsG");
    // State 1 or 5 without a good piece goes to 2; state 4 or 6 with, say, 12 good pieces goes to
    // 3. States 2 and 3 match neither branch, so the move is not repeated at later ticks.
    if (good == 0 && (state == 1 || state == 5))
        moveMachineState(2);
    else if (good != 0 && (state == 4 || state == 6))
        moveMachineState(3);
}

// ---- heater-board association scan -------------------------------------------------------

void formGeneral::associationScan(bool heating)
{
    // At most 8 boards of 4 entries: the tables have 32 entries.
    const int boards = dataStore->hasVariable("I_RSCCASSO")
        ? qBound(0, dataStore->getValueAsInt("I_RSCCASSO"), 8)
        : 0;
    // Each call reads one entry at most. The text is built before that step, so cnt and tot show
    // where the previous call left off.
    assoDebugText = QStringLiteral("bv=%1 en=%2 cnt=%3 tot=%4")
                        .arg(heating ? 1 : 0)
                        .arg(boards)
                        .arg(m_assoCounter)
                        .arg(m_assoTotal);
    // An access level above 99 keeps the scan going without heating. boards must not be 0 in this
    // block, because the counter is taken modulo 4 * boards below.
    if ((heating || currentAccessLevel > 99) && boards != 0 && hmiReq34Index > 0) {
        // The number of boards can drop between two calls: with the counter at 12 and 2 boards
        // left (8 entries), the scan starts over instead of reading past the last board.
        if (m_assoCounter >= 4 * boards)
            m_assoCounter = 0;
        if (m_assoCounter == 0)
            m_assoTotal = 0;
        // The association page found the entries' store indices: mode at 5000 + 4i, state at
        // 5001 + 4i.
        auto* page = qobject_cast<TFormMHAsso*>(topPages.value(42));
        // stateReadoutIndex leads to the entry's mode and alarmReadoutIndex to its state. Without
        // the page or a valid index the mode counts as 0, and the entry adds nothing.
        const int modeIndex = page ? page->stateReadoutIndex[m_assoCounter] : -1;
        const int mode = modeIndex >= 0 ? dataStore->getValueAsInt(modeIndex) : 0;
        assoDebugText += QStringLiteral(" modo=%1").arg(mode);
        if (mode & 9) {
            const int stateIndex = page ? page->alarmReadoutIndex[m_assoCounter] : -1;
            const int state = stateIndex >= 0 ? dataStore->getValueAsInt(stateIndex) : 0;
            assoDebugText += QStringLiteral(" stato=%1").arg(state);
            // With bit 3 of the mode set, the entry adds 1 whatever its state; with bit 0 alone it
            // adds the state itself. Mode 9 with state 5 adds 1, mode 1 with state 5 adds 5.
            m_assoTotal += (mode & 8) ? 1 : state;
            if (currentAccessLevel > 99 && state != 0) {
                qDebug().noquote() << QStringLiteral("asso_counter=%1 tot_stato_asso=%2 assostat=%3 assomode=%4")
                                          .arg(m_assoCounter).arg(m_assoTotal).arg(state).arg(mode);
                // From above 99 the level drops to 99, so this detailed line is not logged again
                // at the next entry. Without heating the scan ends too, since its condition then
                // fails.
                currentAccessLevel = 99;
            }
        }
        // With 2 boards the counter runs from 0 to 7 and back to 0; a 0 after this line means that
        // a pass has just ended.
        m_assoCounter = (m_assoCounter + 1) % (4 * boards);
        // Decided at the end of a pass, or at once when something was found. With 2 boards and a
        // report at entry 2, the request is raised at entries 2 to 7, and entries 0 and 1 of the
        // next pass decide nothing. If that pass finds no report, it ends after entry 7 with a
        // total of 0, and the request is withdrawn once.
        if (m_assoCounter == 0 || m_assoTotal != 0) {
            if (currentAccessLevel > 98)
                qDebug().noquote() << QStringLiteral("asso_counter=%1 tot_stato_asso=%2").arg(m_assoCounter).arg(m_assoTotal);
            const bool request = m_assoTotal != 0;
            if (request != m_assoLastRequest || m_assoTotal != 0) {
                // Raised again on every tick of a scan that finds a report: a request the
                // controller takes at each write, sent also when it holds it already. Its end
                // is sent once: refused, once read again, unless a report came since.
                const std::string& name = dataStore->getDescription(hmiReq34Index).name;
                if (request)
                    WriteGate::signalEachTime(*dataStore, name, 1);
                else
                    PanelRule::signalEachTime(this, *dataStore, name, 0, [this] { return !m_assoLastRequest; });
                dataStore->setDirty(hmiReq34Index, true);
            }
            // Stored after the comparison above, which needs the value of the previous decision.
            m_assoLastRequest = request;
            if (m_assoCounter == 0)
                m_assoTotal = 0;
        }
    }
    if (auto* page = qobject_cast<TFormMHAsso*>(topPages.value(42)))
        if (QLabel* label = page->debugLabel) {
            label->setVisible(currentAccessLevel >= 98);
            if (currentAccessLevel >= 98)
                label->setText(assoDebugText);
        }
}
