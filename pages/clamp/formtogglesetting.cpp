#include "formtogglesetting.h"
#include "ui_formtogglesetting.h"

#include "clamppictures.h"
#include "operatorentry.h"
#include "panelstate.h"
#include "togglegeometry.h"
#include "toastwidget.h"
#include "writegate.h"

#include "datastore.h"
#include "storenotifier.h"

#include <mivo/widgets/valuefit.h>

#include <QDebug>
#include <QTimer>

const int formToggleSetting::kPresets[kModels][kPresetValues] = {
    // RCHDegL1-L3, RCHLenL3-Z2, RCHHeiH1-Z4, RCHLenL1a-Z3, RCHLenL1-Z6, RCHHeiH2-Z8, RCHLenL2-Z9,
    // RCHLenZ1Max, RCHLenZ7Max, then the named values in kPresetNames order.
    {1384, 15300, 22500, 20907, 27800, 6800, 40000, 18150, 67454,
     18000, 2500, 40000, -200, 40000, 5000, 40000, -850, 12000, 3500, 40000, -900,
     50000, 22000, 350, 2200, 1472, 4000, -200, 40200, 1700, 2},
    {1614, 12270, 19500, 20508, 32500, 5750, 40500, 18650, 54900,
     22000, 2000, 30000, -100, 55000, 5600, 25000, -600, 20000, 2120, 25000, -500,
     65000, 23200, 400, 2500, 1400, 4000, -200, 55200, 2300, 5},
    {1614, 15643, 30000, 39560, 43000, 11000, 79000, 35988, 121503,
     24000, 2000, 40000, -300, 63000, 9300, 40000, -510, 15000, 4700, 40000, -500,
     75000, 30000, 250, 2400, 1500, 4000, -200, 63200, 3000, 2},
    {1282, 11651, 16400, 14871, 20000, 5500, 32000, 12850, 51708,
     12000, 4000, 40000, -400, 30000, 6000, 40000, 0, 8000, 3000, 40000, -900,
     41000, 15000, 500, 800, 2230, 4000, -200, 30200, 800, 2},
    {1517, 13000, 19200, 17199, 23000, 6500, 37000, 13920, 59646,
     16000, 4000, 40000, -200, 35000, 7000, 40000, 0, 10000, 4000, 40000, -1200,
     45000, 15000, 500, 1100, 1472, 4000, -200, 35200, 1200, 2},
    {1453, 14090, 23020, 27893, 40500, 6500, 48300, 25530, 88562,
     22500, 3000, 40000, -100, 68000, 4800, 25000, -600, 20000, 3500, 25000, -500,
     72000, 22000, 400, 2200, 1472, 4000, -200, 68200, 3600, 6},
    {1638, 8450, 13500, 14176, 22500, 4000, 28000, 12742, 50341,
     16200, 1500, 40000, -282, 38130, 4000, 30000, -282, 11000, 2000, 20000, 0,
     50000, 22000, 400, 2200, 1860, 4000, -200, 38330, 1500, 2},
    {1733, 9840, 15950, 16447, 26000, 4600, 32500, 14837, 58319,
     17800, 1500, 20000, -200, 39500, 5000, 30000, -282, 15000, 2000, 30000, 0,
     55000, 22000, 400, 2200, 1860, 4000, -200, 39700, 1000, 2},
    {1206, 13350, 19495, 19377, 30500, 8000, 39165, 17100, 69204,
     17800, 1500, 20000, -200, 48000, 5000, 30000, -282, 15000, 2000, 30000, 0,
     55000, 22000, 400, 2200, 1860, 4000, -200, 48200, 1000, 5},
};

const char* const formToggleSetting::kPresetNames[kPresetValues - 9] = {
    "InjMachineStroke", "InjMachineSpeed", "InjMachineTorque", "PosHmInj",
    "ClampMachineStroke", "ClampMachineSpeed", "ClampMachineTorque", "PosHmCl",
    "EjMachineStroke", "EjMachineSpeed", "EjMachineTorque", "PosHmEj",
    "DieMachineStroke", "OffsetHmDieH", "DosMachineSpeed", "RSStrG", "MaxPrsSInj", "RMAXTEM",
    "PosClLimCl", "PosClLimOp", "MIMachTons", "MIMachType",
};

