#pragma once
// All-timers page: the process timers, security times and time-outs on two tabs, each set
// value beside its running value. The main window picks the tab through tabWidget.
#include <QFrame>

class QTabWidget;

namespace Ui {
class formAllTimer;
}

class formAllTimer : public QFrame {
    Q_OBJECT

public:
    explicit formAllTimer(QWidget* parent = nullptr);
    ~formAllTimer() override;

    QTabWidget* tabWidget = nullptr;

private:
    Ui::formAllTimer* ui;
};
