#pragma once
// Ejector servo axis set-up page: ramps, speeds, encoder, homing and motor data; the drive
// status line, the ejector's drive scaling values and the position source by HwCfgEj.
#include <QTabWidget>

#include <memory>

class QTimer;
namespace Mivo {
class DataStore;
}
namespace Ui {
class engineerEjectorSetup;
}

class engineerEjectorSetup : public QTabWidget {
    Q_OBJECT

public:
    explicit engineerEjectorSetup(QWidget* parent = nullptr);
    ~engineerEjectorSetup() override;

    int shownAlarms() const { return shownAlarmMask; }

public slots:
    // EjMachineStroke = PosEjLimFw - 200.
    void EjStrokeChange();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void reductionChange();
    void refreshDriveAlarms();

private:
    // Drive or analog position read-out, as HwCfgEj says.
    void applyPositionSource();
    Ui::engineerEjectorSetup* ui;
    std::shared_ptr<Mivo::DataStore> store;
    QTimer* alarmTimer = nullptr;
    int32_t shownAlarmMask = 0;
};
