#pragma once
// Barrel heating overview: nozzle and barrel zones with status, heater output, set and
// actual temperatures and bars, the heating main switch and the cabinet temperature. A
// zone's unit text and set value follow its control mode (changeLabelTZone); the bars take
// their maximum from the maximum temperature at every show.
#include <QFrame>

#include <memory>

class QLabel;

namespace Mivo {
class DataStore;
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
    // Zone 0..5 changed to control mode `value`: 3 is an output level in percent, any
    // other a temperature.
    void changeLabelTZone(int index, int value);

protected:
    void showEvent(QShowEvent* event) override;

private:
    int maxBar = 0;
    Ui::Thermoreg* ui;
    std::shared_ptr<Mivo::DataStore> dataStore;
    QLabel* unitText[6];
};
