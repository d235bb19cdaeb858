#pragma once
// Production tab page: production counters and options, machine stops timed by reason,
// article identification, the job files of the web folder with the cloud machine-state
// panel, and the message-service and remote-support settings.
#include "writegate.h"

#include <QDateTime>
#include <QJsonObject>
#include <QMessageBox>
#include <QModelIndex>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTabWidget>

#include <functional>
#include <memory>

namespace Ui {
class formTabProducounter;
}
namespace Mivo {
class DataStore;
namespace Widgets {
class ComboBox;
class EditCString;
}
}
class QFileSystemModel;
class QFrame;
class QLabel;
class QLineEdit;
class QPropertyAnimation;
class QPushButton;
class QStandardItemModel;
class QTimer;

class formTabProducounter : public QTabWidget {
    Q_OBJECT

public:
    // Opens the engineer's settings of the last tab at level 9 and above, locks them below.
    void applyEngineerLocks();
    explicit formTabProducounter(QWidget* parent = nullptr);
    ~formTabProducounter() override;

    // Moves the machine state for the main window: the state's button is checked so that its
    // handler runs as for a press (6, manual operation, checks the alarm button); a button
    // that is checked already runs its handler again. The handlers alone write RStatVexo.
    void enterMachineState(int state);
    // Whether the operator may move the machine state to `state` (1 to 5) as its key here
    // does (told when not): the key checked already sends nothing; otherwise the state's
    // request, checked as the gate checks an operator's request.
    bool mayRequestState(int state);

    // Ends a running stop as the stop button does (the program ends, or the page goes).
    void closeRunningStop();
    bool stopRunning() const;

    // Clocks of the stop timing: the wall clock for the dates and the time stored at the
    // last press, a monotonic clock (milliseconds) for the durations. Tests replace them.
    std::function<QDateTime()> wallClock;
    std::function<qint64()> monotonicMs;

    // Automatic-operation flag, set by the main window on the edges of the automatic status.
    void setAutomaticRunning(bool on) { automaticRunning = on; }
    bool isAutomaticRunning() const { return automaticRunning; }

    QTimer* stopTimer = nullptr;
    QTimer* operatingTimer = nullptr;
    QTimer* pageTimer = nullptr;
    int stopTimerBase = -1;
    int stopStartTime = 0;
    int stopNowTime = 0;
    qint64 stopStartMs = 0; // monotonic start of the running stop
    int chosenStopSeconds = 0;
    int totalStopSeconds = 0;
    bool automaticRunning = false;
    QFileSystemModel* jobFolderModel = nullptr;
    QStandardItemModel* jobInfoModel = nullptr;
    QStringList* jobInfoLines = nullptr;

    Mivo::Widgets::EditCString* orderIdEdit = nullptr;
    Mivo::Widgets::EditCString* wareNameEdit = nullptr;
    Mivo::Widgets::EditCString* wareIdEdit = nullptr;
    Mivo::Widgets::EditCString* mouldIdEdit = nullptr;
    Mivo::Widgets::ComboBox* resinTypeCombo = nullptr;
    QLabel* datasetDescriptionLabel = nullptr;
    QLabel* materialLabel = nullptr;
    QLabel* lotIdLabel = nullptr;
    QLabel* customerNameLabel = nullptr;

    // Machine state for the cloud service: 1 mould change, 2 start-up, 3 production,
    // 4 alarm, 5 order closed / inactivity, 6 manual; 0 before the first show.
    int machineState = 0;
    // pbInattivita, pbCambioStampo, pbAvviamento, pbProduzione, pbAllarme.
    QPushButton* stateButtons[5] = {nullptr, nullptr, nullptr, nullptr, nullptr};
    QPushButton* pbCambioStampo = nullptr;
    QPushButton* pbAvviamento = nullptr;
    QPushButton* pbProduzione = nullptr;
    QPushButton* pbAllarme = nullptr;
    QPushButton* pbInattivita = nullptr;
    QFrame* clavoraPanel = nullptr;
    QLineEdit* vncPortEdit = nullptr;
    QLineEdit* tunnelPortEdit = nullptr;

