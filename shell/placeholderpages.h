#pragma once
// Stand-ins for the pages of other subsystems that the main window creates and fills its
// page stacks with. Each class here carries only what the main window uses of the page
// (its object name, tabs, the buttons it connects, the few members it calls) and is
// removed from this file when the real page is written.
#include <QDialog>
#include <QFrame>
#include <QObject>
#include <QStringList>
#include <QTabWidget>

#include "pagegraph.h"
#include "ejectorprofile.h"
#include "formtabejector.h"
#include "formthermoset.h"
#include "formtabmaintenance.h"
#include "thermoreg.h"
#include "formmonitoring.h"
#include "formgage.h"

#include <memory>
#include <vector>

namespace Mivo { namespace Widgets { namespace Plot { class DataSet; } } }

class QComboBox;
class QLabel;
class QPushButton;

// A page that shows its class name. `buttons` are push buttons with these object names
// (the main window connects some of them by name).
class PlaceholderPage : public QFrame {
    Q_OBJECT
public:
    PlaceholderPage(const QString& className, QWidget* parent = nullptr,
                    const QStringList& buttons = QStringList());
    QString className() const { return m_className; }

private:
    QString m_className;
};

// The production tab page.
class formTabProducounter : public QTabWidget {
    Q_OBJECT
public:
    explicit formTabProducounter(QWidget* parent = nullptr);
    // 1 mould change, 2 start-up, 3 production, 4 alarm, 5 inactivity, 6 manual.
    int machineState = 0;
    QPushButton* pbCambioStampo = nullptr;
    QPushButton* pbAvviamento = nullptr;
    QPushButton* pbProduzione = nullptr;
    QPushButton* pbAllarme = nullptr;
    QPushButton* pbInattivita = nullptr;
    // Automatic running time: counted from the current total while the flag is set.
    void setAutomaticRunning(bool on);
    bool isAutomaticRunning() const { return m_automaticRunning; }
    qint64 automaticRunningMs() const;
    // Date of the job loaded from its job file (Unix seconds), 0 when none.
    qint64 jobTime = 0;

signals:
    void loadingRecipe(int phase);
    void joblist_request_event();

private:
    bool m_automaticRunning = false;
    qint64 m_automaticTotalMs = 0;
    qint64 m_automaticSinceMs = 0;
};

// The alarms page: the active alarm texts and the alarm history.
class FormAlarms : public QFrame {
    Q_OBJECT
public:
    explicit FormAlarms(QWidget* parent = nullptr);
    QStringList activeAlarms() const { return m_active; }
    void setActiveAlarms(const QStringList& texts) { m_active = texts; }
    QStringList historyLines() const { return m_history; }
    void setHistoryLines(const QStringList& lines) { m_history = lines; }
    QLabel* labelTitle = nullptr;
    QPushButton* historyAlarms = nullptr;

signals:
    void newAlarmActive(int count);

public slots:
    // Toggles between the active alarms and the alarm history.
    void historyAlarmsClick();

private:
    QStringList m_active;
    QStringList m_history;
};

// The alarm list dialog.
class FormAlarmDialog : public QDialog {
    Q_OBJECT
public:
    explicit FormAlarmDialog(QWidget* parent = nullptr);
    void setAlarmList(const QStringList& texts);
    QStringList alarmList() const { return m_list; }

private:
    QStringList m_list;
    QLabel* m_label = nullptr;
};


// The OPC UA options page.
class formCtrlSOptions : public QFrame {
    Q_OBJECT
public:
    explicit formCtrlSOptions(QWidget* parent = nullptr);
    int stopCount = 0; // how many times the server was asked to stop
    int startCount = 0; // how many times the server was started
    int valueUpdates = 0;
    int jobListRequests = 0;

public slots:
    void on_pushButton_released();
    void on_pbStopOPC_released();
    void changeUnit(int unitSystem);
    void update_UA_var(int value);
    void update_UA_var(QString value);
    void joblist_request_event();
};

// Client of the controller's graph server.
class TGraphConn : public QObject {
    Q_OBJECT
public:
    explicit TGraphConn(QObject* parent = nullptr);
    bool isConnected() const { return m_connected; }
    void disconnectFromHost() { m_connected = false; }

private:
    bool m_connected = false;
};

// A drive parameter page.
class formKevraExp : public QFrame {
    Q_OBJECT
public:
    formKevraExp(int drive, QWidget* parent = nullptr);
    int drive() const { return m_drive; }

private:
    int m_drive;
};

// ---- pages the main window connects during loading ----------------------------------

// Recipes page: combo box "recipeType", field "recipeName".
class Recipes : public PlaceholderPage {
    Q_OBJECT
public:
    explicit Recipes(QWidget* parent = nullptr);
signals:
    void currentRecipeChanged(QString name);
};

// Cycle data set-up page.
class formProcessData : public PlaceholderPage {
    Q_OBJECT
public:
    explicit formProcessData(QWidget* parent = nullptr);
signals:
    void fileQueueResize(int capacity);
};

// Cycle history page.
class formPieceHistory : public PlaceholderPage {
    Q_OBJECT
public:
    explicit formPieceHistory(QWidget* parent = nullptr);
    int capacity = 0;
    int clearCount = 0;
public slots:
    void fileResizeReq(int newCapacity);
    void pbClearPressed();
};

// Production counters page.
class formProdCounter : public PlaceholderPage {
    Q_OBJECT
public:
    explicit formProdCounter(QWidget* parent = nullptr);
signals:
    void resetCounterPressed();
};

// Machine information page (engineer).
class engineerMachineInfo : public PlaceholderPage {
    Q_OBJECT
public:
    explicit engineerMachineInfo(QWidget* parent = nullptr);
    QString tonnage, screw;
    // Sends the current tonnage and screw once.
    void emitMachineSize();
signals:
    void changeMachinTonScrew(QString tonnage, QString screw);
};

// Alarm options page: the cycle-start button for the service levels.
class formAlarmSettings : public PlaceholderPage {
    Q_OBJECT
public:
    explicit formAlarmSettings(QWidget* parent = nullptr);
    QPushButton* comStartCycle = nullptr; // bound to HMI_ReqStrCyc
    QLabel* labelStartCycle = nullptr;
};

// Job report sheet, also the maintenance reminder.
class dialogMaintenance : public QDialog {
    Q_OBJECT
public:
    explicit dialogMaintenance(QWidget* parent = nullptr);
    QFrame* frameJobReport = nullptr;
    QLabel* labelData = nullptr;
    QPushButton* pbPrint = nullptr;
};
