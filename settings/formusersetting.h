#pragma once
// User settings page: bookmarks (shown only), login, manual-key and screensaver time-outs,
// the screensaver mode and slide time, the alarm dialog repeat time and the automatic guest
// sign-in. Six slots copy the time-outs into the process-wide values the main window, its
// refresh cycle and the screensaver read.
#include <QFrame>

class QPushButton;

namespace Ui {
class formUserSetting;
}

class formUserSetting : public QFrame {
    Q_OBJECT

public:
    explicit formUserSetting(QWidget* parent = nullptr);
    ~formUserSetting() override;

    // The main window connects these to its showMinimized(), showFullScreen() and
    // comShutdownPressed().
    QPushButton* minimizeButton = nullptr;
    QPushButton* fullScreenButton = nullptr;
    QPushButton* shutDownButton = nullptr;

public slots:
    void loginTimeoutChanged(int minutes);
    void manualKeyDownTimeoutChanged(int seconds);
    void screenSaverTimeoutChanged(int minutes);
    void screenSaverModeChanged(int mode);
    void edSlideTimeChanged(int seconds);
    void alarmDialogTimeChanged(int seconds);

private:
    Ui::formUserSetting* ui;
};
