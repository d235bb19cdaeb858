#pragma once
// The alarm list dialog: a small frameless red window with the active alarms, oldest first,
// and a Close button. The main window fills and shows it; only Close hides it.
#include <QDialog>
#include <QStringList>

class QLabel;
class QListView;
class QPushButton;
class QStringListModel;

class FormAlarmDialog : public QDialog {
    Q_OBJECT
public:
    explicit FormAlarmDialog(QWidget* parent = nullptr);
    ~FormAlarmDialog() override;

    // The list shows exactly these texts, one per row, in this order.
    void setAlarmList(const QStringList& texts);
    QStringList alarmList() const;

    QLabel* label_9 = nullptr;
    QListView* listViewAlarms = nullptr;
    QPushButton* pbClose = nullptr;

public slots:
    void onpbCloseButton();

private:
    QStringListModel* m_model = nullptr;
};
