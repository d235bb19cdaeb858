/*
 * Keeps the ejector values of axisTraceScales current, derives the machine stroke from the
 * operator's forward limit, cycles the drive's alarm texts and selects which position read-out is
 * visible. Changes to the gear, speed and torque fields lead to one handler that rereads all four
 * from the store. The read-out follows HwCfgEj through a store watch and is also set at each
 * showing. The alarm timer runs only while the page is shown.
 */
#include "engineerejectorsetup.h"
#include "ui_engineerejectorsetup.h"
#include "storewatch.h"

#include "axistracescales.h"
#include "datastore.h"
#include "drivealarmindicator.h"
#include "operatorentry.h"
#include "servovalues.h"
#include "writegate.h"

#include <QTimer>

#include <cmath>

engineerEjectorSetup::engineerEjectorSetup(QWidget* parent)
    : QTabWidget(parent)
    , ui(new Ui::engineerEjectorSetup)
{
    ui->setupUi(this);
    store = ui->actAlarm->dataStore();
    connect(ui->mivoED15, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
            &engineerEjectorSetup::EjStrokeChange);
    alarmTimer = new QTimer(this);
    alarmTimer->setObjectName(QStringLiteral("alarmTimer"));
    connect(alarmTimer, &QTimer::timeout, this, &engineerEjectorSetup::refreshDriveAlarms);
    connect(ui->motorShaft, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
            &engineerEjectorSetup::reductionChange);
    connect(ui->driveShaft, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
            &engineerEjectorSetup::reductionChange);
    connect(ui->mivoEDMaxMSpeed, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
            &engineerEjectorSetup::reductionChange);
    connect(ui->maxTorque, &Mivo::Widgets::Label::integerVariableValueChanged, this,
            &engineerEjectorSetup::reductionChange);
    alarmTimer->setInterval(1000);
    alarmTimer->stop();
    // The first fill of the ejector scales; it has to follow the fetch of the store, without which
    // it would return early.
    reductionChange();
    if (store)
        StoreWatch::follow(this, *store, {"HwCfgEj"}, [this] { applyPositionSource(); }, StoreWatch::Later);
}

engineerEjectorSetup::~engineerEjectorSetup()
{
    delete ui;
}

void engineerEjectorSetup::EjStrokeChange()
{
    // The operator's forward limit sets the machine stroke 200 (2.00 mm) below it; a limit
    // from the controller or a recipe comes with the machine's own stroke.
    if (!store || !OperatorEntry::isWriting(ui->mivoED15->variableIndex()))
        return;
    // A forward limit of 120.00 mm, raw 12000, gives a raw stroke of 11800.
    WriteGate::set(*store, "EjMachineStroke", std::round(ServoValues::rawPlus(*store, "PosEjLimFw", -200.0)),
                   WriteGate::Origin::Derived);
}

void engineerEjectorSetup::reductionChange()
{
    if (!store)
        return;
    axisTraceScales.drv_shf_rev_ej = float(ServoValues::value(*store, ui->driveShaft->variableIndex()));
    axisTraceScales.mot_shf_rev_ej = float(ServoValues::value(*store, ui->motorShaft->variableIndex()));
    axisTraceScales.mot_max_spd_ej = ServoValues::wholeValue(*store, ui->mivoEDMaxMSpeed->variableIndex());
    const int torque = ServoValues::wholeValue(*store, ui->maxTorque->variableIndex());
    // A torque not yet set, or negative, falls back to 22, so the record holds a positive value.
    axisTraceScales.nom_trq_ej = torque > 0 ? torque : 22;
}

void engineerEjectorSetup::refreshDriveAlarms()
{
    DriveAlarmIndicator::tick(store.get(), ui->actAlarm->variableIndex(), ui->alarmDetail,
                              shownAlarmMask, tr("Drive OK"), tr("Drive alarm"));
}

void engineerEjectorSetup::showEvent(QShowEvent* event)
{
    alarmTimer->setInterval(1000);
    alarmTimer->start();
    // Sets the read-out before the page appears, including the case without a store, in which the
    // constructor sets up no watch.
    applyPositionSource();
    QTabWidget::showEvent(event);
}

void engineerEjectorSetup::applyPositionSource()
{
    // HwCfgEj 2: the ejector position comes from the analog input, not the drive.
    const bool analog = store && store->getValueAsInt("HwCfgEj") == 2;
    // Exactly one of the two read-outs is made visible. Without a store, and for every HwCfgEj
    // value but 2, that is the drive's position.
    ui->actPos->setVisible(!analog);
    ui->actEjectorADC->setVisible(analog);
}

void engineerEjectorSetup::hideEvent(QHideEvent* event)
{
    alarmTimer->stop();
    QTabWidget::hideEvent(event);
}
