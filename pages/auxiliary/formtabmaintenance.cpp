/*
 * Enables and disables the maintenance page's widgets according to two check boxes, the capture
 * mode and two hardware flags in the store. Signals drive the slots while the page is in use, and
 * showEvent() runs the same rules again so that the page opens in a consistent state. The
 * constructor also collects the store indices of the capture variables.
 */
#include "formtabmaintenance.h"
#include "ui_formtabmaintenance.h"
#include "storewatch.h"

#include "clamppictures.h"

#include "datastore.h"

formTabMaintenance::formTabMaintenance(QWidget* parent)
    : QTabWidget(parent)
    , ui(new Ui::formTabMaintenance)
{
    initClampPictures(); // the combo boxes' arrow
    ui->setupUi(this);
    dataStore = ui->mivoCBScrCaptMode->dataStore();

    // toggled() fires only when the state changes, so the starting state is applied by showEvent()
    // and not by these connections.
    connect(ui->mivoChkPrtScr, &QAbstractButton::toggled, this, &formTabMaintenance::captureEnable);
    connect(ui->mivoChkMaintenance, &QAbstractButton::toggled, this, &formTabMaintenance::maintenanceEnable);
    connect(ui->mivoCBScrCaptMode, &Mivo::Widgets::ComboBox::integerVariableValueChanged, this,
            &formTabMaintenance::selectPageChange);

    // The indices come from the bound widgets, so they can be read only after setupUi(); until
    // then they hold -1.
    scrCaptEnableIndex = ui->mivoChkPrtScr->variableIndex();
    scrCaptModeIndex = ui->mivoCBScrCaptMode->variableIndex();
    scrCaptSchedIndex = ui->mivoEdScrCaptSched->variableIndex();
    scrCaptKindIndex = ui->mivoCBScrCaptKind->variableIndex();
    scrCaptPage1Index = ui->mivoCBEnScrCaptPag1->variableIndex();
    scrCaptPage2Index = ui->mivoCBEnScrCaptPag2->variableIndex();
    scrCaptPage3Index = ui->mivoCBEnScrCaptPag3->variableIndex();
    // The lubrication tabs follow the controller's hardware configuration.
    if (dataStore)
        StoreWatch::follow(this, *dataStore, {"HwCfgGrLbrInj", "HwCfgOilLbr"}, [this] { applyLubricationTabs(); },
                           StoreWatch::Later);
}

formTabMaintenance::~formTabMaintenance()
{
    delete ui;
}

void formTabMaintenance::checkPswLevel(int value)
{
    Q_UNUSED(value);
}

// The mode, kind and schedule fields follow the check box alone. The three page selectors also
// need mode index 1: with capture on and mode 0 they stay disabled while the other three are
// enabled.
void formTabMaintenance::captureEnable(bool state)
{
    ui->mivoCBScrCaptMode->setEnabled(state);
    ui->mivoCBScrCaptKind->setEnabled(state);
    ui->mivoCBEnScrCaptPag1->setEnabled(state && ui->mivoCBScrCaptMode->currentIndex() == 1);
    ui->mivoCBEnScrCaptPag2->setEnabled(state && ui->mivoCBScrCaptMode->currentIndex() == 1);
    ui->mivoCBEnScrCaptPag3->setEnabled(state && ui->mivoCBScrCaptMode->currentIndex() == 1);
    ui->mivoEdScrCaptSched->setEnabled(state);
}

void formTabMaintenance::maintenanceEnable(bool state)
{
    // The casts give the braced list a single element type, which the loop needs.
    for (QWidget* w : {static_cast<QWidget*>(ui->mivoChkDy), static_cast<QWidget*>(ui->mivoChkWk),
                       static_cast<QWidget*>(ui->mivoChkMn), static_cast<QWidget*>(ui->mivoChkHY),
                       static_cast<QWidget*>(ui->mivoChkYr)})
        w->setEnabled(state);
}

// num is the value the mode combo box reports; 1 opens the three page selectors, and another value
// closes them all.
void formTabMaintenance::selectPageChange(int num)
{
    ui->mivoCBEnScrCaptPag1->setEnabled(num == 1);
    ui->mivoCBEnScrCaptPag2->setEnabled(num == 1);
    ui->mivoCBEnScrCaptPag3->setEnabled(num == 1);
}

void formTabMaintenance::showEvent(QShowEvent* event)
{
    // The capture rule reads the mode once here (it is the same index for all three).
    captureEnable(ui->mivoChkPrtScr->isChecked());
    maintenanceEnable(ui->mivoChkMaintenance->isChecked());
    applyLubricationTabs();
    QTabWidget::showEvent(event);
}

// Disables the contents of a page without removing its tab, so the tab indices do not shift.
// Without a store both pages keep the state they have.
void formTabMaintenance::applyLubricationTabs()
{
    if (dataStore) {
        ui->LUBRICATIONINJTab->setEnabled(dataStore->getValueAsBool(std::string("HwCfgGrLbrInj")));
        ui->OilTab->setEnabled(dataStore->getValueAsBool(std::string("HwCfgOilLbr")));
    }
}
