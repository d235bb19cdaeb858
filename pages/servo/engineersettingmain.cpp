#include "engineersettingmain.h"
#include "ui_engineersettingmain.h"

#include "datastore.h"
#include "servovalues.h"

#include <vector>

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
    StrokeChange();
    firstShown = false;
    setHoldPres();
    if (store && store->indexOf("SEnbHmAx") >= 0)
        store->setValue("SEnbHmAx", store->getDefaultValue("SEnbHmAx"));
}

engineerSettingMain::~engineerSettingMain()
{
    delete ui;
}

void engineerSettingMain::StrokeChange()
{
    if (!store)
        return;
    using ServoValues::value;
    ServoValues::write(*store, "PosSbkLim", float(float(value(*store, "InjMachineStroke")) + 200.0f));
    ServoValues::write(*store, "PosClLimOp", float(float(value(*store, "ClampMachineStroke")) + 200.0f));
    ServoValues::write(*store, "PosEjLimFw", float(float(value(*store, "EjMachineStroke")) + 200.0f));
}

void engineerSettingMain::setHoldPres()
{
    if (!store)
        return;
    ServoValues::write(*store, "MaxHoldPrs", float(double(float(ServoValues::value(*store, "MaxPrsSInj"))) * 0.8));
}

void engineerSettingMain::minMaxRefAdj(int newValue)
{
    if (!store)
        return;
    const std::vector<Mivo::VariableDescr> descriptions = store->getDescriptions();
    auto* edit = qobject_cast<Mivo::Widgets::EditInteger*>(sender());
    if (!edit)
        return;
    const std::string name = edit->variableName().toStdString();
    if (name.empty())
        return;
    for (unsigned i = 0; i < store->getNVariables() && i < descriptions.size(); ++i) {
        const Mivo::VariableDescr& d = descriptions[i];
        if (!d.isRemote() || d.maxRefName != name)
            continue;
        const int index = d.index;
        if (store->getValueAsInt(index) <= newValue)
            continue;
        store->setValue(index, newValue);
        store->fetchRemoteVariable(index);
        store->setDirty(index, true);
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
