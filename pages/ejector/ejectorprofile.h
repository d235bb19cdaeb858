#pragma once
// Ejector profile page: forward and backward speed and force profiles, the step-back and
// step-forward movement, the ejector functions with a picture of the chosen one, the actual
// position, current and torque with a torque indicator. Only the rows of the profile steps
// in use are shown; forward positions the operator enters are kept at or below the mould-open
// position.
#include <QFrame>

#include <memory>

namespace Mivo {
class DataStore;
}
namespace Ui {
class EjectorProfile;
}

class EjectorProfile : public QFrame {
    Q_OBJECT

public:
    explicit EjectorProfile(QWidget* parent = nullptr);
    ~EjectorProfile() override;

public slots:
    // Step counts: n is the number of steps minus one; a negative n takes the selector's
    // current index.
    void SpdEjFWPNumChanged(int n);
    void TrqOpPNumChanged(int n);
    void SpdEjBWPNumChanged(int n);
    void TrqClPNumChanged(int n);
    void SpdEjFWPNumChanged2(int n);
    void TrqOpPNumChanged2(int n);
    void SpdEjBWPNumChanged2(int n);
    void TrqClPNumChanged2(int n);
    void SpdEjFWPNumChanged_3(int n);
    // Step box, function picture and its caption, from the two mode boxes and the
    // stay-in-front mode.
    void ChangeFrameVisible();
    void ViewChangePosition();
    void FinishView();
    // Keeps the sending forward position at or below the mould-open position when the
    // operator has just entered it on this panel.
    void checkMoldOpenPosition(int value);
    // Torque indicator: LED picture and background of the torque display.
    void checkProgressValue(int value);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Drive or analog position read-out and progress, as HwCfgEj says.
    void applyPositionSource();
    void connectTorque();
    // A forward position beyond the mould-open position becomes the mould-open position
    // minus one step, never less than the variable's minimum; recorded in the history.
    void keepBelowMouldOpen(int index, int value);

    std::shared_ptr<Mivo::DataStore> store;
    Ui::EjectorProfile* ui;
    int positionVariable = -1;
    int indicatorState = -1;
    int mouldOpenVariable = -1;
};
