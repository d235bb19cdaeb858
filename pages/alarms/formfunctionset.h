#pragma once
// Machine function options: mould-protection opening, ejector functions, robot, core pull 1
// as rotary table (changeable in manual mode only), unmanned operation, photocell piece
// control, memory cleaning, extrusion, robot recycling, front-door functions and manual back
// pressure. While the page is shown a 100 ms timer enables the rotary-table check box from
// the manual-mode bit of the machine status.
#include <QFrame>

class QTimer;

namespace Mivo {
namespace Widgets {
class CheckBox;
}
}

class formFunctionSet : public QFrame {
    Q_OBJECT
public:
    explicit formFunctionSet(QWidget* parent = nullptr);
    ~formFunctionSet() override;

    Mivo::Widgets::CheckBox* mivoCBTable = nullptr;
    QTimer* refreshTimer() const { return m_timer; }

public slots:
    // Enables mivoCBTable exactly while the manual-mode bit (0x2) of statusFlags is set.
    void showTime();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void buildForm();
    QTimer* m_timer = nullptr;
};
