#pragma once
// Process-wide values that main() and the main window keep and the pages read without a
// pointer to the main window. Those the shared dialogs read too (main window, current user,
// access level, screensaver mode, slide time) are in panelstate.h; these extend the same
// namespace.
#include "panelstate.h"

#include <QDateTime>
#include <QString>
#include <QTranslator>

class PageGraph;
class formKevraExp;

namespace PanelState {

// The panel's clock, taken once per refresh tick by the main window. Before its first tick
// (and without a main window) the time is null and unixTime 0: readers take the system clock.
struct PanelClock {
    QDateTime time;
    quint64 unixTime = 0;
    QString text; // "ddMMyyyy;hh:mm:ss;"
};
extern PanelClock panelClock;
// panelClock.time, or the system clock before the main window's first tick.
QDateTime panelNow();
// panelClock.unixTime, or the system clock's seconds before the main window's first tick.
quint64 panelUnixTime();

// Host of the controller's services (the remote connection of RActSpdInj); set by the main
// window when the store is loaded.
extern QString plcHost;

// Start-up values written by main() (program start).
extern bool dumpRequested;          // first argument "dump_req"
extern int currentLanguage;         // language index, 0 English
extern QString cloudAddress;        // cloud upload base address
extern QString uniqueJsonCode;      // unique production code, "????" when empty
extern QString uniqueJsonCodeTime;  // its time "[yyyy/MM/dd-hh:mm:ss]"
extern QString currentMould;        // null when "curr_mould" is missing
extern QString currentSetup;        // null when "curr_setup" is missing
extern QString botToken;            // secret: never logged, shown or put on a command line
extern QString chatId;              // secret: never logged, shown or put on a command line
extern QString machineSerialNumber; // MIMachIDNum without NUL characters
constexpr int kSpcColumnCount = 51;
extern QString spcColumnTitles[kSpcColumnCount];
extern QTranslator translator;      // the installed translation
extern bool isUbuntu;               // a GNOME desktop ("/var/log/gdm3" exists)
extern QString applicationDir;      // folder of the program file

// Time-outs: seconds, except slideTime (panelstate.h) in milliseconds.
extern int loginTimeout;
extern int manualKeyDownTimeout;
extern int screenSaverTimeout;
extern int alarmDialogTime;

// Login.
extern int levelBeforeLogout;  // access level at the last log-out
extern int appliedMenuLevel;   // level for which the side-menu set was last applied

// Set by the main window's constructor.
extern bool developmentInstall;
extern int unitSystem;         // value of ConvUnitSel
extern int shownLanguage;      // language index the language page compares with
extern bool languageChangePending; // set by the language page, asked by the refresh cycle
extern PageGraph* pageGraph;   // the profile graph page
constexpr int kDriveExplorerCount = 6; // drives 0, 1, 2, 3, 4 and 10
extern formKevraExp* driveExplorers[kDriveExplorerCount];
extern qint64 uptimeSeconds;
extern int hmiReq34Index;

// Machine status bits of the refresh cycle: 0x1 alarm, 0x2 manual, 0x4 mould set-up,
// 0x8 automatic, 0x10 semi-automatic, 0x20 heating, 0x40 drives powered.
enum StatusBit {
    StatusAlarm = 0x1,
    StatusManual = 0x2,
    StatusSetup = 0x4,
    StatusAutomatic = 0x8,
    StatusSemiAutomatic = 0x10,
    StatusHeating = 0x20,
    StatusDrivesPowered = 0x40,
};
extern int statusFlags;
extern int idleCountdown;          // refresh ticks until the automatic log-out of levels > 99
extern bool printScreenCycleActive;
extern bool newAlarmPending;       // set by the alarms page

} // namespace PanelState
