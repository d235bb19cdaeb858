#pragma once
// Engineer delay-timer page: movement, core-pull, unscrewing, air-blow, valve-gate and purge
// delays and a few time-outs on two tabs, each set value beside its running value.
#include <QTabWidget>

namespace Ui {
class engineerAllDelayTimer;
}

class engineerAllDelayTimer : public QTabWidget {
    Q_OBJECT

public:
    explicit engineerAllDelayTimer(QWidget* parent = nullptr);
    ~engineerAllDelayTimer() override;

private:
    Ui::engineerAllDelayTimer* ui;
};
