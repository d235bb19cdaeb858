/*
 * Builds the analog output form; the class adds no slots.
 */
#include "formsetupdac.h"
#include "ui_formsetupdac.h"

formSetupDAC::formSetupDAC(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formSetupDAC)
{
    ui->setupUi(this);
}

formSetupDAC::~formSetupDAC()
{
    delete ui;
}
