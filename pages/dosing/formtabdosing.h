#pragma once
// Dosing tab page: shot size with the stroke/weight conversion and the resin densities,
// extrusion and shut-off nozzle, injection unit timers and inputs, injection unit profiles,
// the dosing and injection unit drives' actual values, and improved dosing. The injection
// unit hardware (HwCfgInjU) decides at each show whether the profiles tab is offered and
// whether torque or pressure is shown.
#include <QTabWidget>

#include <memory>

namespace Mivo {
class DataStore;
}
namespace Ui {
class formTabDosing;
}

class formTabDosing : public QTabWidget {
    Q_OBJECT

public:
    explicit formTabDosing(QWidget* parent = nullptr);
    ~formTabDosing() override;

protected:
    void showEvent(QShowEvent* event) override;

public slots:
    // Stroke to weight (direction index 1) or weight to stroke (any other index), from the
    // texts shown in the diameter, specific gravity and input fields.
    void weightConversion();
    void weightConversion2(int);
    // Puts the density of the chosen resin entry into the specific gravity field.
    void setGravity(QString text);

private:
    Ui::formTabDosing* ui;
    std::shared_ptr<Mivo::DataStore> store;
};
