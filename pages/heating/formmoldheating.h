#pragma once
// Mould heating zones page: the eight mould zones (controller zones 6 to 13) with status,
// output lamp, set and actual temperature as numbers and bars, and the two heating switches.
// The bars' full scale follows the maximum zone temperature, taken at every show.
#include <QFrame>

#include <memory>

namespace Ui {
class formMoldHeating;
}
namespace Mivo {
class DataStore;
}

class formMoldHeating : public QFrame {
    Q_OBJECT

public:
    explicit formMoldHeating(QWidget* parent = nullptr);
    ~formMoldHeating() override;

    // Full scale given to the sixteen bars at the last show.
    int barFullScale() const { return barMaximum; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The bars' full scale: the stored maximum temperature.
    void applyBarRange();
    int barMaximum = 0;
    Ui::formMoldHeating* ui;
    std::shared_ptr<Mivo::DataStore> dataStore;
};
