#pragma once
// Alarm options below the alarms page: unmanned operation with its delay, mould opening after
// mould protection, injection during over-high tolerance and the buzzer delay, with the
// modification history button and the start-cycle button (shown by the main window to
// levels above 98 only).
#include <QFrame>

#include <mivo/widgets/pushbutton.h>

class QLabel;
class QPushButton;

namespace Mivo {
namespace Widgets {
class CheckBox;
class EditInteger;
class Label;
}
}

class formAlarmSettings : public QFrame {
    Q_OBJECT
public:
    explicit formAlarmSettings(QWidget* parent = nullptr);
    ~formAlarmSettings() override;

    // The main window connects clicked() of the history button and sets the visibility of
    // the start-cycle button and its caption.
    QPushButton* historyModification = nullptr;
    Mivo::Widgets::PushButton* comStartCycle = nullptr;
    QLabel* labelStartCycle = nullptr;

    // The access level the start-cycle button needs: above 98.
    static bool startCycleAllowed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildForm();
};
