#include "formhome.h"
#include "ui_formhome.h"
#include "storewatch.h"

#include "datastore.h"

#include <QPushButton>

formHome::formHome(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formHome)
{
    ui->setupUi(this);
    // Every button of the page is a menu key (section buttons and entries).
    for (QPushButton* button : findChildren<QPushButton*>())
        connect(button, &QPushButton::clicked, this, &formHome::comPageMenu);
    m_store = ui->mivoEdScrewDiam->dataStore();
    ui->mivoEdScrewDiam->hide();
    // The clamp page no longer offers the multi-toggle tab (the function is not available):
    // its key is not offered either.
    ui->menuMold4->hide();
    // The browser key follows the controller's setting, also while the menu is shown.
    if (m_store)
        StoreWatch::follow(this, *m_store, {"RSFirefox"}, [this] {
            if (isVisible())
                applyBrowserKey();
        }, StoreWatch::Later);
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
    applyBrowserKey();
    QFrame::showEvent(event);
}

void formHome::applyBrowserKey()
{
    ui->menuProcessControl2->setVisible(m_store && m_store->getValueAsBool("RSFirefox"));
}
