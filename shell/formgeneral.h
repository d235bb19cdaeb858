#pragma once
// The panel's one main window: header, three page stacks, side menu, sub-page bar,
// machine-mode bar, process monitoring and version line. It owns the data store, the page
// objects, the timers, the login overlay, the manual-command panel and the screensaver,
// switches pages with a back/forward history, signs users in and out, logs the changes
// made in combo boxes, text fields and check boxes, drives the on-screen keyboard and shuts
// the panel down.
#include "processvalues.h"

#include <QDateTime>
#include <QFrame>
#include <QHash>
#include <QList>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QVector>

#include <array>
#include <functional>
#include <future>
#include <memory>

#include <mivo.h>

class QAbstractButton;
class QComboBox;
class QDBusConnection;
class QKeyEvent;
class QLabel;
class QPropertyAnimation;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTimer;

class FormAlarmDialog;
class FormAlarms;
class ManCom;
class PageGraph;
class TGraphConn;
class TInputValue;
class EjectorProfile;
class Thermoreg;
class formGage;
class formHome;
class AlarmStatusReport;
class CloudUploader;
class FormGeneralCaptureHost;
class FormGeneralUpdateHost;
class PageCapture;
class OperatorPrograms;
class RemoteTunnel;
class UpdateArchives;
class UsbMedia;
class formMonitoring;
class formPieceHistory;
class formProcessData;
class formProdCounter;
class formEnergy;
class formSwVersion;
class formModHistory;
class formScreenSaver;
class formTabMaintenance;
class formInjAnimation;
class dialogMaintenance;
class formAlarmSettings;
class engineerMachineInfo;
class formTabProducounter;
class formUserLogin;
class toastwidget;

namespace Mivo {
namespace Widgets {
class EditInteger;
}
}

namespace Ui {
class formGeneral;
}

class formGeneral : public QFrame {
    Q_OBJECT

public:
    explicit formGeneral(QWidget* parent = nullptr);
    ~formGeneral() override;

    static const char* const kVersion; // "TAVISK 2.0.63-OpcUA-2025-11-19"
    // How the constructor runs the built-in accounts check: on its own thread, or
    // (std::launch::deferred) only when the panel first needs the users.
    static std::launch accountsCheckLaunch;

    // On-screen keyboard: true shows it at once, false hides it 200 ms later.
    void showVirtualKeyboard(bool show);

    // Page switching: shows the triple (top, middle, bottom); -1 or an index outside a
    // stack leaves that stack on its page.
    void switchPage(int top, int middle, int bottom);
    // Side-menu sets and the manual-command panel's slides.
    void showEngineerSideMenu();
    void showOperatorSideMenu();
    void hideManualPanel();
    void showManualPanel();

    // Called once with the store after the last page is created.
    void onAllPagesCreated(Mivo::DataStore* store);
    // Writes the alarm history of the alarms page to "./AlarmsHistory.txt";
    // 0, or -1 when it cannot be written.
    int saveAlarmsHistory();

    // Layout of the page area: height of stkwTop and which stacks are shown; and how the
    // page was opened (the side set and the title), so that back and forward show it so.
    struct PageLayout {
        int topHeight = 300;
        int middleHeight = 300;
        bool middleVisible = true;
        bool bottomVisible = true;
        bool engineerSet = false;
        QString title;
        bool operator==(const PageLayout& o) const
        {
            return topHeight == o.topHeight && middleHeight == o.middleHeight
                && middleVisible == o.middleVisible && bottomVisible == o.bottomVisible;
        }
    };
    PageLayout currentLayout() const;
    // Pages of the operator's sections: top indexes 0 to 6, 9 to 11, 13 to 19, 41 and 42.
    // Only these stay in the history of a user who signs in at level 2 or less, and only
    // these bring the operator side menu back on back and forward above level 2.
    static bool isOperatorPage(int top);
    void applyLayout(const PageLayout& layout);
    // The section key: the accessible name of frameSubButton.
    QString sectionKey() const;
    void setSectionKey(const QString& key);

