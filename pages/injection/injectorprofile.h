#pragma once
// Injection and holding profile page: the filling profile (speed, pressure and end position
// of up to ten steps down to the switch-over position), the holding profile (pressure and
// time of up to ten steps), the switch-over mode with its set-points, the holding curve's
// interpolation and the injection ramp preset. It shows the steps the point counts call
// for, keeps the profile graph page on the filling or holding curve, and while shown
// highlights the step the machine is running.
#include <QFrame>

#include <memory>

class QTimer;
class QLabel;

namespace Mivo {
class DataStore;
namespace Widgets {
class EditInteger;
}
}

namespace Ui {
class injectorProfile;
}

class injectorProfile : public QFrame {
    Q_OBJECT

public:
    explicit injectorProfile(QWidget* parent = nullptr);
    ~injectorProfile() override;

    static const char* const kHighlightStyle;
    static const char* const kNormalStyle;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

public slots:
    void prfNumChanged(int num);
    void fillingPrfChanged(int);
    void holdingPrfChanged(int);
    void camTypeChanged(int index);
    void redrawHoldingGraph(int value);
    void refreshVars();
    void setInjRampValue(int num);
    void hide_show_holding(int value);

private:
    void clearStepLabels();
    void numberStepLabels(int count);
    void setInjRampSpeeds(int value);
    void showSpeedColumns(int n);
    void showPressureColumns(int m);
    void showHoldingColumns(int h);
    void moveActInjector(int n);
    void refreshGraph(int profile);
    void switchGraph(int y);
    // The first holding pressure takes the value of `source`, with a history line.
    void copyFirstHoldingPressure(const char* source);
    // A set-point's value in its display scale (positions in mm), read from the store.
    float fieldValue(Mivo::Widgets::EditInteger* field) const;

    std::shared_ptr<Mivo::DataStore> store;
    QTimer* refreshTimer = nullptr;
    int actPosIndex = -1;
    Ui::injectorProfile* ui;
};
