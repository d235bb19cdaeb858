/*
 * Works out the injection drive's position, speed and pressure scales from motor, gear, encoder
 * and screw data, and derives the machine stroke and dose volume from operator entries. Field
 * changes, the first arrival of controller values and a change of unit system all lead to
 * maxMPaCalculation. It updates axisTraceScales and PanelState::screwRadius and then calls
 * InjStrokeChange, which needs that radius for the volume. InjStrokeChange writes only while the
 * operator is entering the backward limit or the screw diameter. A timer refreshes the alarm line
 * while the page is shown.
 */
#include "engineerinjectionsetup.h"
#include "ui_engineerinjectionsetup.h"

#include "axistracescales.h"
#include "datastore.h"
#include "dosingprofile.h"
#include "drivealarmindicator.h"
#include "operatorentry.h"
#include "servovalues.h"
#include "storewatch.h"
#include "writegate.h"
#include "storenotifier.h"
#include "variabledescr.h"
#include "processvalues.h"

#include <QDebug>
#include <QTimer>

#include <cmath>

engineerInjectionSetup::engineerInjectionSetup(QWidget* parent)
    : QTabWidget(parent)
    , ui(new Ui::engineerInjectionSetup)
{
    ui->setupUi(this);
    using Edit = Mivo::Widgets::EditInteger;
    connect(ui->mivoED15_5, &Edit::integerVariableValueChanged, this, &engineerInjectionSetup::InjStrokeChange);
    connect(ui->maxTorque, &Edit::integerVariableValueChanged, this, &engineerInjectionSetup::maxMPaCalculation);
    connect(ui->reductor, &Edit::integerVariableValueChanged, this, &engineerInjectionSetup::maxMPaCalculation);
    connect(ui->screwStep, &Edit::integerVariableValueChanged, this, &engineerInjectionSetup::maxMPaCalculation);
    connect(ui->screwDiam, &Edit::integerVariableValueChanged, this, &engineerInjectionSetup::maxMPaCalculation);
    alarmTimer = new QTimer(this);
    alarmTimer->setObjectName(QStringLiteral("alarmTimer"));
    connect(alarmTimer, &QTimer::timeout, this, &engineerInjectionSetup::refreshDriveAlarms);
    alarmTimer->setInterval(1000);
    alarmTimer->stop();
    store = ui->actAlarm->dataStore();
    if (store) {
        // maxMPaCalculation uses this speed but does not read it from the store, so it must be set
        // before the first calculation.
        axisTraceScales.mot_max_spd_inj = ServoValues::wholeValue(*store, ui->mivoEDMaxMSpeed->variableIndex());
        // Built before the link has read the controller: the scales are worked out again when
        // the controller's drive constants first arrive (the motor's maximum speed is taken
        // then, and only then).
        connect(store->notifier(), &Mivo::StoreNotifier::controllerValueKnown, this, [this](int index) {
            // The speed is stored before the recalculation, because the speed scale is built from
            // it. The page connects no change signal for this field, so a later edit does not
            // reach the record.
            if (index == ui->mivoEDMaxMSpeed->variableIndex()) {
                axisTraceScales.mot_max_spd_inj = ServoValues::wholeValue(*store, index);
                maxMPaCalculation(0);
            }
            const std::string& name = store->getDescription(index).name;
            if (name == "MNomTrqInj" || name == "MoShfRevInj" || name == "DrShfRevInj" || name == "EncPlRevInj"
                || name == "ScrPlDmtInj")
                maxMPaCalculation(0);
        });
        // The pressure scale is in kg/cm2 in the unit system 2: it follows the controller's
        // unit system at every change.
        StoreWatch::follow(this, *store, {"ConvUnitSel"}, [this] { maxMPaCalculation(0); }, StoreWatch::Later);
    }
    // Runs last in the constructor so that the store and the motor speed are in place; without a
    // store it returns at once.
    maxMPaCalculation(0);
}

engineerInjectionSetup::~engineerInjectionSetup()
{
    delete ui;
}