    // ---- members the services and pages reach ---------------------------------------
    Ui::formGeneral* ui = nullptr;
    QProcess* usbUnmountProcess = nullptr;
    QString usbDevice;
    QString usbMediaDir;
    QString noUsbMarker;
    std::array<qint64, 4> archiveSizes {{0, 0, 0, 0}};
    std::array<QString, 4> archiveDigests;
    std::shared_ptr<Mivo::DataStore> dataStore;
    std::shared_ptr<Mivo::ModbusConnector::Connection> linkConnection;
    int zoneTempBaseIndex = -1;
    QLabel* labelWarning = nullptr;
    QLabel* pageTitle = nullptr;
    QPushButton* comAlarms = nullptr;
    QFrame* frameMsg = nullptr;
    QLabel* lbImagePreview = nullptr;
    QTimer* refreshTimer = nullptr;
    QTimer* toastTimer = nullptr;
    QTimer* refusalTimer = nullptr; // ends a refusal's time in the warning line
    QTimer* housekeepingTimer = nullptr;
    QPropertyAnimation* subButtonSlide = nullptr;
    ManCom* manualPanel = nullptr;
    QPropertyAnimation* manualPanelSlide = nullptr;
    formUserLogin* loginOverlay = nullptr;
    int loginCountdown = 300;
    formScreenSaver* screenSaver = nullptr;
    int screenSaverCountdown = 5;
    QMessageBox messageBox;
    QMessageBox standbyBox; // the heating stand-by notice, apart from the shared box
    bool usersFileUnreadable = false; // the users file failed to load and was kept

    // Pages (null until the staged creation made them).
    TInputValue* keypad = nullptr;
    formHome* homePage = nullptr;
    toastwidget* toast = nullptr;
    engineerMachineInfo* machineInfoPage = nullptr;
    PageGraph* graphPage = nullptr;
    FormAlarms* alarmsPage = nullptr;
    FormAlarmDialog* alarmDialog = nullptr;
    formModHistory* modHistoryPage = nullptr;
    formTabProducounter* tabProducounter = nullptr;
    formTabMaintenance* tabMaintenance = nullptr;
    QTabWidget* tabClamp = nullptr;
    QTabWidget* tabInjector = nullptr;
    QTabWidget* tabDosing = nullptr;
    QTabWidget* tabEjector = nullptr;
    QTabWidget* tabAirUnscrew = nullptr;
    QTabWidget* tabWeekly = nullptr;
    QTabWidget* tabDiagInOut = nullptr;
    QWidget* recipesPage = nullptr;       // combo box "recipeType", field "recipeName"
    dialogMaintenance* jobReportDialog = nullptr;
    formAlarmSettings* alarmSettingsPage = nullptr;
    formInjAnimation* injAnimation = nullptr; // its screw movie follows the dosing command
    QWidget* optionsPage = nullptr;       // slot on_pbStopOPC_released()
    QWidget* userManagerPage = nullptr;   // combo box "cbNewLevel"
    QWidget* userSettingPage = nullptr;
    TGraphConn* graphClient = nullptr;
    QVector<QWidget*> topPages, middlePages, bottomPages;

    // Page history: entry i is (historyTop[i], historyMiddle[i], historyBottom[i]) shown
    // with historyLayout[i]; historyIndex is the shown entry, -1 while empty.
    QList<int> historyTop, historyMiddle, historyBottom;
    QList<PageLayout> historyLayout;
    int historyIndex = -1;
    // Copy taken at the log-out.
    QList<int> savedHistoryTop, savedHistoryMiddle, savedHistoryBottom;
    QList<PageLayout> savedHistoryLayout;

