#pragma once
// Dosing and suck-back profile page: the screw speed and the backpressure profiles (up to
// ten steps each, with their end positions), the suck-back before and after dosing, and
// the dosing unit (end positions entered as screw positions or as dosed volumes). The
// operator's end position is converted into the other unit with the screw radius, and in
// columns 0 to 3 a speed end position is the backpressure end position too: the values it
// derives go through the write gate as one batch. It shows the steps the counts call for,
// keeps the profile graph page on the dosing curves, and while shown highlights the dosing
// step and suck-back phase the machine is running.
#include <QFrame>
#include <QString>

#include "writegate.h"

#include <array>
#include <memory>
#include <set>

class QTimer;

namespace Mivo {
class DataStore;
namespace Widgets {
class EditInteger;
}
}

namespace Ui {
class DosingProfile;
}

namespace PanelState {
// The dosing unit the dosing page read last (DosUnitSel): 0 positions (mm), else volumes.
extern int dosingUnitMode;
// Radius of the injection screw in cm (ScrPlDmtInj x 0.05), written by the injection drive
// set-up page; 0 until that page has computed it.
extern float screwRadius;
}

class DosingProfile : public QFrame {
    Q_OBJECT

public:
    explicit DosingProfile(QWidget* parent = nullptr);
    ~DosingProfile() override;

    static const char* const kHighlightStyle;
    static const char* const kNormalStyle;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

public slots:
    void prfNumChanged(int num);
    void dosingPrfChanged(int value);
    void conv_mm_2_cc(int value, int index, int s_f);
    void refreshVars();

private:
    void showTable(bool backpressure, int n);
    void numberStepLabels(int n);
    void enableSuckBack(int mode);
    void refreshGraph();
    void switchGraph(int y);
    // The values the operator's entry in `field` derives, added to `batch`: the backpressure
    // end position linked to a speed end position, and the other unit of an end position;
    // each derived value derives further. `seen` holds the variables given a value.
    void deriveFrom(Mivo::Widgets::EditInteger* field, int value, WriteGate::Batch& batch, std::set<int>& seen);
    // An end position converted into the other unit: the field of that unit and its raw
    // value; false when the value has none (a volume without a screw radius).
    bool converted(int value, int index, int s_f, Mivo::Widgets::EditInteger** target, int* result) const;
    // A field's value as the store holds it, in the variable's own unit and decimals.
    double fieldValue(Mivo::Widgets::EditInteger* field) const;

    std::shared_ptr<Mivo::DataStore> store;
    QTimer* refreshTimer = nullptr;
    int actPosIndex = -1;
    std::array<Mivo::Widgets::EditInteger*, 10> volumeFields{};
    std::array<Mivo::Widgets::EditInteger*, 10> positionFields{};
    // The variables whose unit the two end-position unit labels show in position mode.
    QString speedUnitVariable;
    QString backpressureUnitVariable;
    Ui::DosingProfile* ui;
};
