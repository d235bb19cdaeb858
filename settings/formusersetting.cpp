/*
 * Carries settings from the page's fields into PanelState, the shared values of the process. The
 * constructor builds the form, connects the fields to their slots and copies two starting values.
 * After that a change signal from a field runs its slot, which converts the unit where needed and
 * stores the result.
 */
#include "formusersetting.h"
#include "ui_formusersetting.h"

#include "settingspictures.h"

#include "processvalues.h"

formUserSetting::formUserSetting(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formUserSetting)
{
    initSettingsPictures();
    ui->setupUi(this);

    connect(ui->edLoginTimeout, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
            &formUserSetting::loginTimeoutChanged);
    connect(ui->edManualKeyDownTimeout, &Mivo::Widgets::EditInteger::integerVariableValueChanged,
            this, &formUserSetting::manualKeyDownTimeoutChanged);
    connect(ui->edScrSaverTime, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
            &formUserSetting::screenSaverTimeoutChanged);
    connect(ui->cbScrSaverSel, &Mivo::Widgets::ComboBox::integerVariableValueChanged, this,
            &formUserSetting::screenSaverModeChanged);
    connect(ui->edSlideTime, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
            &formUserSetting::edSlideTimeChanged);
    connect(ui->alarmDOccuerTime, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
            &formUserSetting::alarmDialogTimeChanged);

    // Values set by setupUi() came before the connects and reached no slot, so the mode is copied
    // here directly.
    PanelState::screenSaverMode = ui->cbScrSaverSel->currentIndex();
    setMouseTracking(true);

    minimizeButton = ui->pbMinimize;
    fullScreenButton = ui->pbFullScreen;
    shutDownButton = ui->pbShutDown;

    // Text that is not a whole number gives 0.
    PanelState::manualKeyDownTimeout = ui->edManualKeyDownTimeout->text().toInt(nullptr, 10);
}

formUserSetting::~formUserSetting()
{
    delete ui;
}

void formUserSetting::loginTimeoutChanged(int minutes)
{
    // Stored in seconds: 5 minutes become 300.
    PanelState::loginTimeout = minutes * 60;
}

void formUserSetting::manualKeyDownTimeoutChanged(int seconds)
{
    PanelState::manualKeyDownTimeout = seconds;
}

void formUserSetting::screenSaverTimeoutChanged(int minutes)
{
    PanelState::screenSaverTimeout = minutes * 60;
}

void formUserSetting::screenSaverModeChanged(int mode)
{
    PanelState::screenSaverMode = mode;
}

void formUserSetting::edSlideTimeChanged(int seconds)
{
    // Stored in milliseconds with one second as the floor: 3 gives 3000, while 0 or a negative
    // value gives 1000.
    PanelState::slideTime = seconds > 0 ? seconds * 1000 : 1000;
}

void formUserSetting::alarmDialogTimeChanged(int seconds)
{
    PanelState::alarmDialogTime = seconds;
}
