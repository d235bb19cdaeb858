/*
 * Decides which clamp fields can be edited, from the check boxes, the chosen number of torque
 * steps and the current access level. Each rule is a method called by a widget's signal, and
 * accessLevelChanged() runs them all again for a new level. While the page is visible a timer
 * compares the global level with appliedLevel; showEvent() makes the same comparison for changes
 * that happened while it was hidden. Changes to the closing profile's fields are passed on to
 * ProfileGraphLink.
 */
#include "formtabclamp.h"
#include "ui_formtabclamp.h"

#include "clamppictures.h"
#include "panelstate.h"
#include "processvalues.h"
#include "profilegraphlink.h"

#include <QTimer>

formTabClamp::formTabClamp(QWidget* parent)
    : formTabWidget(parent)
    , ui(new Ui::formTabClamp)
    , appliedLevel(PanelState::currentAccessLevel)
{
    initClampPictures();
    ui->setupUi(this);

    connect(ui->mivoCheckBox_9, &QAbstractButton::toggled, this, &formTabClamp::changeRetryMoldProtectState);
    connect(ui->mivoCheckBox_7, &QAbstractButton::toggled, this, &formTabClamp::changeMultitoggleState);
    connect(ui->mivoCheckBox_8, &QAbstractButton::toggled, this, &formTabClamp::changeMonitoringIncreasePressureState);

    // toggled() reports changes only, so the states the boxes start with are applied by hand.
    changeRetryMoldProtectState(ui->mivoCheckBox_9->isChecked());
    changeMultitoggleState(ui->mivoCheckBox_7->isChecked());
    changeMonitoringIncreasePressureState(ui->mivoCheckBox_8->isChecked());

    connect(ui->TrqClPNum, &Mivo::Widgets::ComboBox::integerVariableValueChanged, this, &formTabClamp::prfNumChanged);
    connect(ui->MSEnMoPrtmivoCheckBox, &QAbstractButton::toggled, this, &formTabClamp::MSEnMoPrtmivoCheckBoxState);
    for (auto* edit : {ui->Force2, ui->Force1, ui->Force0, ui->PosF2, ui->PosF1, ui->PosF0})
        connect(edit, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this, &formTabClamp::closingPrfChanged);

    // The index counts from zero, so this is the fourth tab. removeTab() does not delete the page
    // widget, and the ui pointers into it stay valid for the rules.
    removeTab(3); // multi-toggle: built, kept and ruled, but not offered

    // A log-in or log-out made while the page is on screen takes effect at once.
    accessWatch = new QTimer(this);
    accessWatch->setObjectName(QStringLiteral("accessWatch"));
    accessWatch->setInterval(250);
    connect(accessWatch, &QTimer::timeout, this, &formTabClamp::checkAccessLevel);
}

formTabClamp::~formTabClamp()
{
    delete ui;
}

// Builds a fresh page with its own form and copies no state from this one; the parent owns it, or
// the caller if parent is null.
formTabWidget* formTabClamp::clone(QWidget* parent)
{
    auto* page = new formTabClamp(parent);
    page->setObjectName(QStringLiteral("formTabClampClone"));
    return page;
}

bool formTabClamp::userHasRights() const
{
    return PanelState::currentAccessLevel > 0;
}

void formTabClamp::changeRetryMoldProtectState(bool on)
{
    ui->RetryCountermivoEditInteger->setEnabled(on && userHasRights());
}

void formTabClamp::changeMultitoggleState(bool on)
{
    const bool enable = on && userHasRights();
    for (QWidget* w : {static_cast<QWidget*>(ui->mivoEditInteger_9), static_cast<QWidget*>(ui->mivoEditInteger_10),
                       static_cast<QWidget*>(ui->mivoEditInteger_11), static_cast<QWidget*>(ui->mivoEditInteger_13),
                       static_cast<QWidget*>(ui->mivoEditInteger_14), static_cast<QWidget*>(ui->mivoEditInteger_15),
                       static_cast<QWidget*>(ui->mivoCheckBox_8)})
        w->setEnabled(enable);
    // Field 12 depends on check box 8 as well, so it is left out of the loop: with the
    // multi-toggle on that box decides, with it off the field is disabled whatever the box says.
    if (on)
        changeMonitoringIncreasePressureState(ui->mivoCheckBox_8->isChecked());
    else
        ui->mivoEditInteger_12->setEnabled(false);
}

