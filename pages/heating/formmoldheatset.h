#pragma once
// Mould heating zone settings: per mould zone (zone numbers 6-13) the high and low
// tolerances, the purge set temperature, the control mode and the output level. The bound
// widgets do all the work.
#include <QFrame>

namespace Ui {
class formMoldHeatSet;
}

class formMoldHeatSet : public QFrame {
    Q_OBJECT

public:
    explicit formMoldHeatSet(QWidget* parent = nullptr);
    ~formMoldHeatSet() override;

private:
    Ui::formMoldHeatSet* ui;
};
