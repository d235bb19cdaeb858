#include "formthermoset.h"
#include "ui_formthermoset.h"
#include "storewatch.h"

#include "clamppictures.h"

#include "datastore.h"

namespace {

const int kPercentMode = 3;

}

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
    for (int zone = 0; zone < 6; ++zone) {
        const int index = modeBox[zone]->variableIndex();
        zoneMode[zone] = dataStore && index >= 0 ? dataStore->getValueAsInt(index) : -1;
        previousMode[zone] = zoneMode[zone];
        // The set value's limits follow the zone's mode as the controller holds it (from its
        // first report on, also when it is the database's).
        if (dataStore && index >= 0)
            StoreWatch::followIndices(this, *dataStore, {index},
                                      [this, zone, index] { setZoneLimits(zone, dataStore->getValueAsInt(index)); });
    }
    for (Mivo::Widgets::ComboBox* box : modeBox) {
        connect(box, &Mivo::Widgets::ComboBox::integerVariableValueChanged, this, &formThermoSet::changeMaxSetTZone);
        connect(box, &Mivo::Widgets::ComboBox::ui2LoggerMsg, this, &formThermoSet::modeChosen);
    }
}

formThermoSet::~formThermoSet()
{
    delete ui;
}

int formThermoSet::zoneOf(QObject* sender) const
{
    auto* box = qobject_cast<Mivo::Widgets::ComboBox*>(sender);
    if (!box)
        return -1;
    const int zone = box->variableIndex() - modeBox[0]->variableIndex();
    return zone >= 0 && zone < 6 && modeBox[zone] == box ? zone : -1;
}

void formThermoSet::changeMaxSetTZone(int value)
{
    auto* box = qobject_cast<Mivo::Widgets::ComboBox*>(sender());
    if (!box)
        return;
    const int zone = box->variableIndex() - modeBox[0]->variableIndex();
    if (zone >= 0 && zone < 6) {
        previousMode[zone] = zoneMode[zone];
        zoneMode[zone] = value;
        setZoneLimits(zone, value);
    }
    emit tZoneChanged(zone, value);
}

void formThermoSet::modeChosen()
{
    // The box reports its new value while it writes it (changeMaxSetTZone), and the
    // operator's write right after.
    const int zone = zoneOf(sender());
    if (zone < 0)
        return;
    emit tZoneModeChosen(zone, previousMode[zone], zoneMode[zone]);
}

void formThermoSet::setZoneLimits(int zone, int mode)
{
    if (!dataStore)
        return;
    const int setIndex = dataStore->indexOf("RTSETZ0");
    if (setIndex < 0)
        return;
    // The set value is an output level in percent mode, else a temperature.
    Mivo::VariableDescr& descr = dataStore->getDescription(setIndex + zone);
    descr.hasMax = true;
    if (mode == kPercentMode) {
        descr.maxValue.set(1000);
        descr.maxRefName.clear();
    } else {
        descr.maxValue.set(4000);
        descr.maxRefName = "RMAXTEM";
        descr.maxRef = dataStore->indexOf("RMAXTEM");
    }
}

void formThermoSet::showEvent(QShowEvent* event)
{
    QFrame::showEvent(event);
}