const char* const formToggleSetting::kClampSequence[kSequenceCount] = {
    "PosSClOp0", "PosSClOp1", "PosSClOp2", "PosSClOp3", "PosSClOp4", "PosSClOp5", "PosSClOp6",
    "PosSClOp7", "PosSClOp8", "PosClOp",
    "PosTClOp0", "PosTClOp1", "PosTClOp2", "PosTClOp3", "PosTClOp4", "PosTClOp5", "PosTClOp6",
    "PosTClOp7", "PosTClOp8",
    "PosSClCl0", "PosSClCl1", "PosSClCl2", "PosSClCl3", "PosSClCl4", "PosSClCl5", "PosSClCl6",
    "PosSClCl7", "PosSClCl8", "PosClCl",
    "PosTClCl0", "PosTClCl1", "PosTClCl2", "PosTClCl3", "PosTClCl4", "PosTClCl5", "PosTClCl6",
    "PosTClCl7", "PosTClCl8",
    "PosClLimOp",
};

formToggleSetting::formToggleSetting(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formToggleSetting)
{
    initClampPictures();
    ui->setupUi(this);

    for (auto* edit : {ui->Member_Alpha, ui->Member_Z1Max, ui->Member_Z2, ui->Member_Z3, ui->Member_Z4,
                       ui->Member_Z6, ui->Member_Z7Max, ui->Member_Z8, ui->Member_Z9})
        connect(edit, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
                &formToggleSetting::updateFormula);
    connect(ui->D20_to_D10, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
            &formToggleSetting::ch2mFormula);
    connect(ui->D10_to_D20, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
            &formToggleSetting::m2chFormula);
    // A preset is written only when the operator picks a model, never when the selector
    // merely follows a value that came from the controller.
    connect(ui->mivoCBMachModel, QOverload<int>::of(&QComboBox::activated), this,
            &formToggleSetting::machineModelChosen);
    // The model the machine held before the operator's pick is the one a refused preset puts
    // back: every other change of the model is followed (the pick itself is written first).
    connect(ui->mivoCBMachModel, &Mivo::Widgets::ComboBox::integerVariableValueChanged, this, [this](int model) {
        if (!OperatorEntry::isWriting(ui->mivoCBMachModel->variableIndex()))
            modelBeforePick = model;
    });

    formulaReady = false;
    dataStore = ui->Member_Z1Max->dataStore();
    if (dataStore && ui->mivoCBMachModel->variableIndex() >= 0)
        modelBeforePick = dataStore->getValueAsInt(ui->mivoCBMachModel->variableIndex());
    // The controller's first report of a geometry value may equal what the store held
    // (no change is signalled): the record follows the machine from that report on too.
    if (dataStore)
        connect(dataStore->notifier(), &Mivo::StoreNotifier::controllerValueKnown, this, [this](int index) {
            for (auto* edit : geometryEdits())
                if (edit->variableIndex() == index)
                    updateFormula(0);
        });
    updateFormula(0);

    toast = new toastwidget(this);
    toast->hide();

    toastTimer = new QTimer(this);
    toastTimer->setObjectName(QStringLiteral("toastTimer"));
    connect(toastTimer, &QTimer::timeout, this, &formToggleSetting::closeToast);
}

formToggleSetting::~formToggleSetting()
{
    delete ui;
}

void formToggleSetting::showEvent(QShowEvent* event)
{
    if (!formulaReady)
        updateFormula(0);
    // The conversions of the stored test positions, before anyone types one.
    showConversions();
    QFrame::showEvent(event);
}

std::vector<Mivo::Widgets::EditInteger*> formToggleSetting::geometryEdits() const
{
    return {ui->Member_Alpha, ui->Member_Z1Max, ui->Member_Z2, ui->Member_Z3, ui->Member_Z4,
            ui->Member_Z6,    ui->Member_Z7Max, ui->Member_Z8, ui->Member_Z9};
}

void formToggleSetting::showConversions()
{
    m2chFormula(0);
    ch2mFormula(0);
}

void formToggleSetting::updateFormula(int)
{
    // While a preset writes the nine values one by one, the record waits for all of them.
    if (writingPreset || !dataStore)
        return;
    auto raw = [this](Mivo::Widgets::EditInteger* edit) {
        return double(dataStore->getValueAsFloat(edit->variableIndex()));
    };
    ToggleGeometry geometry = ToggleGeometry::fromControllerValues(
        raw(ui->Member_Alpha), raw(ui->Member_Z1Max), raw(ui->Member_Z2), raw(ui->Member_Z3),
        raw(ui->Member_Z4), raw(ui->Member_Z6), raw(ui->Member_Z7Max), raw(ui->Member_Z8), raw(ui->Member_Z9));
    // The machine's own linkage once all nine values came from the controller.
    geometry.fromMachine = true;
    for (auto* edit : geometryEdits())
        if (edit->variableIndex() < 0 || !dataStore->hasControllerValue(edit->variableIndex()))
            geometry.fromMachine = false;
    const ToggleGeometry current = toggleGeometry();
    if (!geometry.sameLinkage(current) || geometry.fromMachine != current.fromMachine) {
        setToggleGeometry(geometry);
        // The positions the controller holds as cross-head positions, converted anew.
        dataStore->reapplyTransform("mold-cross-head");
    }
    formulaReady = true;
    if (isVisible())
        showConversions();
}

