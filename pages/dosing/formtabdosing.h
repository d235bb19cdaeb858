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
namespace Widgets {
class EditInteger;
}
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
    // stored diameter, specific gravity and input; "??????" when there is no result.
    void weightConversion();
    void weightConversion2(int);
    // Stores the density of the chosen resin entry as the specific gravity.
    void setGravity(QString text);

private:
    // The injection unit tab and read-outs, as HwCfgInjU says.
    void applyInjectionUnit();
    // A field's stored value in its variable's own unit (its text when it is unbound).
    double storedNumber(Mivo::Widgets::EditInteger* field) const;

    Ui::formTabDosing* ui;
    std::shared_ptr<Mivo::DataStore> store;
};
