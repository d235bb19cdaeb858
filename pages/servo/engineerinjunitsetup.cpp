/*
 * Keeps the drive status line of the injection unit page up to date while the page is visible. The
 * constructor takes the data store from the alarm field and prepares a timer that stays stopped;
 * showing the page starts it and hiding the page stops it. Each timeout hands the store, the alarm
 * variable and the remembered mask to DriveAlarmIndicator.
 */
#include "engineerinjunitsetup.h"
#include "ui_engineerinjunitsetup.h"

#include "datastore.h"
#include "drivealarmindicator.h"

#include <QTimer>

engineerInjUnitSetup::engineerInjUnitSetup(QWidget* parent)
    : QTabWidget(parent)
    , ui(new Ui::engineerInjUnitSetup)
{
    ui->setupUi(this);
    ui->actAlarm2->setDisplayUnit(QString());
    store = ui->actAlarm2->dataStore();
    alarmTimer = new QTimer(this);
    alarmTimer->setObjectName(QStringLiteral("alarmTimer"));
    connect(alarmTimer, &QTimer::timeout, this, &engineerInjUnitSetup::refreshDriveAlarms);
    alarmTimer->setInterval(1000);
    alarmTimer->stop();
}

engineerInjUnitSetup::~engineerInjUnitSetup()
{
    delete ui;
}

void engineerInjUnitSetup::refreshDriveAlarms()
{
    DriveAlarmIndicator::tick(store.get(), ui->actAlarm2->variableIndex(), ui->alarmDetail,
                              shownAlarmMask, tr("Drive OK"), tr("Drive alarm"));
}

void engineerInjUnitSetup::showEvent(QShowEvent* event)
{
    alarmTimer->setInterval(1000);
    // No refresh is made here, so the first one comes a second after the page appears.
    alarmTimer->start();
    QTabWidget::showEvent(event);
}

void engineerInjUnitSetup::hideEvent(QHideEvent* event)
{
    alarmTimer->stop();
    QTabWidget::hideEvent(event);
}
