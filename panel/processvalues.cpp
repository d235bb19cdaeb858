/*
 * Defines the process-wide values with the settings they have until something writes them, and two
 * clock readers that fall back to the system clock. They are plain globals without a lock or a
 * change signal, so a reader sees a change only when it reads again.
 */
#include "processvalues.h"

namespace PanelState {

PanelClock panelClock;
QString plcHost;

QDateTime panelNow()
{
    return panelClock.time.isValid() ? panelClock.time : QDateTime::currentDateTime();
}

quint64 panelUnixTime()
{
    // Judged apart from panelClock.time: with a valid time but unixTime 0, panelNow() gives the
    // stored time and this gives the system's seconds.
    return panelClock.unixTime > 0 ? panelClock.unixTime
                                   : static_cast<quint64>(QDateTime::currentSecsSinceEpoch());
}

bool dumpRequested = false;
int currentLanguage = 0;
QString cloudAddress;
QString uniqueJsonCode;
QString uniqueJsonCodeTime;
QString currentMould;
QString currentSetup;
QString botToken;
QString chatId;
QString machineSerialNumber;
QString spcColumnTitles[kSpcColumnCount];
QTranslator translator;
bool isUbuntu = false;
QString applicationDir;

int loginTimeout = 300;
int manualKeyDownTimeout = 5;
int screenSaverTimeout = 5;
int alarmDialogTime = 60;

int levelBeforeLogout = 0;
int appliedMenuLevel = -1;

bool developmentInstall = true;
int unitSystem = 0;
int shownLanguage = 0;
bool languageChangePending = false;
PageGraph* pageGraph = nullptr;
formKevraExp* driveExplorers[kDriveExplorerCount] = {};
qint64 uptimeSeconds = 0;
int hmiReq34Index = 0;

int statusFlags = 0;
int idleCountdown = 300;
bool printScreenCycleActive = false;
bool newAlarmPending = false;

} // namespace PanelState
