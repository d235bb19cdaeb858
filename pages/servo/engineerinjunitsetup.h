#pragma once
// Injection unit (carriage) servo axis set-up page: ramps, speeds, encoder, stroke, homing,
// motor data, live values and the drive status line. Writes nothing itself.
#include <QTabWidget>

#include <memory>

class QTimer;
namespace Mivo {
class DataStore;
}
namespace Ui {
class engineerInjUnitSetup;
}

class engineerInjUnitSetup : public QTabWidget {
    Q_OBJECT

public:
    explicit engineerInjUnitSetup(QWidget* parent = nullptr);
    ~engineerInjUnitSetup() override;

    int shownAlarms() const { return shownAlarmMask; }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void refreshDriveAlarms();

private:
    Ui::engineerInjUnitSetup* ui;
    std::shared_ptr<Mivo::DataStore> store;
    QTimer* alarmTimer = nullptr;
    int32_t shownAlarmMask = 0;
};