    // The selected job.
    QString jobFilePath, jobRecipeName, jobOrderCode, jobDescription, jobPriority, jobMessage;
    int jobOrderPieces = 0;
    int jobLotPieces = 0;
    int jobMaxWaste = 0;
    // Order date (Unix seconds) of the last selected job whose date check passed.
    qint64 jobTime = 0;
    quint32 jobCheckMask = 0;
    bool jobStopOrder = false;
    bool jobStopLot = false;
    bool jobStopWaste = false;
    bool jobMachineZero = false;

signals:
    void loadingRecipe(int phase);
    void joblist_request_event();
    // Loads the mould recipe of a job (the recipe page's loadRecipeByName); the answer of
    // the connected slot is whether it was loaded, false when nothing is connected.
    bool loadMouldRecipe(const QString& name);
    // A job load clears the cycle history (the history page's pbClearPressed).
    void clearCycleHistory();
    // The job names this mould recipe: the recipe page shows it (type MOULD, name field).
    void recipeChosen(const QString& name);
    // A job file was opened while the machine is not in production: the main window shows
    // its message frame.
    void messageFrameRequested();
    // A job label (productionDatasetDescription, material, lotIDCode, customerName) got a new
    // text; the main window stores it at once.
    void jobLabelChanged(const QString& objectName, const QString& text);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // A touch on a locked engineer's setting (or the VNC key left enabled) is told why.
    bool eventFilter(QObject* watched, QEvent* event) override;

protected slots:
    void loadJsonRecipe();
    void recipeSelected(const QModelIndex& index);
    void deleteJsonRecipe();
    void pageTimerRefresh();

public slots:
    // Shows a job label's new text (by the label's object name) and announces it.
    void setJobLabel(const QString& objectName, const QString& text);
    void startAnimatePanel(bool clicked);
    void stopTimersChoosed(int index);
    void startStopPressed();
    void stopStopPressed();
    void refreshStopTimers();
    int getJsonProdData();
    void on_event_joblist(int tab);

private slots:
    void changedCambioStampo(bool checked);
    void changedInattivita(bool checked);
    void changedAvviamento(bool checked);
    void changedProduzione(bool checked);
    void changedAllarme(bool checked);
    void pressedConfirm(bool clicked);
    void pressedAnnulla(bool clicked);
    void updateOperatingTime();
    void resinTypeChanged(QString str);
    void machine_ser_num_changed(QString strValue);
    void contentsEditingFinished();
    void abClavoraChnaged(bool state);
    // The job's recipe name (without its suffix) keeps the mould loaded now ("current",
    // "ignore").
    static bool keepsCurrentMould(const QString& recipe);
    // The correction fields take the counted pieces.
    void showCountedPieces();
    // Checks a job's extra data: previews it (no batch, no labels), puts its values into
    // `batch`, or sets the job's information labels (labels true).
    void checkVarsAndSend(QJsonObject* jobj, WriteGate::Batch* batch = nullptr, bool labels = false);

private:
    // The VNC preferences button: connected to its clicked() (a touch that ends on it).
    void on_pbVinoPref_released();
    // The state buttons as the controller's machine state says.
    void applyMachineState();
    // Whether the operator may press the button now (told when not): its request, checked
    // as the gate checks an operator's request. The buttons that send something to the
    // controller ask it before a press reaches them (PressGate).
    bool mayPress(QObject* button);
    // The machine serial number, the alarm chat's secrets and the remote-support ports:
    // the engineer's, and the caption that names each.
    QList<QWidget*> engineerFields() const;
    QString engineerFieldCaption(const QObject* field) const;
    // Reads and checks the job file into the job members and labels; true when it can be
    // loaded. `atLoad`: the second reading just before a load (no warning frame).
    bool readJob(const QString& path, bool atLoad);
    void reportJobFailure(const QString& reason);
    void writeMachineState(int state);
    int elapsedStopSeconds() const;
    void recordJobError(const QString& text);
    void setLoadButton(bool enabled, const QString& text);
    bool isCycleRunning() const;
    void setRecipePage(const QString& name);
    static QString durationText(int seconds);
    static QString dateText(const QDateTime& when);

    Ui::formTabProducounter* formUi = nullptr;
    std::shared_ptr<Mivo::DataStore> sharedStore;
    QMessageBox messageBox;
    // The tunnel ports (set Clavora port, VNC port) for which the missing key file was told.
    QPair<int, int> keyMissingToldFor {-1, -1};
    QPropertyAnimation* panelAnimation = nullptr;
    // The state asked for by enterMachineState while its button's handler runs (0: a press).
    int requestedState = 0;
    // True while the buttons follow the controller's state: their handlers write nothing.
    bool followingState = false;
    // The checked "ExtraDataSet" of the job read last (empty without one).
    QJsonObject jobExtraData;
};
