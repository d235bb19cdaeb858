/*
 * Builds the page of function check boxes from its form, without further logic.
 */
#include "formallfunction.h"
#include "ui_formallfunction.h"

formAllFunction::formAllFunction(QWidget* parent)
    : QTabWidget(parent)
    , ui(new Ui::formAllFunction)
{
    ui->setupUi(this);
}

formAllFunction::~formAllFunction()
{
    delete ui;
}
