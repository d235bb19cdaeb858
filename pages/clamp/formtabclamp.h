#pragma once
// Clamp tab page: mould protection, mould installation and die height, clamp force and
// strain gauges, and clamp motor information (the multi-toggle tab is built and kept, but
// not offered). Fields are enabled by the operator's access level and by other fields.
#include "formtabwidget.h"

class QTimer;

namespace Ui {
class formTabClamp;
}

class formTabClamp : public formTabWidget {
    Q_OBJECT

public:
    explicit formTabClamp(QWidget* parent = nullptr);
    ~formTabClamp() override;

    formTabWidget* clone(QWidget* parent) override;

public slots:
    // Applies every rule that depends on the access level again; runs by itself whenever
    // the access level changes, and may also be connected to a log-in/log-out signal.
    void accessLevelChanged();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void changeRetryMoldProtectState(bool on);
    void changeMultitoggleState(bool on);
    void changeMonitoringIncreasePressureState(bool on);
    void prfNumChanged(int n);
    void MSEnMoPrtmivoCheckBoxState();
    void closingPrfChanged(int val);
    void checkAccessLevel();

private:
    void applyTorqueSteps(int n);
    bool userHasRights() const;

    Ui::formTabClamp* ui;
    QTimer* accessWatch = nullptr;
    int appliedLevel; // access level the rules were last applied for
};
