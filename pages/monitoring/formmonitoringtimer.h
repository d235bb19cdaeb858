#pragma once
// Cycle comparison: the latest cycle's mould, ejector, screw, cushion, cooling, injection and
// dosing figures beside those of the cycle before, and the present nozzle and zone
// temperatures. Display only.
#include <QFrame>

class formMonitoringTimer : public QFrame {
    Q_OBJECT
public:
    explicit formMonitoringTimer(QWidget* parent = nullptr);
    ~formMonitoringTimer() override;

private:
    void buildForm();
};
