#pragma once
// Barrel heating settings: per zone (nozzle and barrel zones 1-5) the high and low
// tolerances, the purge set temperature, the control mode and the output level. Every mode a
// zone's box reports is announced with tZoneChanged for the overview page, and the zone's set
// value takes the limits of that mode; a mode the operator chooses in a box is announced
// once more, with the mode it replaced, by tZoneModeChosen.
#include <QFrame>

#include <memory>

namespace Mivo {
class DataStore;
namespace Widgets {
class ComboBox;
}
}

namespace Ui {
class formThermoSet;
}

class formThermoSet : public QFrame {
    Q_OBJECT

public:
    explicit formThermoSet(QWidget* parent = nullptr);
    ~formThermoSet() override;

signals:
    void tZoneChanged(int index, int value);
    // The operator chose `value` in the zone's box on this panel; the zone was in `previous`.
    void tZoneModeChosen(int index, int previous, int value);

protected slots:
    void changeMaxSetTZone(int value);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The zone of a mode box, -1 for any other sender.
    int zoneOf(QObject* box) const;
    // The operator's choice in a mode box changed the mode.
    void modeChosen();
    // Percent mode: up to 100.0 %; a temperature mode: bounded by the maximum temperature.
    void setZoneLimits(int zone, int mode);

    Ui::formThermoSet* ui;
    std::shared_ptr<Mivo::DataStore> dataStore;
    Mivo::Widgets::ComboBox* modeBox[6];
    // The mode each zone's box reported last, and the one before it.
    int zoneMode[6];
    int previousMode[6];
};
