/*
 * Builds the monitoring frame from its form and adds no behaviour.
 */
#include "formemonitor.h"
#include "ui_formemonitor.h"

formEMonitor::formEMonitor(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formEMonitor)
{
    ui->setupUi(this);
}

formEMonitor::~formEMonitor()
{
    delete ui;
}
