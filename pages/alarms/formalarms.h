#pragma once
// The alarms page: the active alarms or the alarm history, newest first, with the
// troubleshooting text of a touched active alarm. The page also hosts the alarm monitor: once
// a second it scans the block of alarm bits (the block of AlrPr1_X00), keeps the active lists
// and the history, saves the history file, tells the main window what its warning label and
// alarm button show (warningChanged, alarmsActiveChanged), sends a new alarm as a chat message
// and announces new alarms with newAlarmActive.
#include <QFrame>
#include <QList>
#include <QModelIndex>
#include <QStringList>

#include <array>
#include <memory>

class QLabel;
class QListView;
class QPushButton;
class QSplitter;
class QStandardItemModel;
class QTextEdit;
class QTimer;
class AlarmChatNotifier;

namespace Mivo {
class DataStore;
namespace Widgets {
class Label;
}
}

class FormAlarms : public QFrame {
    Q_OBJECT
public:
    static constexpr int kAlarmSlots = 608;

    explicit FormAlarms(QWidget* parent = nullptr);
    ~FormAlarms() override;

    // Lists of the monitor; the main window reads them.
    QStringList activeList;  // active alarm texts, oldest first
    QStringList recentList;  // the same texts, newest first
    QList<int> activeIndexes; // store index of each entry of activeList
    QStringList historyList; // history lines, oldest first

    // Accessors the main window uses.
    QStringList activeAlarms() const { return activeList; }
    void setActiveAlarms(const QStringList& texts) { activeList = texts; }
    QStringList historyLines() const { return historyList; }
    void setHistoryLines(const QStringList& lines) { historyList = lines; }

    QLabel* labelTitle = nullptr;
    QPushButton* historyAlarms = nullptr;
    QPushButton* resetAlarms = nullptr;
    QListView* listViewAlarms = nullptr;
    QTextEdit* activeAlarms_2 = nullptr;
    Mivo::Widgets::Label* firstAll = nullptr;

    // The alarm text of a variable: its translated description without apostrophes.
    static QString alarmText(const QString& translatedDescription);
    // "ON  " / "OFF " + "dd.MM.yyyy hh:mm:ss" + " " + text.
    static QString historyLine(bool on, const QDateTime& stamp, const QString& text);
    // Where the text starts in a history line.
    static constexpr int kHistoryTextColumn = 24;
    // The alarms a history leaves open: the text of every ON line no OFF line ended.
    static QStringList openAlarms(const QStringList& history);

    // Announces the warning for activeList (warningChanged).
    void updateWarningLabel();
    // Refills the list for the view named by the caption of historyAlarms.
    void refreshList();
    // Refills `model` from `list`, newest (last) entry first; odd positions get a grey brush.
    static QStandardItemModel* fillList(QStandardItemModel* model, QStringList list);

    QStandardItemModel* listModel() const { return m_model; }
    QTimer* scanTimer() const { return m_scanTimer; }
    AlarmChatNotifier* chatNotifier() const { return m_chat; }

signals:
    void newAlarmActive(int nAlarms);
    // The warning line: the oldest active alarm's text, empty when none is active.
    void warningChanged(const QString& text, bool active);
    // Some alarm is active / none is; sent when the active list changed.
    void alarmsActiveChanged(bool active);

public slots:
    void refreshAlarms();
    void loadTroubleshooting(QModelIndex index);
    void historyAlarmsClick();
    void resetAlarmsClick();

private:
    // Removes the active alarm of that variable from the three lists.
    void removeActive(int storeIndex, const QString& text);
    void buildForm();
    void saveHistory();
    QDateTime clockValue() const;

    std::shared_ptr<Mivo::DataStore> m_store;
    QTimer* m_scanTimer = nullptr;
    QStandardItemModel* m_model = nullptr;
    QSplitter* m_splitter = nullptr;
    AlarmChatNotifier* m_chat = nullptr;
    std::array<bool, kAlarmSlots> m_alarmState {};
    // Alarms the history had open when the page was made, until the first scan of the
    // controller's alarm bits (m_startSeen) settles them.
    QStringList m_openAtStart;
    bool m_startSeen = false;
};
