#pragma once
// Injection settings page: injection options and interlocks, the automatic purge, the twelve
// valve gates on two tabs and the injection drive's motor information with its drive-alarm
// line, which is refreshed once a second while the page is shown.
#include <QTabWidget>

#include <memory>

class QTimer;

namespace Mivo {
class DataStore;
namespace Widgets {
class CheckBox;
}
}

namespace Ui {
class formTabInjector;
}

class formTabInjector : public QTabWidget {
    Q_OBJECT

public:
    explicit formTabInjector(QWidget* parent = nullptr);
    ~formTabInjector() override;

    // Automatic purge switch; the main window enables and disables it by machine mode.
    Mivo::Widgets::CheckBox* enableAutoPurge = nullptr;

    // Text of drive alarm code 0..15, translated in the drive explorer's context.
    static QString driveAlarmText(int code);

signals:
    void statusOfEnableMaxChAl(bool status);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void holdPrsChanged(int value);
    void enableInjAtModPosView(int value);
    void hide_show_holding(int value);
    void vgateStartChanged(int value);
    void refreshDriveAlarms();

private:
    Ui::formTabInjector* ui;
    std::shared_ptr<Mivo::DataStore> store;
    QTimer* alarmTimer = nullptr;
    int shownAlarmMask = 0; // alarms already shown in the current pass over the alarm word
};
