// Machine status mirroring of the refresh tick: the controller's status bits become
// statusFlags, the mode buttons' icons, the manual panel's highlighted buttons and the
// movement pictures.
#include "formgeneral.h"
#include "ui_formgeneral.h"

#include "mancom.h"
#include "placeholderpages.h"
#include "processvalues.h"

#include <QAbstractButton>
#include <QDebug>
#include <QIcon>
#include <QLabel>
#include <QPixmap>

using namespace PanelState;

namespace {

struct ModeRow {
    const char* source;
    const char* button;
    const char* iconOn;
    const char* iconOff;
};

const ModeRow kModeRows[] = {
    {"HMI_StsAlr", "comAlarms", ":/AlarmMiddleBtnOn.png", ":/AlarmMiddleBtnOff.png"},
    {"HMI_StsMan", "comManual", ":/ManualMiddleBtnOn.png", ":/ManualMiddleBtnOff.png"},
    {"HMI_StsMStp", "ComMoldInstall", ":/SetupMiddleBtnOn.png", ":/SetupMiddleBtnOff.png"},
    {"HMI_StsAut", "comAutomatic", ":/AutoMiddleBtnOn.png", ":/AutoMiddleBtnOff.png"},
    {"HMI_StsS_A", "comSemiauto", ":/SemiautoMiddleBtnOn.png", ":/SemiautoMiddleBtnOff.png"},
    {"HMI_StsHeat", "comHeaters", ":/HeatingMiddleBtnOn.png", ":/HeatingMiddleBtnOff.png"},
    {"HMI_StsPwDrv", "comPump", ":/MotorMiddleBtnON.png", ":/MotorMiddleBtnOff.png"},
};

struct PanelRow {
    const char* source;
    const char* button;
    const char* picture; // label of the main window, or null
    const char* pictureOn;
    const char* pictureOff;
    bool text;           // the source's description goes to labelWarning in automatic modes
};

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

const char* const kStepRequests[] = {"HMI_ReqSbpCor1", "HMI_ReqSbpCor2", "HMI_ReqSbpCor3",
                                     "HMI_ReqSbpCor4", "HMI_ReqSbpUScr1", "HMI_ReqSbpUScr2"};

} // namespace

bool formGeneral::storeFlag(const char* name) const
{
    return dataStore->hasVariable(name) && dataStore->getValueAsBool(name);
}

void formGeneral::setPicture(const char* label, bool on, const char* pictureOn, const char* pictureOff)
{
    if (auto* l = findChild<QLabel*>(QLatin1String(label)))
        l->setPixmap(QPixmap(QLatin1String(on ? pictureOn : pictureOff)));
}

void formGeneral::mirrorStatus()
{
    const bool automatic = statusFlags & (StatusAutomatic | StatusSemiAutomatic);
    for (int bit = 0; bit < 7; ++bit) {
        const ModeRow& row = kModeRows[bit];
        const bool source = storeFlag(row.source);
        if (bit == 5)
            associationScan(source);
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
        if (source)
            statusFlags |= (1 << bit);
        else
            statusFlags &= ~(1 << bit);
        switch (bit) {
        case 0:
            if (!source && alarmDialog)
                alarmDialog->hide();
            break;
        case 1:
        case 2:
            if (source)
                showManualPanel();
            break;
        case 3:
        case 4:
            if (source)
                for (const char* name : kStepRequests)
                    if (dataStore->hasVariable(name))
                        dataStore->setValue(name, false);
            break;
        case 5:
            if (source) {
                heatingTrendOn = true;
                heaterSampleCount = 0;
            } else {
                heatingTrendOn = false;
                heaterSampleCount = 0;
            }
            break;
        default:
            break;
        }
    }

    for (int i = 0; i < int(sizeof(kPanelRows) / sizeof(kPanelRows[0])); ++i) {
        const PanelRow& row = kPanelRows[i];
        const int bit = 7 + i;
        auto* button = manualPanel ? manualPanel->findChild<QAbstractButton*>(QLatin1String(row.button)) : nullptr;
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
            if (row.text && automatic) {
                const auto& d = dataStore->getDescription(row.source);
                labelWarning->setText(QObject::tr(d.description.c_str(), d.name.c_str()));
                labelWarning->setStyleSheet(QStringLiteral("color: white;"));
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
            if (i == 14 && dataStore->hasVariable(row.source)) {
                const auto& d = dataStore->getDescription(row.source);
                labelWarning->setText(QObject::tr(d.description.c_str(), d.name.c_str()));
                labelWarning->setStyleSheet(QStringLiteral("color: white;"));
            }
        }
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

// ---- heater-board association scan -------------------------------------------------------

void formGeneral::associationScan(bool heating)
{
    // At most 8 boards of 4 entries: the tables have 32 entries.
    const int boards = dataStore->hasVariable("I_RSCCASSO")
        ? qBound(0, dataStore->getValueAsInt("I_RSCCASSO"), 8)
        : 0;
    assoDebugText = QStringLiteral("bv=%1 en=%2 cnt=%3 tot=%4")
                        .arg(heating ? 1 : 0)
                        .arg(boards)
                        .arg(m_assoCounter)
                        .arg(m_assoTotal);
    if ((heating || currentAccessLevel > 99) && boards != 0 && hmiReq34Index > 0) {
        if (m_assoCounter >= 4 * boards)
            m_assoCounter = 0;
        if (m_assoCounter == 0)
            m_assoTotal = 0;
        auto entryIndex = [this](int address) {
            return dataStore->indexOf(QStringLiteral("I_ASSO%1").arg(address, 5, 10, QLatin1Char('0')).toStdString());
        };
        const int modeIndex = entryIndex(5000 + 4 * m_assoCounter);
        const int mode = modeIndex >= 0 ? dataStore->getValueAsInt(modeIndex) : 0;
        assoDebugText += QStringLiteral(" modo=%1").arg(mode);
        if (mode & 9) {
            const int stateIndex = entryIndex(5001 + 4 * m_assoCounter);
            const int state = stateIndex >= 0 ? dataStore->getValueAsInt(stateIndex) : 0;
            assoDebugText += QStringLiteral(" stato=%1").arg(state);
            m_assoTotal += (mode & 8) ? 1 : state;
            if (currentAccessLevel > 99 && state != 0) {
                qDebug().noquote() << QStringLiteral("asso_counter=%1 tot_stato_asso=%2 assostat=%3 assomode=%4")
                                          .arg(m_assoCounter).arg(m_assoTotal).arg(state).arg(mode);
                currentAccessLevel = 99;
            }
        }
        m_assoCounter = (m_assoCounter + 1) % (4 * boards);
        if (m_assoCounter == 0 || m_assoTotal != 0) {
            if (currentAccessLevel > 98)
                qDebug().noquote() << QStringLiteral("asso_counter=%1 tot_stato_asso=%2").arg(m_assoCounter).arg(m_assoTotal);
            const bool request = m_assoTotal != 0;
            if (request != m_assoLastRequest || m_assoTotal != 0) {
                dataStore->setValue(hmiReq34Index, request);
                dataStore->setDirty(hmiReq34Index, true);
            }
            m_assoLastRequest = request;
            if (m_assoCounter == 0)
                m_assoTotal = 0;
        }
    }
    if (QWidget* page = topPages.value(42))
        if (auto* label = page->findChild<QLabel*>(QStringLiteral("dbgAsso"))) {
            label->setVisible(currentAccessLevel >= 98);
            if (currentAccessLevel >= 98)
                label->setText(assoDebugText);
        }
}