    bool engineerMode = false;
    int subButtonIdleTicks = -1;
    // Where the window last drew the sub-page bar (its place at the window's last repaint),
    // and whether a touch that landed on it holds it: a held bar stands still under the
    // finger and closes by no count or focus change until the touch ends.
    QPoint subBarShownAt;
    bool subBarHeld = false;
    // The operator moved the keyboard focus (a touch on a field, Tab, a shortcut) since the
    // bar opened or the last tick: only such a move closes the bar, not the moves the panel
    // makes itself (a page change, the keypad handing the focus back).
    bool operatorMovedFocus = false;
    // A Tab key is on its way: the focus move it makes is the operator's.
    bool tabKeyPending = false;
    // The operator's Tab moved the focus since the last tick (a keyboard's, not a touch).
    bool focusMovedByKey = false;
    bool alarmDialogShown = false;
    bool alarmDialogDismissed = false;
    int manualKeyIdleTicks = 0;
    bool pagesLoaded = false;
    // "Sign In" was pressed while the pages were loading: the sign-in follows their end.
    bool signInPending = false;
    // Services of the refresh cycle and the housekeeping timer.
    AlarmStatusReport* report = nullptr;
    CloudUploader* cloud = nullptr;
    PageCapture* capture = nullptr;
    UpdateArchives* updates = nullptr;
    UsbMedia* usb = nullptr;
    RemoteTunnel* tunnel = nullptr;
    // Refresh cycle: 1, 2, ..., 10, 0; the panel clock (PanelState::panelClock) is set on
    // ticks 0, 5 and 10.
    int tickCounter = 0;
    QPointer<QWidget> lastFocusWidget; // the focus widget seen by the previous tick
    QPointer<QWidget> minMaxField;     // the field whose range the min/max strip shows
    int heaterTempIndex = -1;   // store index of PVTeZ0; zones 1-4 follow it
    bool opcUaAutoStarted = false; // the OPC UA server was started once by the housekeeping
    int heaterSampleCount = 0;  // samples in the heater trend
    // Samples the heater trend keeps and its graph shows: the last hour and a bit (a sample
    // per refresh cycle of 1.1 s); older ones are dropped, so heating that stays on for
    // weeks does not grow the lists.
    static constexpr int kHeaterTrendWindow = 3600;
    bool heatingTrendOn = false; // heating went on, the heater trend is sampled
    QString assoDebugText;       // the heater-board scan line of the association page
    // Remote assistance and the web browser: one copy of each for the panel, ended at log-out.
    OperatorPrograms* operatorPrograms = nullptr;

    // Shut-down waits (ms) and the way the program ends; tests shorten and record them.
    int shutdownSettleMs = 1000;
    int haltGraceMs = 5000;
    std::function<void(int exitCode)> exitProgram;

    // The housekeeping's maintenance reminders for the given day (runs use the clock's day).
    void maintenanceReminders(const QDate& today);
    // D-Bus connection name of the on-screen keyboard; empty means the session bus.
    QString keyboardConnectionName;

public slots:
    void hideVirtualKeyboard();
    void _showVirtualKeyboard(bool show = true);
    void _hideVirtualKeyboard();
    void myShowVirtualKeyboard();
    void showTime();
    void timer1min();
    void comButtonPressed();
    void comSubBtnPressed();
    void comButtonReleased();
    void comShutdownPressed();
    // Remote assistance for a signed-in user (the pages' buttons and the home menu).
    void startRemoteAssistance();
    void myClearFocus();
    void loginAccessReq();
    void logoutDenied();
    void comPrintScreenReq();
    void printScreenReq();
    void checkLogoutState();
    void umountUSB();
    // A change the gate refused: said for a while in the warning line of the message bar (the
    // keypad says its own), which then shows what it held before.
    void writeRefused(const QString& why);
    // A command's take-back the controller has not taken yet (owed), or holds at last.
    void takeBackOwed(int index, bool owed);
    // A write the controller has not taken yet a moment after it was given (late), or whose
    // fate is known at last.
    void writeLate(int index, bool late);
    // A write the controller did not take in the end (a WriteTicket::Fate): said for a while
    // in the warning line; the field shows the controller's value again.
    void writeNotTaken(int index, int fate, int exception);
    // A mode request (`requestIndex`) given up because the controller had not taken back the
    // one before it (`heldIndex`, PushButton::requestNotSent): said for a while in the warning
    // line, naming the request the controller still holds.
    void modeRequestNotSent(int requestIndex, int heldIndex);
    void printOutput();
    void closeToast();
    void alarmCheck(int nAlarms);
    void alarmCheck();
    void writeSettings();
    void readSettings();
    // Stores one of the production page's job labels (object name, text) in the settings store.
    void storeJobLabel(const QString& objectName, const QString& text);
    // A file the panel could not write (a full disk, a stick taken out): said on the panel.
    void fileWriteFailed(const QString& path, const QString& reason);
    void recipefromProduction(int phase);
    void recognitionReceived();
    void recognitionError();
    void speechFinished(int exitCode, QProcess::ExitStatus status);
    void menuChoosedPage(QString btName);
    void jsonUniqueCodeGenerate();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The warning line's text and style a refusal took the place of, and the refusal shown.
    QString m_refusalShown;
    QString m_lineBeforeRefusal;
    QString m_lineStyleBeforeRefusal;
    // The writes the refusal shown names as not taken, in the order their fates came, each
    // with its fate: the operator's entry and the writes derived from it.
    QList<QPair<int, int>> m_notTaken;
    // The take-backs and writes the controller has not taken yet, and the line they took the
    // place of.
    QList<int> m_owedTakeBacks;
    QList<int> m_lateWrites;
    QString m_owedShown;
    QString m_lineBeforeOwed;
    QString m_lineStyleBeforeOwed;

