#include "engineersettingmain.h"
#include "ui_engineersettingmain.h"

#include "datastore.h"
#include "servovalues.h"
#include "storenotifier.h"
#include "variabledescr.h"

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
    // The page is built before the link has read the controller: the limits are brought in
    // step once the controller's strokes, pressure and limits are known, not from defaults.
    if (store)
        connect(store->notifier(), &Mivo::StoreNotifier::controllerValueKnown, this, [this](int index) {
            const std::string& name = store->getDescription(index).name;
            for (const auto& pair : kStrokeLimits)
                if (name == pair.first || name == pair.second)
                    StrokeChange();
            if (name == "MaxPrsSInj" || name == "MaxHoldPrs")
                setHoldPres();
        });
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
    // A limit is written only from a stroke the controller reported, and only when it
    // differs from the limit the controller holds.
    for (const auto& pair : kStrokeLimits)
        if (ServoValues::known(*store, {pair.first}))
            ServoValues::keep(*store, pair.second, float(float(ServoValues::value(*store, pair.first)) + 200.0f));
}

void engineerSettingMain::setHoldPres()
{
    if (!store || !ServoValues::known(*store, {"MaxPrsSInj"}))
        return;
    ServoValues::keep(*store, "MaxHoldPrs", float(double(float(ServoValues::value(*store, "MaxPrsSInj"))) * 0.8));
}

void engineerSettingMain::minMaxRefAdj(int)
{
    if (!store)
        return;
    const std::vector<Mivo::VariableDescr> descriptions = store->getDescriptions();
    auto* edit = qobject_cast<Mivo::Widgets::EditInteger*>(sender());
    if (!edit || edit->variableIndex() < 0)
        return;
    const std::string name = edit->variableName().toStdString();
    if (name.empty())
        return;
    // Maximum and dependents are compared as the values they stand for, each in its own
    // decimals (the raw integers of a 0.1 mm maximum and a 0.01 mm position differ tenfold).
    const double maximum = ServoValues::value(*store, edit->variableIndex());
    for (unsigned i = 0; i < store->getNVariables() && i < descriptions.size(); ++i) {
        const Mivo::VariableDescr& d = descriptions[i];
        if (!d.isRemote() || d.maxRefName != name)
            continue;
        const int index = d.index;
        if (ServoValues::value(*store, index) <= maximum)
            continue;
        if (!ServoValues::keep(*store, index, ServoValues::atMost(*store, index, maximum)))
            continue;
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
