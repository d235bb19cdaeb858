#pragma once
// Engineer sensor page: uncalibrated and calibrated readings side by side, eight DAC
// channels on the left and the four strain gauges on the right. Read-only.
#include <QFrame>

namespace Ui {
class formEngSensor;
}

class formEngSensor : public QFrame {
    Q_OBJECT

public:
    explicit formEngSensor(QWidget* parent = nullptr);
    ~formEngSensor() override;

private:
    Ui::formEngSensor* ui;
};
