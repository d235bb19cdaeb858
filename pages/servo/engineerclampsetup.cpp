/*
 * Keeps the clamp values of axisTraceScales in step with their fields, derives the machine stroke
 * from the operator's opening limit, and shows the drive's alarms and the die-height fields. Field
 * changes arrive as Qt signals, and the handlers read the values back from the store, not from the
 * signal. The alarm line is refreshed by a timer that runs only while the page is shown.
 * Everything works on the store fetched in the constructor; without one the handlers change
 * nothing.
 */
#include "engineerclampsetup.h"
#include "ui_engineerclampsetup.h"
#include "storewatch.h"

#include "axistracescales.h"
#include "datastore.h"
#include "drivealarmindicator.h"
#include "operatorentry.h"
#include "servovalues.h"
#include "writegate.h"

#include <QTimer>

#include <cmath>

engineerClampSetup::engineerClampSetup(QWidget* parent)
    : QTabWidget(parent)
    , ui(new Ui::engineerClampSetup)
{
    ui->setupUi(this);
    connect(ui->mivoED15_5, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
            &engineerClampSetup::ClampStrokeChange);
    alarmTimer = new QTimer(this);
    alarmTimer->setObjectName(QStringLiteral("alarmTimer"));
    connect(alarmTimer, &QTimer::timeout, this, &engineerClampSetup::refreshDriveAlarms);
    connect(ui->motorShaft, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
            &engineerClampSetup::reductionChange);
    connect(ui->driveShaft, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
            &engineerClampSetup::reductionChange);
    connect(ui->mivoEDMaxMSpeed, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
            &engineerClampSetup::reductionChange);
    connect(ui->maxTorque, &Mivo::Widgets::Label::integerVariableValueChanged, this,
            &engineerClampSetup::reductionChange);
    alarmTimer->setInterval(1000);
    alarmTimer->stop();
    // Must come after setupUi, which creates the widget, and before reductionChange, which returns
    // at once without a store.
    store = ui->mivoED15_5->dataStore();
    reductionChange();
    // The die-height fields follow the controller's hardware configuration, also while shown.
    if (store)
        StoreWatch::follow(this, *store, {"HwCfgDieH"}, [this] { applyDieHeightConfig(); }, StoreWatch::Later);
}

engineerClampSetup::~engineerClampSetup()
{
    delete ui;
}

void engineerClampSetup::ClampStrokeChange()
{
    // The operator's opening limit sets the machine stroke 200 (2.00 mm) below it; a limit
    // from the controller or a recipe comes with the machine's own stroke.
    if (!store || !OperatorEntry::isWriting(ui->mivoED15_5->variableIndex()))
        return;
    // An opening limit of 500.00 mm, raw 50000, gives a raw stroke of 49800.
    WriteGate::set(*store, "ClampMachineStroke", std::round(ServoValues::rawPlus(*store, "PosClLimOp", -200.0)),
                   WriteGate::Origin::Derived);
}

void engineerClampSetup::refreshDriveAlarms()
{
    DriveAlarmIndicator::tick(store.get(), ui->actAlarm->variableIndex(), ui->alarmDetail,
                              shownAlarmMask, tr("Drive OK"), tr("Drive alarm"));
}

void engineerClampSetup::reductionChange()
{
    if (!store)
        return;
    axisTraceScales.drv_shf_rev_cl = float(ServoValues::value(*store, ui->driveShaft->variableIndex()));
    axisTraceScales.mot_shf_rev_cl = float(ServoValues::value(*store, ui->motorShaft->variableIndex()));
    axisTraceScales.mot_max_spd_cl = ServoValues::wholeValue(*store, ui->mivoEDMaxMSpeed->variableIndex());
    const int torque = ServoValues::wholeValue(*store, ui->maxTorque->variableIndex());
    // A torque of 0 or less is replaced, so a reader of the record gets a positive nominal torque
    // even before the value is set.
    axisTraceScales.nom_trq_cl = torque > 0 ? torque : 175;
}

void engineerClampSetup::applyDieHeightConfig()
{
    if (!store)
        return;
    const int config = store->getValueAsInt("HwCfgDieH");
    // A value other than 0 or 1 leaves the fields as they last were; it does not count as hide.
    if (config != 0 && config != 1)
        return;
    const bool visible = config == 1;
    QWidget* const widgets[] = {ui->mivoED13_3, ui->mivoED14_4, ui->mivoED15_6, ui->label13_3,
                                ui->label14_4, ui->mivoUnitLabel_21, ui->label15_6};
    for (QWidget* w : widgets)
        w->setVisible(visible);
}

void engineerClampSetup::showEvent(QShowEvent* event)
{
    alarmTimer->setInterval(1000);
    alarmTimer->start();
    // Applied at each showing as well as by the watch on HwCfgDieH, so the page opens with the
    // configuration the store holds now.
    applyDieHeightConfig();
    QTabWidget::showEvent(event);
}

void engineerClampSetup::hideEvent(QHideEvent* event)
{
    // The mask is not cleared, so the round of alarm texts goes on where it stopped when the page
    // is shown again.
    alarmTimer->stop();
    QTabWidget::hideEvent(event);
}
