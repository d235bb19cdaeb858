#pragma once
// Analog output linearisation page: actual value, limits in engineering units and in DAC
// bits and the output selection of the twelve analog output functions, and the bit values
// of the twelve physical analog outputs. A form of bound widgets, no logic of its own.
#include <QFrame>

namespace Ui {
class formSetupDAC;
}

class formSetupDAC : public QFrame {
    Q_OBJECT

public:
    explicit formSetupDAC(QWidget* parent = nullptr);
    ~formSetupDAC() override;

private:
    Ui::formSetupDAC* ui;
};
