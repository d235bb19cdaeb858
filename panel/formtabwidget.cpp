/*
 * Builds the page from its Designer form, frees that form on destruction, and gives no clone
 * itself.
 */
#include "formtabwidget.h"
#include "ui_formtabwidget.h"

formTabWidget::formTabWidget(QWidget* parent)
    : QTabWidget(parent)
    , ui(new Ui::formTabWidget)
{
    ui->setupUi(this);
}

formTabWidget::~formTabWidget()
{
    delete ui;
}

formTabWidget* formTabWidget::clone(QWidget* parent)
{
    Q_UNUSED(parent)
    return nullptr;
}
