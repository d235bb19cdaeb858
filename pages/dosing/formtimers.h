#pragma once
// Timer set-point page: eighteen cycle delays, times and movement time-outs (seconds), each
// set point beside the controller's elapsed value. A pure form of bound fields.
#include <QFrame>

namespace Ui {
class formTimers;
}

class formTimers : public QFrame {
    Q_OBJECT

public:
    explicit formTimers(QWidget* parent = nullptr);
    ~formTimers() override;

private:
    Ui::formTimers* ui;
};
