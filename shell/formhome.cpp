#include "formhome.h"
#include "ui_formhome.h"

#include "datastore.h"

#include <QPushButton>

formHome::formHome(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formHome)
{
    ui->setupUi(this);
    // Every button of the page is a menu key (section buttons and entries).
    for (QPushButton* button : findChildren<QPushButton*>())
        connect(button, &QPushButton::pressed, this, &formHome::comPageMenu);
    m_store = ui->mivoEdScrewDiam->dataStore();
    ui->mivoEdScrewDiam->hide();
    // The clamp page no longer offers the multi-toggle tab (the function is not available):
    // its key is not offered either.
    ui->menuMold4->hide();
}

formHome::~formHome()
{
    delete ui;
}

void formHome::comPageMenu()
{
    if (auto* button = qobject_cast<QPushButton*>(sender()))
        emit chooseFromMenu(button->objectName());
}

void formHome::showEvent(QShowEvent* event)
{
    ui->menuProcessControl2->setVisible(m_store && m_store->getValueAsBool("RSFirefox"));
    QFrame::showEvent(event);
}
