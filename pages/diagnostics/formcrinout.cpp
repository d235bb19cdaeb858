/*
 * Builds the page from its form and frees it again.
 */
#include "formcrinout.h"
#include "ui_formcrinout.h"

formCRInOut::formCRInOut(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formCRInOut)
{
    ui->setupUi(this);
}

formCRInOut::~formCRInOut()
{
    delete ui;
}
