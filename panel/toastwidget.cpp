/*
 * Wraps a generated form holding one label; the widget owns the form object and deletes it.
 */
#include "toastwidget.h"
#include "ui_toastwidget.h"

toastwidget::toastwidget(QWidget* parent)
    : QWidget(parent)
    , ui(new Ui::toastwidget)
{
    ui->setupUi(this);
}

toastwidget::~toastwidget()
{
    delete ui;
}

void toastwidget::setMessage(const QString& text)
{
    ui->label->setText(text);
}
