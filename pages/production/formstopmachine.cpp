/*
 * Builds the page's widgets from its generated form and frees them.
 */
#include "formstopmachine.h"
#include "ui_formstopmachine.h"

formStopMachine::formStopMachine(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formStopMachine)
{
    ui->setupUi(this);
}

formStopMachine::~formStopMachine()
{
    delete ui;
}
