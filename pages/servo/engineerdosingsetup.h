#pragma once
// Dosing servo axis set-up page: ramps, encoder, cleaning and homing values, gear data,
// live values and the drive status line; keeps the dosing drive scaling values.
#include <QTabWidget>

#include <memory>

class QTimer;
namespace Mivo {
class DataStore;
}
namespace Ui {
class engineerDosingSetup;
}

class engineerDosingSetup : public QTabWidget {
    Q_OBJECT

public:
    explicit engineerDosingSetup(QWidget* parent = nullptr);
    ~engineerDosingSetup() override;

    int shownAlarms() const { return shownAlarmMask; }

private slots:
    void refreshDriveAlarms();
    void reductionChange();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Ui::engineerDosingSetup* ui;
    std::shared_ptr<Mivo::DataStore> store;
    QTimer* alarmTimer = nullptr;
    int32_t shownAlarmMask = 0;
};
