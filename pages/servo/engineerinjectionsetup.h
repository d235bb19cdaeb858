#pragma once
// Injection servo axis set-up page: drive ramps, homing, mechanical data, live values and
// the drive status line. From the mechanical data it derives the injection drive scaling
// values, the screw radius, the maximum injection pressure, the machine stroke and dose.
#include <QTabWidget>

#include <memory>

class QTimer;
namespace Mivo {
class DataStore;
}
namespace Ui {
class engineerInjectionSetup;
}

class engineerInjectionSetup : public QTabWidget {
    Q_OBJECT

public:
    explicit engineerInjectionSetup(QWidget* parent = nullptr);
    ~engineerInjectionSetup() override;

    int shownAlarms() const { return shownAlarmMask; }

public slots:
    // Drive scaling values, screw radius and nominal pressure; ends with InjStrokeChange.
    void maxMPaCalculation(int);
    // InjMachineStroke = PosSbkLim - 200 and the machine dose volume from it.
    void InjStrokeChange();
    void refreshDriveAlarms();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Ui::engineerInjectionSetup* ui;
    std::shared_ptr<Mivo::DataStore> store;
    QTimer* alarmTimer = nullptr;
    int32_t shownAlarmMask = 0;
};
