/*
 * Switches the refresh of two variable blocks with the association selector. The constructor finds
 * each block through one variable that belongs to it, I_ASSO05000 and I_ASSO05125, and keeps it; a
 * variable that is not found leaves its block null and later skipped. A change of the selector
 * then sets both blocks alike.
 */
#include "formcfghwdrv.h"
#include "ui_formcfghwdrv.h"

#include "clamppictures.h"
#include "datastore.h"
#include "operatorentry.h"
#include "tformmhasso.h"
#include "variableblock.h"
#include "variabledescr.h"

#include <QDebug>

formCfgHwDrv::formCfgHwDrv(QWidget* parent)
    : QFrame(parent)
    , ui(nullptr)
{
    initClampPictures(); // the combo boxes' arrow
    ui = new Ui::formCfgHwDrv;
    ui->setupUi(this);
    connect(ui->selAsso, &Mivo::Widgets::ComboBox::integerVariableValueChanged, this, &formCfgHwDrv::assoSelChanged);
    store = ui->mivoCB0->dataStore();
    if (store) {
        descr = store->getDescriptionPtr(std::string("I_ASSO05000"));
        if (descr)
            blockA = descr->getVariableBlock();
        // The member is used again for the second lookup, so after construction it holds this
        // description, not the first.
        descr = store->getDescriptionPtr(std::string("I_ASSO05125"));
        if (descr)
            blockB = descr->getVariableBlock();
    }
}

formCfgHwDrv::~formCfgHwDrv()
{
    delete ui;
}

void formCfgHwDrv::assoSelChanged(int value)
{
    if (!store)
        return;
    // Read only when the selector changes: a selection of 2 with SHeatMld off still disables both
    // blocks.
    const bool mouldHeating = store->getValueAsBool("SHeatMld");
    if (value != 0 && mouldHeating) {
        if (blockA)
            blockA->setRefresh(20);
        if (blockB)
            blockB->setRefresh(20);
        qDebug() << "ASSO Blocks abilitati!";
        // The boards the operator fits take over zones 6 to 13; a count from the controller
        // or a recipe comes with the machine's own zone modes.
        if (OperatorEntry::isWriting(ui->selAsso->variableIndex()))
            TFormMHAsso::resetMouldZoneModes(*store);
    } else {
        if (blockA)
            blockA->setRefresh(-1);
        if (blockB)
            blockB->setRefresh(-1);
        qDebug() << "ASSO Blocks disabilitati!";
    }
}

void formCfgHwDrv::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
}
