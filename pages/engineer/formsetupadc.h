#pragma once
// Analog input calibration page: raw and calibrated readings of the ten analog inputs and
// their two calibration points; "set Min" / "set Max" take a strain gauge's present raw
// reading as the raw value of its minimum or maximum point.
#include <QFrame>

#include <memory>

namespace Mivo {
class DataStore;
}

namespace Ui {
class formSetupADC;
}

class formSetupADC : public QFrame {
    Q_OBJECT

public:
    // Mode 1: channels 0 and 4 to 9 with their selectors, the buttons on channel 0 only.
    // Any other mode: all ten channels, no selector and no button.
    explicit formSetupADC(QWidget* parent = nullptr, int mode = 1);
    ~formSetupADC() override;

public slots:
    // Target of the buttons' clicked(): copies LADC_Tab<n> into MinLADC_Tab<n> or
    // MaxLADC_Tab<n>, n taken from the sending button's name.
    void setMinMaxValues();

private:
    Ui::formSetupADC* ui;
    std::shared_ptr<Mivo::DataStore> dataStore;
};