void engineerInjectionSetup::maxMPaCalculation(int)
{
    if (!store)
        return;
    AxisTraceScales& s = axisTraceScales;
    s.nom_trq_inj = ServoValues::wholeValue(*store, store->indexOf("MNomTrqInj"));
    // A torque below 1 would make the pressure scale zero or negative, so 75 stands in for it.
    if (s.nom_trq_inj < 1)
        s.nom_trq_inj = 75;
    const float torque = float(s.nom_trq_inj);
    const float a = float(float(ServoValues::value(*store, "MoShfRevInj")) * torque);
    const float driveShaftRev = float(ServoValues::value(*store, "DrShfRevInj"));
    const float motorShaftRev = float(ServoValues::value(*store, ui->reductor->variableIndex()));
    const float pulses = float(ServoValues::value(*store, "EncPlRevInj"));
    // The factor 0.05 halves the diameter and divides it by ten: a diameter of 40 gives a radius
    // of 2.0.
    const float radius = float(double(float(ServoValues::value(*store, "ScrPlDmtInj"))) * 0.05);
    // A divisor of 0 (gear, pulses, lead or screw radius not set) keeps the last valid
    // scale: the trace pages and the dose conversion never get an infinite one.
    if (driveShaftRev != 0.0f)
        s.drv_shf_rev_inj = driveShaftRev;
    if (motorShaftRev != 0.0f)
        s.mot_shf_rev_inj = motorShaftRev;
    if (motorShaftRev != 0.0f && pulses != 0.0f) {
        // With a drive shaft value of 2000, a motor shaft value of 3 and 4000 pulses this is 20 /
        // 12000, about 0.00167 per count. The gear values come from the record, so a drive shaft
        // value of 0 in the store leaves the last valid one in use.
        s.bit2mmInj = float((double(s.drv_shf_rev_inj) * 0.01) / (double(s.mot_shf_rev_inj) * double(pulses)));
        qDebug() << "bit2mmInj = " << s.bit2mmInj << " DrShfRevInj=" << s.drv_shf_rev_inj
                 << " poulses=" << pulses << " MoShfRevInj=" << s.mot_shf_rev_inj;
    }
    if (motorShaftRev != 0.0f) {
        // With a motor speed of 3000 and the gear 2000 to 3 this is 6000000 / 294912000, about
        // 0.0203 per count.
        s.bit2mmsecInj = float((double(s.mot_max_spd_inj) * double(s.drv_shf_rev_inj))
                               / ((double(s.mot_shf_rev_inj) * 16384.0) * 6000.0));
        qDebug() << "bit2mmsecInj = " << s.bit2mmsecInj << " DrShfRevInj=" << s.drv_shf_rev_inj
                 << " mot_max_spd_inj=" << s.mot_max_spd_inj << " MoShfRevInj=" << s.mot_shf_rev_inj
                 << " K_16384=" << 16384 << " K_CONV=" << 6000;
    }
    // Stored before InjStrokeChange runs at the end, so a newly entered diameter is already in the
    // dose volume.
    if (radius != 0.0f)
        PanelState::screwRadius = radius;
    if (driveShaftRev == 0.0f || radius == 0.0f) {
        ui->forceCalculated->setText(QStringLiteral("??????"));
    } else {
        // With torque 75 and gear values 3 and 2000, a is 225 and the force 450 / 2 = 225. A
        // radius of 2.0 then gives 225 / 4 * 0.9 = 50.625, shown as 50.6, or about 516.2 in unit
        // system 2.
        const float force = float(double(a + a) / (double(driveShaftRev) * 0.001));
        s.press_nom = float(double(force / (radius * radius)) * 0.9);
        const int units = store->indexOf("ConvUnitSel");
        // The store's unit system decides when it has that variable; the panel's own setting is
        // used only when the name is not found.
        if (units >= 0 ? store->getValueAsInt(units) == 2 : PanelState::unitSystem == 2)
            s.press_nom = float(double(s.press_nom) * 10.19716);
        ui->forceCalculated->setText(QString::number(double(s.press_nom), 'f', 1)
                                     + tr(" con rendimento 0,9"));
    }
    // The screw diameter has no direct connection to InjStrokeChange, so this call is how its
    // entry reaches the dose volume.
    InjStrokeChange();
}

void engineerInjectionSetup::InjStrokeChange()
{
    // The operator's backward limit sets the machine stroke 200 (2.00 mm) below it, and the
    // stroke or the operator's screw diameter the dose volume. Values from the controller or
    // a recipe come with the machine's own stroke and volume.
    if (!store)
        return;
    const bool limitEntered = OperatorEntry::isWriting(ui->mivoED15_5->variableIndex());
    if (!limitEntered && !OperatorEntry::isWriting(ui->screwDiam->variableIndex()))
        return;
    // Stroke and volume are collected and handed to the write gate in one call; a diameter entry
    // puts only the volume in the batch.
    WriteGate::Batch batch;
    if (limitEntered)
        batch.set("InjMachineStroke", std::round(ServoValues::rawPlus(*store, "PosSbkLim", -200.0)));
    // On a limit entry the new stroke is still only in the batch, so it is worked out from the
    // limit and not read from the store: 150 gives 148.
    const double stroke = limitEntered ? ServoValues::value(*store, "PosSbkLim") - 2.0
                                       : ServoValues::value(*store, "InjMachineStroke");
    const double k = stroke * 0.001 * 3.141592653589793;
    // Radius squared times pi times the stroke, scaled by 0.001: radius 2.0 and stroke 148 give
    // about 1.86.
    batch.set("InjMachineDosVol", float(std::pow(double(PanelState::screwRadius), 2.0) * k));
    WriteGate::write(*store, batch, WriteGate::Origin::Derived);
}

void engineerInjectionSetup::refreshDriveAlarms()
{
    DriveAlarmIndicator::tick(store.get(), ui->actAlarm->variableIndex(), ui->alarmDetail,
                              shownAlarmMask, tr("Drive OK"), tr("Drive alarm"));
}

void engineerInjectionSetup::showEvent(QShowEvent* event)
{
    alarmTimer->setInterval(1000);
    alarmTimer->start();
    QTabWidget::showEvent(event);
}

void engineerInjectionSetup::hideEvent(QHideEvent* event)
{
    // Stops the ticks while hidden; the next showing continues with the mask as it was left.
    alarmTimer->stop();
    QWidget::hideEvent(event);
}
