/*
 * Copies the dosing drive's gear and top speed from the store into axisTraceScales, and cycles the
 * drive's alarm texts on the status line. The copy is made once at construction and again whenever
 * one of the three source fields reports a change. The alarm timer runs between the show and hide
 * events only.
 */
#include "engineerdosingsetup.h"
#include "ui_engineerdosingsetup.h"

#include "axistracescales.h"
#include "datastore.h"
#include "drivealarmindicator.h"
#include "servovalues.h"

#include <QTimer>

engineerDosingSetup::engineerDosingSetup(QWidget* parent)
    : QTabWidget(parent)
    , ui(new Ui::engineerDosingSetup)
{
    ui->setupUi(this);
    alarmTimer = new QTimer(this);
    alarmTimer->setObjectName(QStringLiteral("alarmTimer"));
    connect(alarmTimer, &QTimer::timeout, this, &engineerDosingSetup::refreshDriveAlarms);
    using Edit = Mivo::Widgets::EditInteger;
    connect(ui->motorShaft, &Edit::integerVariableValueChanged, this, &engineerDosingSetup::reductionChange);
    connect(ui->driveShaft, &Edit::integerVariableValueChanged, this, &engineerDosingSetup::reductionChange);
    connect(ui->mivoEDMaxMSpeed, &Edit::integerVariableValueChanged, this, &engineerDosingSetup::reductionChange);
    alarmTimer->setInterval(1000);
    alarmTimer->stop();
    store = ui->actAlarm->dataStore();
    // Fills the record without waiting for a field to change; it needs the store fetched just
    // above.
    reductionChange();
}

engineerDosingSetup::~engineerDosingSetup()
{
    delete ui;
}

void engineerDosingSetup::reductionChange()
{
    if (!store)
        return;
    // Each handler run copies all three values, whichever field changed, so the gear and speed in
    // the record come from the same moment.
    axisTraceScales.drv_shf_rev_dos = float(ServoValues::value(*store, ui->driveShaft->variableIndex()));
    axisTraceScales.mot_shf_rev_dos = float(ServoValues::value(*store, ui->motorShaft->variableIndex()));
    axisTraceScales.mot_max_spd_dos = ServoValues::wholeValue(*store, ui->mivoEDMaxMSpeed->variableIndex());
}

void engineerDosingSetup::refreshDriveAlarms()
{
    DriveAlarmIndicator::tick(store.get(), ui->actAlarm->variableIndex(), ui->alarmDetail,
                              shownAlarmMask, tr("Drive OK"), tr("Drive alarm"));
}

void engineerDosingSetup::showEvent(QShowEvent* event)
{
    alarmTimer->setInterval(1000);
    alarmTimer->start();
    QTabWidget::showEvent(event);
}

void engineerDosingSetup::hideEvent(QHideEvent* event)
{
    // Only the timer stops; shownAlarmMask keeps its bits for the next showing.
    alarmTimer->stop();
    QWidget::hideEvent(event);
}