    // The warning line while take-backs or writes wait for the controller.
    void showOwedLine();
    // The operator's names of variables, the first `named` of many.
    static constexpr int kNamedInWarning = 3;
    QString variableNames(const QList<int>& indices, int named = kNamedInWarning) const;
    // The first of the warning-line texts that fits the line at its size (the last when none
    // does).
    QString fittingWarning(const QStringList& texts) const;
    // A text in the warning line for a while, then what it held before.
    void showForAWhile(const QString& text);

    // Construction helpers.
    void makeConnections();
    // Waits for the built-in accounts check started by the constructor.
    void finishAccountsCheck();
    bool accountsCheckReady() const;
    // Keyboard: the D-Bus exchange with the on-screen keyboard.
    QDBusConnection keyboardBus() const;
    void keyboardReply(bool show, bool valid, bool visible);
    void keyboardCall(const QString& method);
    void runGsettings(int x);
    bool gsettingsRunning = false;
    int gsettingsNextX = -1; // asked for while one ran
    // Navigation helpers.
    void recordHistory(int top, int middle, int bottom);
    void restoreHistoryEntry();
    void noteCurrentLayout();
    void refreshSidePictures(int top);
    // The Home key's lamp: lit on the page the key shows in the side-menu set shown (the
    // home menu, the engineer main page), unlit elsewhere.
    void refreshHomeLamp();
    void setHeader(const QString& name);
    void openSubButtonBar(QPushButton* sideButton, int width);
    void closeSubButtonBar();
    int subBarSlideMs() const;
    // The bar's visible part, where it is drawn or where it stands now, holds `windowPos`.
    bool onSubBar(const QPoint& windowPos) const;
    // A touch of the window begins at `windowPos` / ends.
    void subBarTouchBegins(const QPoint& windowPos);
    void subBarTouchEnds();
    void setSubButton(QPushButton* button, const QString& picture, bool visible);
    void resetSubButtons();
    void openLogoutForm();
    void graphProfile(int mode);
    void setTab(QTabWidget* tabs, int index);
    // Login helpers.
    // Ends the signed-in user's session (the "Logout ?" form and the automatic log-out):
    // the overlay in the sign-in form, nobody signed in at level 0 in the header, badge and
    // shut-down button, the page history kept aside for the next sign-in, the programs the
    // user started ended, every open question answered "No".
    void endSession();
    // What follows the access level at once, on every change: the start-cycle button of
    // the alarm options (levels above 98) and the I/O assignment editor (closed below 4).
    void applyAccessLevel();
    void applyLevelBadge();
    void applyScreenCaptureLimit();
    // Shut-down helpers.
    void waitMs(int ms);
    // The shut-down question; true for a Yes that the level signed in then may give.
    bool askShutdown();
    // The gate's word on a shut-down at the level signed in now.
    bool mayShutDown() const;
    // A shut-down key refuses a guest's press (the gate's message) before it asks.
    void gateShutdownKey(QAbstractButton* key);
    // The shut-down once it is confirmed (or needs no question).
    void shutDown();
    // Services and the pieces of the refresh tick and the housekeeping run.
    void createServices();
    void destroyServices();
    void clockStep();
    void reportStep();
    void slowGroup();
    void linkSupervision();
    void bringLoginOverlayUp();
    // The overlay shows the "Logout ?" form (a session is held behind it), not the sign-in.
    bool showsLogOutForm() const;
    // The sign-in time-out and the service levels' automatic log-out: the session ends as
    // at "Logout ?" (but for the controller write), the sign-in form comes up, and the
    // automatic guest signs in when the controller asks for one.
    void automaticLogOut();
    void standbyNotice();
    void heaterTrendSample();
    void languageChangeStep();
    // The panel's language went to the controller once its value was read (or is none of
    // the panel's): until then no language change is asked.
    bool m_languageHandedOver = false;
    // Machine state of the production page for the cloud report.
    void moveMachineState(int to);
    void automaticMachineState();
    void setAutoPurgeEnabled(bool enabled);
    // The machine number (IDJsonApp) as the store holds it now.
    int machineNumber() const;
    // Housekeeping duties.
    void opcUaAutoStart();
    void ejectorPositionLabel();
    void startupCyclePrompt();
    void cleanUploadLeftovers();
    void manualPanelStep();
    void alarmReminderStep();
    void wakeUpStep();
    bool m_previousStartButton = false;
    bool m_previousResetButton = false;
    int m_previousStatus = 0;
    bool m_keyHeldBefore = false; // a hold-to-run key was held at the last slow pass
    int m_alarmDialogTicks = 0;
    int m_alarmOffTicks = 0;
    // Status mirroring.
    void mirrorStatus();
    bool storeFlag(const char* name) const;
    int storeInt(const char* name) const; // 0 for an undeclared variable
    void setPicture(const char* label, bool on, const char* pictureOn, const char* pictureOff);
    struct ShownPicture {
        QPointer<QLabel> label;
        const char* picture = nullptr;
    };
    QHash<QByteArray, ShownPicture> m_shownPictures; // by label name
    void associationScan(bool heating);
    int m_assoCounter = 0;
    int m_assoTotal = 0;
    bool m_assoLastRequest = false;
    FormGeneralCaptureHost* m_captureHost = nullptr;
    FormGeneralUpdateHost* m_updateHost = nullptr;
    int m_lastLinkErrors = 0;
    bool m_linkStale = false; // some value the panel reads is refused by the controller
    bool m_linkOnline = false;
    bool m_standbyNoticeShown = false;
    int m_idleSeconds = 0;
    // The operator's touch or key: the sign-in, screensaver and service log-out time-outs
    // start again.
    void noteActivity();
    // A widget of the window that the sign-in overlay, up, covers.
    bool behindSignInForm(QObject* watched) const;
    // Focus tracking of the refresh tick and the keypad for an integer field.
    void trackFocus();
    // Notes from the window's focus-in and key events whether the operator moved the focus.
    void noteFocusEvent(QObject* watched, QEvent* event);
    void openKeypadFor(Mivo::Widgets::EditInteger* field, QWidget* previous);
    // A key of a keyboard typed at a numeric field of the window: the open keypad takes it;
    // with none open, it opens the keypad as a touch would where the operator may change the
    // field, and is refused (the gate's refusal) where not. True when the key was taken.
    bool keyAtNumericField(QObject* watched, QKeyEvent* event);
    // Staged page creation: one step per loading tick; false when every page exists.
    void prepareCreationSteps();
    bool createNextPage();
    void fillPageStacks();
    // Every page exists: a field that names a variable the database does not declare (a
    // database cut short) ends the program with the database's box.
    void checkDeclaredFields();
    // Scrolling for pages larger than their area, tab titles as written.
    void presentPages();
    void endOfLoading();
    QStackedWidget* stack(int which) const;

