/*
 * Sets up the generated timer form and deletes it again.
 */
#include "formtimers.h"
#include "ui_formtimers.h"

formTimers::formTimers(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formTimers)
{
    ui->setupUi(this);
}

formTimers::~formTimers()
{
    delete ui;
}
