/*
 * Builds the frame's designed layout and deletes it on destruction.
 */
#include "formempty.h"
#include "ui_formempty.h"

formEmpty::formEmpty(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formEmpty)
{
    ui->setupUi(this);
}

formEmpty::~formEmpty()
{
    delete ui;
}
