#include "formthermoset.h"
#include "ui_formthermoset.h"

#include "clamppictures.h"

#include "datastore.h"

formThermoSet::formThermoSet(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formThermoSet)
{
    initClampPictures(); // the combo boxes' arrow
    ui->setupUi(this);
    dataStore = ui->mivoComboBox_8->dataStore();

    modeBox[0] = ui->mivoComboBox_8;
    modeBox[1] = ui->mivoComboBox_7;
    modeBox[2] = ui->mivoComboBox_11;
    modeBox[3] = ui->mivoComboBox_10;
    modeBox[4] = ui->mivoComboBox_12;
    modeBox[5] = ui->mivoComboBox_9;
    for (Mivo::Widgets::ComboBox* box : modeBox)
        connect(box, &Mivo::Widgets::ComboBox::integerVariableValueChanged, this, &formThermoSet::changeMaxSetTZone);
}

formThermoSet::~formThermoSet()
{
    delete ui;
}

void formThermoSet::changeMaxSetTZone(int value)
{
    auto* box = qobject_cast<Mivo::Widgets::ComboBox*>(sender());
    if (!box)
        return;
    const int zone = box->variableIndex() - modeBox[0]->variableIndex();

    // The mode variable's limits follow the mode: a percentage up to 100.0, or a
    // temperature bounded by the maximum temperature.
    if (dataStore && box->variableIndex() >= 0) {
        Mivo::VariableDescr& descr = dataStore->getDescription(box->variableIndex());
        if (value == 3) {
            descr.maxValue.set(1000);
            descr.maxRefName.clear();
        } else {
            descr.maxValue.set(4000);
            descr.maxRefName = "RMAXTEM";
        }
    }
    emit tZoneChanged(zone, value);
}

void formThermoSet::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
}
