/*
 * Builds the delay-timer page from its form; the class adds no slots or logic.
 */
#include "engineeralldelaytimer.h"
#include "ui_engineeralldelaytimer.h"

engineerAllDelayTimer::engineerAllDelayTimer(QWidget* parent)
    : QTabWidget(parent)
    , ui(new Ui::engineerAllDelayTimer)
{
    ui->setupUi(this);
}

engineerAllDelayTimer::~engineerAllDelayTimer()
{
    delete ui;
}
