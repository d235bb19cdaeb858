#pragma once
// Controller settings page: the language of the controller and the panel, remote assistance
// and the panel's date and time.
#include <QFrame>

class QShowEvent;

namespace Ui {
class formControllerSetting;
}

class formControllerSetting : public QFrame {
    Q_OBJECT

public:
    explicit formControllerSetting(QWidget* parent = nullptr);
    ~formControllerSetting() override;

    // The MMDDhhmmYYYY argument of `date` for the given fields (hour on the 12-hour clock,
    // pm selects the afternoon).
    static QString dateArgument(int year, int month, int day, int hour12, bool pm, int minute);

signals:
    // Every language choice: true when it differs from the language in effect when the page
    // was last shown (a change waits for the operator's confirmation), false when the shown
    // language was chosen again. The main window keeps the process-wide pending flag.
    void languageChangePendingChanged(bool pending);
    // The operator asks for remote assistance; the main window runs its one copy.
    void remoteAssistanceRequested();

public slots:
    void languageChanged(int index);
    void setDateTime();
    void teamviewerLauncher();

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::formControllerSetting* ui;
};
