#pragma once
// Job report sheet: an A4-like page of the current job's set-up (times, pressures, speeds,
// positions, temperatures, hot runners, article and mould) from live store values. The main
// window also shows it, with the report frame hidden, as the maintenance reminder window:
// the reminder's picture as background and its title in `reminderTitle` (hidden otherwise).
#include <QDialog>

#include <memory>

class QFrame;
class QLabel;
class QPushButton;

namespace Mivo {
class DataStore;
}
namespace Ui {
class dialogMaintenance;
}

class dialogMaintenance : public QDialog {
    Q_OBJECT

public:
    explicit dialogMaintenance(QWidget* parent = nullptr);
    ~dialogMaintenance() override;

    // Shows channels 1-8 of the hot runners on the controller zones or on the heater boards
    // by the number of heater boards in use.
    void applyHotRunnerRule(int boardCount);

    QFrame* frameJobReport = nullptr;
    QPushButton* pbPrint = nullptr;
    QLabel* labelData = nullptr;
    QLabel* reminderTitle = nullptr;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void showEjectorForceUnit();
    void showColumnUnits();

    Ui::dialogMaintenance* ui;
    std::shared_ptr<Mivo::DataStore> dataStore;
};
