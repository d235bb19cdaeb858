/*
 * Drives the injection settings tabs by showing, hiding and enabling form fields to suit the
 * chosen modes. Changes of the form's fields arrive as signals, and showEvent calls the same slots
 * by hand, so the page also fits values that changed before it was shown. The data store comes
 * from one of the form's own fields and can be null, which showEvent and holdPrsChanged allow for.
 * Drive alarms are polled by a timer that runs between showEvent and hideEvent.
 */
#include "formtabinjector.h"
#include "ui_formtabinjector.h"

#include "injectionpictures.h"
#include "operatorentry.h"
#include "writegate.h"

#include "datastore.h"

#include "drivealarmindicator.h"
#include "drivealarmtexts.h"

#include <QTimer>

formTabInjector::formTabInjector(QWidget* parent)
    : QTabWidget(parent)
    , ui(new Ui::formTabInjector)
{
    initInjectionPictures();
    ui->setupUi(this);

    // The store is taken from a form field, so setupUi must have run before this.
    store = ui->enableAutoPurge->dataStore();
    enableAutoPurge = ui->enableAutoPurge;

    alarmTimer = new QTimer(this);
    alarmTimer->setObjectName(QStringLiteral("alarmTimer"));
    connect(alarmTimer, &QTimer::timeout, this, &formTabInjector::refreshDriveAlarms);
    // Only the interval is set here; showEvent starts the timer, so a page that is not shown polls
    // nothing.
    alarmTimer->setInterval(1000);

    connect(ui->mivoEdHoldPrs, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
            &formTabInjector::holdPrsChanged);
    connect(ui->mivoCbModeInjClp, &Mivo::Widgets::ComboBox::integerVariableValueChanged, this,
            &formTabInjector::enableInjAtModPosView);
    connect(ui->mivoLbHoldingMode, &Mivo::Widgets::Label::integerVariableValueChanged, this,
            &formTabInjector::hide_show_holding);
    connect(ui->mivoCbModeVGate1, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &formTabInjector::vgateStartChanged);
    connect(ui->mivoCbModeVGate2, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &formTabInjector::vgateStartChanged);

    ui->mivoCheckBox_5->setEnabled(false);
}

formTabInjector::~formTabInjector()
{
    delete ui;
}

QString formTabInjector::driveAlarmText(int code)
{
    return DriveAlarmTexts::text(code);
}

void formTabInjector::showEvent(QShowEvent* event)
{
    alarmTimer->start(1000);
    QTabWidget::showEvent(event);
    ui->mivoCheckBox_5->setEnabled(false);
    enableInjAtModPosView(ui->mivoCbModeInjClp->currentIndex());
    // Without a store both modes count as 0, which leaves the Inj fields of the valve gates
    // visible and the Cl fields hidden.
    if (store) {
        hide_show_holding(store->getValueAsInt("SModHlInj"));
        vgateStartChanged(store->getValueAsInt("MSVGatInjCl"));
    } else {
        hide_show_holding(0);
        vgateStartChanged(0);
    }
}

void formTabInjector::hideEvent(QHideEvent* event)
{
    alarmTimer->stop();
    QTabWidget::hideEvent(event);
}

void formTabInjector::holdPrsChanged(int value)
{
    // The operator's holding pressure is the first holding pressure of the profile too (in
    // every language); one from the controller or a recipe comes with the machine's own.
    if (!store || !OperatorEntry::isWriting(ui->mivoEdHoldPrs->variableIndex()))
        return;
    WriteGate::set(*store, "TrqInjHFrs", value, WriteGate::Origin::Derived);
}

// Value 1 opens mivoEdInjEnClp and value 2 opens mivoEdInjAdvance; with any other value, such as
// 0, both are locked.
void formTabInjector::enableInjAtModPosView(int value)
{
    ui->mivoEdInjEnClp->setEnabled(value == 1);
    ui->mivoEdInjAdvance->setEnabled(value == 2);
}

void formTabInjector::hide_show_holding(int)
{
    // The switch-over set values are not offered on this page, whatever the holding mode.
    for (QWidget* w : {static_cast<QWidget*>(ui->label2_16), static_cast<QWidget*>(ui->label2_21),
                       static_cast<QWidget*>(ui->mivoUnitLabel_20), static_cast<QWidget*>(ui->mivoEdHoldPrs),
                       static_cast<QWidget*>(ui->label2_22), static_cast<QWidget*>(ui->mivoUnitLabel_19),
                       static_cast<QWidget*>(ui->mivoEdHoldTime), static_cast<QWidget*>(ui->label2_23),
                       static_cast<QWidget*>(ui->mivoUnitLabel_18), static_cast<QWidget*>(ui->mivoEdHoldPos),
                       static_cast<QWidget*>(ui->label2_24), static_cast<QWidget*>(ui->mivoUnitLabel_21),
                       static_cast<QWidget*>(ui->mivoEdHoldPos_2)})
        w->hide();
}

// Value 0 shows the four Inj fields and hides the four Cl ones; any other value does the reverse,
// so the two groups never show together.
void formTabInjector::vgateStartChanged(int value)
{
    const bool injection = value == 0;
    for (QWidget* w : {static_cast<QWidget*>(ui->mivoLabelInj1), static_cast<QWidget*>(ui->mivoLabelInj2),
                       static_cast<QWidget*>(ui->mivoEditIntegerInj1), static_cast<QWidget*>(ui->mivoEditIntegerInj2)})
        w->setVisible(injection);
    for (QWidget* w : {static_cast<QWidget*>(ui->mivoLabelCl1), static_cast<QWidget*>(ui->mivoLabelCl2),
                       static_cast<QWidget*>(ui->mivoEditIntegerCl1), static_cast<QWidget*>(ui->mivoEditIntegerCl2)})
        w->setVisible(!injection);
}

void formTabInjector::refreshDriveAlarms()
{
    // shownAlarmMask lives in the page and is handed to each tick, so the indicator can carry its
    // place in the pass from one second to the next.
    DriveAlarmIndicator::tick(store.get(), ui->actAlarm->variableIndex(), ui->alarmDetail, shownAlarmMask,
                              tr("Drive OK"), tr("Drive alarm"));
}
