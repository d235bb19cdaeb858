#include "engineersettingmain.h"
#include "ui_engineersettingmain.h"

#include "datastore.h"
#include "operatorentry.h"
#include "servovalues.h"
#include "writegate.h"
#include "variabledescr.h"

#include <cmath>
#include <utility>
#include <vector>

namespace {

// Each machine stroke keeps its axis's limit position 200 above it.
const std::pair<const char*, const char*> kStrokeLimits[] = {
    {"InjMachineStroke", "PosSbkLim"},
    {"ClampMachineStroke", "PosClLimOp"},
    {"EjMachineStroke", "PosEjLimFw"},
};

} // namespace

engineerSettingMain::engineerSettingMain(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::engineerSettingMain)
{
    ui->setupUi(this);
    using Edit = Mivo::Widgets::EditInteger;
    connect(ui->mivoEdMaxPosClamp, &Edit::integerVariableValueChanged, this, &engineerSettingMain::StrokeChange);
    connect(ui->mivoEdMaxPosEj, &Edit::integerVariableValueChanged, this, &engineerSettingMain::StrokeChange);
    connect(ui->mivoEdMaxPosInj, &Edit::integerVariableValueChanged, this, &engineerSettingMain::StrokeChange);
    connect(ui->mivoEdMaxPrsInj, &Edit::integerVariableValueChanged, this, &engineerSettingMain::setHoldPres);
    store = ui->mivoEdMaxPosInj->dataStore();
    // The rules derive from the operator's entries only: the page writes nothing when it is
    // built, when the controller reports or changes a value, or when the link comes back.
    firstShown = false;
}

engineerSettingMain::~engineerSettingMain()
{
    delete ui;
}

void engineerSettingMain::StrokeChange()
{
    // The machine stroke the operator entered sets its axis's limit position 200 (2.00 mm)
    // beyond it.
    if (!store)
        return;
    for (const auto& pair : kStrokeLimits)
        if (OperatorEntry::isWriting(store->indexOf(pair.first)))
            WriteGate::set(*store, pair.second, std::round(ServoValues::rawPlus(*store, pair.first, 200.0)),
                           WriteGate::Origin::Derived);
}

void engineerSettingMain::setHoldPres()
{
    // The operator's maximum injection pressure sets the maximum holding pressure at 0.8 of it.
    if (!store || !OperatorEntry::isWriting(ui->mivoEdMaxPrsInj->variableIndex()))
        return;
    WriteGate::set(*store, "MaxHoldPrs", std::round(double(store->getValueAsFloat("MaxPrsSInj")) * 0.8),
                   WriteGate::Origin::Derived);
}

void engineerSettingMain::minMaxRefAdj(int)
{
    if (!store)
        return;
    auto* edit = qobject_cast<Mivo::Widgets::EditInteger*>(sender());
    if (!edit || edit->variableIndex() < 0 || !OperatorEntry::isWriting(edit->variableIndex()))
        return;
    const std::vector<Mivo::VariableDescr> descriptions = store->getDescriptions();
    const std::string name = edit->variableName().toStdString();
    if (name.empty())
        return;
    // The operator lowered a maximum: the values it bounds come down to it, compared as the
    // values they stand for, each in its own decimals (the raw integers of a 0.1 mm maximum
    // and a 0.01 mm position differ tenfold).
    // Each dependent on its own: one whose lowered value lies outside its declared range is
    // refused (and said) without holding the others back.
    const double maximum = ServoValues::value(*store, edit->variableIndex());
    for (unsigned i = 0; i < store->getNVariables() && i < descriptions.size(); ++i) {
        const Mivo::VariableDescr& d = descriptions[i];
        if (!d.isRemote() || d.maxRefName != name)
            continue;
        if (ServoValues::value(*store, d.index) <= maximum)
            continue;
        const double shown = ServoValues::atMost(*store, d.index, maximum);
        WriteGate::set(*store, d.index, d.kind == Mivo::PLC_REAL ? shown : std::round(shown * std::pow(10.0, d.decimals)),
                       WriteGate::Origin::Derived);
    }
}

void engineerSettingMain::showEvent(QShowEvent* event)
{
    if (!firstShown) {
        firstShown = true;
        using Edit = Mivo::Widgets::EditInteger;
        Edit* const maxima[] = {ui->mivoEdMaxTemp, ui->mivoEdMaxPosClamp, ui->mivoEdMaxSpdClamp,
                                ui->mivoEdMaxTrqClamp, ui->mivoEdMaxPosEj, ui->mivoEdMaxSpdEj,
                                ui->mivoEdMaxTrqEj, ui->mivoEdMaxPosInj, ui->mivoEdMaxPrsInj,
                                ui->mivoEdMaxSpdInj, ui->mivoEdMaxTrqInj, ui->mivoEdMaxSpdDos,
                                ui->mivoEdMaxPosCar, ui->mivoEdMaxSpdCar, ui->mivoEdMaxTrqCar};
        for (Edit* e : maxima)
            connect(e, &Edit::integerVariableValueChanged, this, &engineerSettingMain::minMaxRefAdj);
    }
    QWidget::showEvent(event);
}

void engineerSettingMain::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
}
