#pragma once
// Process limits: for the main process values of a cycle the actual value between its lower
// and upper limit with the controller's enable, then the cushion and switch-over pressure
// limits, the start-up cycles, the waste-piece limits and further enables. The controller
// compares; the page only shows and edits the variables.
#include <QFrame>

namespace Mivo {
namespace Widgets {
class EditInteger;
}
}

class formProcessTimer : public QFrame {
    Q_OBJECT
public:
    explicit formProcessTimer(QWidget* parent = nullptr);
    ~formProcessTimer() override;

    // The cycle-time limit fields; the main window publishes their changes over OPC UA.
    Mivo::Widgets::EditInteger* cycleTimeLowField = nullptr;  // SLLCycT
    Mivo::Widgets::EditInteger* cycleTimeHighField = nullptr; // SHLCycT

private:
    void buildForm();
};
