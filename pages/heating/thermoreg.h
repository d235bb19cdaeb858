#pragma once
// Barrel heating overview: nozzle and barrel zones with status, heater output, set and
// actual temperatures and bars, the heating main switch and the cabinet temperature. A
// zone's unit text follows its control mode and the display unit (changeLabelTZone); its set
// value is converted when the operator changes the zone between percent and a temperature
// mode (convertSetTZone); the bars take their maximum from the maximum temperature at every
// show.
#include <QFrame>

#include <array>
#include <memory>

class QLabel;

namespace Mivo {
class DataStore;
namespace Widgets {
class EditInteger;
}
}

namespace Ui {
class Thermoreg;
}

class Thermoreg : public QFrame {
    Q_OBJECT

public:
    explicit Thermoreg(QWidget* parent = nullptr);
    ~Thermoreg() override;

    // The bars' maximum as last computed by the show handler (stored units).
    int barMaximum() const { return maxBar; }

public slots:
    // Zone 0..5 reported control mode `value`: 3 is an output level in percent, any other
    // a temperature. Sets the zone's unit text; the set value stays as it is.
    void changeLabelTZone(int index, int value);
    // The operator changed zone 0..5 from mode `previous` to `value` on this panel: between
    // percent and a temperature the set value is converted (a temperature of 100.0 or more
    // becomes a tenth of it, a percentage of 25.0 or less ten times it), within its limits.
    void convertSetTZone(int index, int previous, int value);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The bars' maximum: the stored maximum temperature.
    void applyBarRange();
    // The unit text of a zone: "%" in percent mode, else the set field's display unit.
    void showZoneUnit(int zone);

    int maxBar = 0;
    Ui::Thermoreg* ui;
    std::shared_ptr<Mivo::DataStore> dataStore;
    std::array<QLabel*, 6> unitText{};
    std::array<Mivo::Widgets::EditInteger*, 6> setField{};
    // The mode each zone reported last, -1 before the first report.
    int zoneMode[6] = {-1, -1, -1, -1, -1, -1};
};
