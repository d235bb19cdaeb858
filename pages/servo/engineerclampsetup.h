#pragma once
// Clamp servo axis set-up page: ramps, speeds, encoder, limits, homing, motor data and the
// die-height adjustment; the drive status line and the clamp's drive scaling values.
#include <QTabWidget>

#include <memory>

class QTimer;
namespace Mivo {
class DataStore;
}
namespace Ui {
class engineerClampSetup;
}

class engineerClampSetup : public QTabWidget {
    Q_OBJECT

public:
    explicit engineerClampSetup(QWidget* parent = nullptr);
    ~engineerClampSetup() override;

    int shownAlarms() const { return shownAlarmMask; }

public slots:
    // ClampMachineStroke = PosClLimOp - 200.
    void ClampStrokeChange();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void refreshDriveAlarms();
    void reductionChange();

private:
    // Shows or hides the die-height speed widgets by HwCfgDieH (0 hide, 1 show).
    void applyDieHeightConfig();

    Ui::engineerClampSetup* ui;
    std::shared_ptr<Mivo::DataStore> store;
    QTimer* alarmTimer = nullptr;
    int32_t shownAlarmMask = 0;
};