void formToggleSetting::updateLabels(int)
{
}

void formToggleSetting::m2chFormula(int)
{
    if (!formulaReady || !dataStore)
        return;
    const double mould = dataStore->getValueAsFloat(ui->D10_to_D20->variableIndex()) * 0.01;
    ui->lbConvM2CH1->setText(QString::number(toggleGeometry().mouldToCrossHead(mould), 'g', 6));
    // A result wider than its field: a smaller font, never a cut number.
    Mivo::Widgets::ValueFit::of(ui->lbConvM2CH1)->fit(true);
}

void formToggleSetting::ch2mFormula(int)
{
    if (!formulaReady || !dataStore)
        return;
    // The stored value, not the shown text: the text is in the display unit.
    const double crossHead = dataStore->getValueAsFloat(ui->D20_to_D10->variableIndex()) * 0.01;
    ui->lbConvM2CH2->setText(QString::number(toggleGeometry().crossHeadToMould(crossHead), 'g', 6));
    Mivo::Widgets::ValueFit::of(ui->lbConvM2CH2)->fit(true);
}

void formToggleSetting::machineModelChosen(int comboIndex)
{
    const auto& choices = ui->mivoCBMachModel->variableDescr().choices;
    if (!dataStore || comboIndex < 0 || comboIndex >= int(choices.size()))
        return;
    const int model = choices[size_t(comboIndex)].value.asInt();
    // The selector's own write may have been refused (edit level): then nothing is written.
    if (dataStore->getValueAsInt(ui->mivoCBMachModel->variableIndex()) != model)
        return;
    reloadToggleDatas(model);
    // The model the machine holds now, with its data or put back.
    modelBeforePick = dataStore->getValueAsInt(ui->mivoCBMachModel->variableIndex());
}

void formToggleSetting::reloadToggleDatas(int val)
{
    std::shared_ptr<Mivo::DataStore> store = ui->Member_Z1Max->dataStore();
    if (!store || !dataStore)
        return;
    if (store->modbusErrorCount() != 0 && PanelState::currentUser != QLatin1String("root")) {
        toast->setMessage(tr("Check the connection.!"));
        toast->show();
        toast->raise();
        toastTimer->start(2000);
        putModelBack();
        return;
    }
    if (val < 1 || val > kModels)
        return;
    const int* preset = kPresets[val - 1];

    // The whole preset in one batch through the write gate: one refused value writes none.
    Mivo::Widgets::EditInteger* const presetEdits[9] = {
        ui->Member_Alpha, ui->Member_Z2, ui->Member_Z4, ui->Member_Z3, ui->Member_Z6,
        ui->Member_Z8, ui->Member_Z9, ui->Member_Z1Max, ui->Member_Z7Max};
    WriteGate::Batch batch;
    for (int i = 0; i < 9; ++i)
        batch.set(presetEdits[i]->variableIndex(), preset[i]);
    for (int i = 9; i < kPresetValues; ++i) {
        if (dataStore->indexOf(kPresetNames[i - 9]) < 0) {
            qWarning() << "formToggleSetting: preset variable" << kPresetNames[i - 9] << "is not in the data store";
            continue;
        }
        batch.set(kPresetNames[i - 9], preset[i]);
    }
    writingPreset = true;
    const WriteGate::Result result = WriteGate::write(*dataStore, batch, WriteGate::Origin::Preset);
    writingPreset = false;
    if (!result.ok) {
        toast->setMessage(result.refusal);
        toast->show();
        toast->raise();
        toastTimer->start(4000);
        putModelBack();
        return;
    }
    updateFormula(0);

    reloadClampSequences();
}

void formToggleSetting::putModelBack()
{
    // None of the model's data were written: the selector must not show it as chosen.
    const int modelIndex = ui->mivoCBMachModel->variableIndex();
    if (modelIndex >= 0 && dataStore->getValueAsInt(modelIndex) != modelBeforePick)
        WriteGate::set(*dataStore, modelIndex, modelBeforePick, WriteGate::Origin::Derived);
}

void formToggleSetting::reloadClampSequences()
{
    if (!dataStore->modbusOnline())
        return;
    for (const char* name : kClampSequence) {
        const auto descr = dataStore->getDescriptionPtr(name);
        if (!descr) {
            qWarning() << "formToggleSetting: clamp sequence variable" << name << "is not in the data store";
            continue;
        }
        dataStore->fetchRemoteVariable(descr->index);
        dataStore->setDirty(descr->index, true);
    }
}

void formToggleSetting::closeToast()
{
    toast->hide();
    toastTimer->stop();
}
