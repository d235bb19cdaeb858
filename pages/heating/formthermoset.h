#pragma once
// Barrel heating settings: per zone (nozzle and barrel zones 1-5) the high and low
// tolerances, the purge set temperature, the control mode and the output level. A zone's
// new control mode is announced with tZoneChanged for the overview page.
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

protected slots:
    void changeMaxSetTZone(int value);

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::formThermoSet* ui;
    std::shared_ptr<Mivo::DataStore> dataStore;
    Mivo::Widgets::ComboBox* modeBox[6];
};
