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

class QComboBox;
class QDBusConnection;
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
class formHome;
class formModHistory;
class formScreenSaver;
class formTabMaintenance;
class formTabProducounter;
class formUserLogin;
class toastwidget;

namespace Ui {
class formGeneral;
}

class formGeneral : public QFrame {
    Q_OBJECT

public:
    explicit formGeneral(QWidget* parent = nullptr);
    ~formGeneral() override;

    static const char* const kVersion; // "TAVISK 2.0.63-OpcUA-2025-11-19"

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

    // Layout of the page area: height of stkwTop and which stacks are shown.
    struct PageLayout {
        int topHeight = 300;
        int middleHeight = 300;
        bool middleVisible = true;
        bool bottomVisible = true;
        bool operator==(const PageLayout& o) const
        {
            return topHeight == o.topHeight && middleHeight == o.middleHeight
                && middleVisible == o.middleVisible && bottomVisible == o.bottomVisible;
        }
    };
    PageLayout currentLayout() const;
    // Pages of the operator's sections (top indexes 0 to 19, 41 and 42).
    static bool isOperatorPage(int top);
    void applyLayout(const PageLayout& layout);
    // The section key: the accessible name of frameSubButton.
    QString sectionKey() const;
    void setSectionKey(const QString& key);

    // ---- members reached by other Parts and pages ----------------------------------
    Ui::formGeneral* ui = nullptr;
    QProcess* usbUnmountProcess = nullptr;
    QString usbDevice;
    QString usbMediaDir;
    QString noUsbMarker;
    std::array<qint64, 4> archiveSizes {{0, 0, 0, 0}};
    std::shared_ptr<Mivo::DataStore> dataStore;
    std::shared_ptr<Mivo::ModbusConnector::Connection> linkConnection;
    QString plcHost;
    int zoneTempBaseIndex = -1;
    QLabel* labelWarning = nullptr;
    QLabel* pageTitle = nullptr;
    QPushButton* comAlarms = nullptr;
    QFrame* frameMsg = nullptr;
    QLabel* lbImagePreview = nullptr;
    QTimer* refreshTimer = nullptr;
    QTimer* toastTimer = nullptr;
    QTimer* housekeepingTimer = nullptr;
    QDateTime startTime;
    QPropertyAnimation* subButtonSlide = nullptr;
    ManCom* manualPanel = nullptr;
    QPropertyAnimation* manualPanelSlide = nullptr;
    formUserLogin* loginOverlay = nullptr;
    int loginCountdown = 300;
    formScreenSaver* screenSaver = nullptr;
    int screenSaverCountdown = 5;
    QMessageBox messageBox;
    bool usersFileUnreadable = false; // the users file failed to load and was kept

    // Pages (null until the staged creation made them).
    TInputValue* keypad = nullptr;
    formHome* homePage = nullptr;
    toastwidget* toast = nullptr;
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
    QDialog* jobReportDialog = nullptr;   // frame "frameJobReport"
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
    bool alarmDialogShown = false;
    bool alarmDialogDismissed = false;
    int manualKeyIdleTicks = 0;
    bool pagesLoaded = false;
    QPointer<QProcess> firefoxProcess;
    QPointer<QProcess> teamviewerProcess;

    // Shut-down waits (ms) and the way the program ends; tests shorten and record them.
    int shutdownSettleMs = 1000;
    int haltGraceMs = 5000;
    std::function<void(int exitCode)> exitProgram;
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
    void myClearFocus();
    void loginAccessReq();
    void logoutDenied();
    void comPrintScreenReq();
    void printScreenReq();
    void checkLogoutState();
    void umountUSB();
    void addHistoryCombo(QString text);
    void addHistoryCheck(QString text);
    void printOutput();
    void closeToast();
    void alarmCheck(int nAlarms);
    void alarmCheck();
    void writeSettings();
    void readSettings();
    void recipefromProduction(int phase);
    void recognitionReceived();
    void recognitionError();
    void speechFinished(int exitCode, QProcess::ExitStatus status);
    void menuChoosedPage(QString btName);
    void jsonUniqueCodeGenerate();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Construction helpers.
    void makeConnections();
    // Waits for the built-in accounts check started by the constructor.
    void finishAccountsCheck();
    // Keyboard: the D-Bus exchange with the on-screen keyboard.
    QDBusConnection keyboardBus() const;
    void keyboardReply(bool show, bool valid, bool visible);
    void keyboardCall(const QString& method);
    void runGsettings(int x);
    // Navigation helpers.
    void recordHistory(int top, int middle, int bottom);
    void restoreHistoryEntry();
    void noteCurrentLayout();
    void refreshSidePictures(int top);
    void setHeader(const QString& name);
    void openSubButtonBar(QPushButton* sideButton, int width);
    void closeSubButtonBar();
    int subBarSlideMs() const;
    void setSubButton(QPushButton* button, const QString& picture, bool visible);
    void resetSubButtons();
    void openLogoutForm();
    void graphProfile(int mode);
    void setTab(QTabWidget* tabs, int index);
    void startOrRaise(QPointer<QProcess>& process, const QString& program);
    // Login helpers.
    void applyLevelBadge();
    void applyScreenCaptureLimit();
    // Shut-down helpers.
    void waitMs(int ms);
    bool askShutdown();
    // Staged page creation.
    void prepareCreationSteps();
    void createNextPage();
    void fillPageStacks();
    QStackedWidget* stack(int which) const;

    std::future<bool> m_accountsCheck;
    QVector<std::function<void()>> m_creationSteps;
    int m_creationStep = 0;
    int m_tick = 0;
    bool m_haveScrCaptMax = false;
    Mivo::VariableValue m_scrCaptMax;
};