void formTabClamp::changeMonitoringIncreasePressureState(bool on)
{
    ui->mivoEditInteger_12->setEnabled(on && userHasRights());
}

// n is the combo box index, one less than the number of fields opened: 1 enables Force0 and Force1
// but not Force2, and -1, no selection, disables all three.
void formTabClamp::applyTorqueSteps(int n)
{
    const bool rights = userHasRights();
    ui->Force0->setEnabled(n >= 0 && rights);
    ui->Force1->setEnabled(n >= 1 && rights);
    ui->Force2->setEnabled(n >= 2 && rights);
}

void formTabClamp::prfNumChanged(int n)
{
    // sender() is null outside a signal, so direct callers use applyTorqueSteps() instead.
    if (qobject_cast<Mivo::Widgets::ComboBox*>(sender()) != ui->TrqClPNum)
        return;
    applyTorqueSteps(n);
}

// A checked box disables the four fields whatever the rights. Unchecked without rights changes
// nothing here; accessLevelChanged() handles that case.
void formTabClamp::MSEnMoPrtmivoCheckBoxState()
{
    QWidget* const ruled[4] = {ui->MSOpClPrtmivoCheckBox, ui->mivoCheckBox_9, ui->RetryCountermivoEditInteger,
                               ui->RetryCountermivoEditInteger_2};
    if (ui->MSEnMoPrtmivoCheckBox->isChecked()) {
        for (QWidget* w : ruled)
            w->setEnabled(false);
    } else if (userHasRights()) {
        for (QWidget* w : ruled)
            w->setEnabled(true);
    }
}

void formTabClamp::closingPrfChanged(int)
{
    // Changes during the first 50 refresh ticks, or on a page that is not on screen, do not
    // rebuild the graph.
    if (PanelState::refreshTickCount < 50 || !isVisible())
        return;
    ProfileGraphLink::rebuild(ProfileGraphLink::Closing);
}

void formTabClamp::accessLevelChanged()
{
    appliedLevel = PanelState::currentAccessLevel;
    // The mould-protect rule first: without rights its four fields are disabled (they are
    // never left editable after a log-out); the rules below then refine their own fields.
    if (!userHasRights() && !ui->MSEnMoPrtmivoCheckBox->isChecked()) {
        for (QWidget* w : {static_cast<QWidget*>(ui->MSOpClPrtmivoCheckBox), static_cast<QWidget*>(ui->mivoCheckBox_9),
                           static_cast<QWidget*>(ui->RetryCountermivoEditInteger),
                           static_cast<QWidget*>(ui->RetryCountermivoEditInteger_2)})
            w->setEnabled(false);
    } else {
        MSEnMoPrtmivoCheckBoxState();
    }
    // Has to follow the mould-protect rule, which may have just enabled the retry counter: with
    // check box 9 off this disables it again.
    changeRetryMoldProtectState(ui->mivoCheckBox_9->isChecked());
    changeMultitoggleState(ui->mivoCheckBox_7->isChecked());
    changeMonitoringIncreasePressureState(ui->mivoCheckBox_8->isChecked());
    applyTorqueSteps(ui->TrqClPNum->currentIndex());
}

void formTabClamp::checkAccessLevel()
{
    if (PanelState::currentAccessLevel != appliedLevel)
        accessLevelChanged();
}

void formTabClamp::showEvent(QShowEvent* event)
{
    checkAccessLevel();
    applyTorqueSteps(ui->TrqClPNum->currentIndex());
    accessWatch->start();
    formTabWidget::showEvent(event);
}

void formTabClamp::hideEvent(QHideEvent* event)
{
    // A level change missed from here on is picked up by the check in showEvent().
    accessWatch->stop();
    formTabWidget::hideEvent(event);
}
