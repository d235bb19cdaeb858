/*
 * Builds the timer form, then exposes the tab widget that setupUi created.
 */
#include "formalltimer.h"
#include "ui_formalltimer.h"

formAllTimer::formAllTimer(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formAllTimer)
{
    ui->setupUi(this);
    tabWidget = ui->Timer;
}

formAllTimer::~formAllTimer()
{
    delete ui;
}
