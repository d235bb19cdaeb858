/*
 * Builds the engineer's function-enable tabs from their form, without further logic.
 */
#include "formengsetting.h"
#include "ui_formengsetting.h"

formEngSetting::formEngSetting(QWidget* parent)
    : QTabWidget(parent)
    , ui(new Ui::formEngSetting)
{
    ui->setupUi(this);
}

formEngSetting::~formEngSetting()
{
    delete ui;
}