    struct CreationStep {
        std::function<QWidget*()> make; // creates the page(s) and makes the connections
        QWidget* page = nullptr;         // set once the step ran
        bool quiet = false;              // leaves the overlay's load line alone
    };
    std::future<bool> m_accountsCheck;
    QVector<CreationStep> m_creationSteps;
    int m_creationStep = 0;
    // The page made in the last creation step: styled in the next step, so that neither its
    // own step nor its first showing carries it.
    QPointer<QWidget> m_pageToPolish;
    // Pages the later steps connect to.
    Thermoreg* m_thermoreg = nullptr;
    EjectorProfile* m_ejectorProfile = nullptr;
    formProcessData* m_processData = nullptr;
    formPieceHistory* m_pieceHistory = nullptr;
    formProdCounter* m_prodCounter = nullptr;
    formEnergy* m_energy = nullptr;
    formMonitoring* m_monitoring = nullptr;
    formGage* m_gage = nullptr;
    formSwVersion* m_pendingVersionLabel = nullptr;
    bool m_haveScrCaptMax = false;
    Mivo::VariableValue m_scrCaptMax;
    // When each file's failure was last shown (a full disk fails every write).
    QHash<QString, qint64> m_writeFailureShown;

public:
    // The last write failure the panel showed ("" before any).
    QString lastWriteFailure;
};
