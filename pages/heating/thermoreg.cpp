#include "thermoreg.h"
#include "ui_thermoreg.h"
#include "storewatch.h"

#include "clamppictures.h"
#include "writegate.h"

#include "datastore.h"
#include "displayunitmanager.h"
#include "displayunitnotifier.h"

namespace {

const int kPercentMode = 3;

}

Thermoreg::Thermoreg(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::Thermoreg)
{
    initClampPictures(); // the combo box's arrow
    ui->setupUi(this);

    ui->mivoUnitLabel->setReferenceWidget(ui->mivoEdSetZ0);
    ui->mivoUnitZ0->setReferenceWidget(ui->mivoEdSetZ0);
    ui->mivoUnitZ10->setReferenceWidget(ui->mivoEdSetZ0);
    for (Mivo::Widgets::UnitLabel* unit : {ui->mivoUnitZ1, ui->mivoUnitZ2, ui->mivoUnitZ3, ui->mivoUnitZ4, ui->mivoUnitZ5,
                                           ui->mivoUnitZ6, ui->mivoUnitZ7, ui->mivoUnitZ8, ui->mivoUnitZ9, ui->mivoUnitZ11})
        unit->setReferenceWidget(ui->mivoEdSetZ1);

    unitText = {ui->lbUnit0, ui->lbUnit1, ui->lbUnit2, ui->lbUnit3, ui->lbUnit4, ui->lbUnit5};
    setField = {ui->mivoEdSetZ0, ui->mivoEdSetZ1, ui->mivoEdSetZ2, ui->mivoEdSetZ3, ui->mivoEdSetZ4, ui->mivoEdSetZ5};

    // Held from here on, so that a mode reported before the first show reaches the store.
    dataStore = ui->mivoLabelZ0->dataStore();

    // The temperature unit beside the set values is the one the set fields show.
    for (int zone = 0; zone < 6; ++zone)
        showZoneUnit(zone);
    connect(Mivo::DisplayUnitManager::Instance()->notifier(), &Mivo::DisplayUnitNotifier::defaultsChanged, this,
            [this] {
                for (int zone = 0; zone < 6; ++zone)
                    showZoneUnit(zone);
            });
    // The bars' full scale follows the maximum temperature, also while the page is shown.
    if (const auto store = ui->mivoLabelZ0->dataStore())
        StoreWatch::followIndices(this, *store, {ui->mivoEdMaxTemp->variableIndex()}, [this] { applyBarRange(); },
                                  StoreWatch::Later);
}

Thermoreg::~Thermoreg()
{
    delete ui;
}

void Thermoreg::showZoneUnit(int zone)
{
    if (zoneMode[zone] == kPercentMode) {
        unitText[zone]->setText(tr("%"));
        return;
    }
    const QString unit = setField[zone]->displayUnit();
    unitText[zone]->setText(unit.isEmpty() ? tr("°C") : unit);
}

void Thermoreg::changeLabelTZone(int index, int value)
{
    if (index < 0 || index > 5)
        return;
    zoneMode[index] = value;
    showZoneUnit(index);
}

void Thermoreg::convertSetTZone(int index, int previous, int value)
{
    if (index < 0 || index > 5)
        return;
    const bool toPercent = value == kPercentMode;
    if (toPercent == (previous == kPercentMode))
        return; // no change between percent and a temperature
    const int base = ui->mivoEdSetZ0->variableIndex();
    if (!dataStore || base < 0)
        return;
    const int setIndex = base + index;
    const int set = dataStore->getValueAsInt(setIndex);
    int converted = set;
    if (toPercent && set >= 1000)
        converted = set / 10;
    else if (!toPercent && set <= 250)
        converted = set * 10;
    if (converted == set)
        return;
    // Within the limits of the new mode, which the settings page has just set.
    WriteGate::set(*dataStore, setIndex, WriteGate::withinLimits(*dataStore, setIndex, converted),
                   WriteGate::Origin::Derived);
}

void Thermoreg::showEvent(QShowEvent* event)
{
    applyBarRange();
    QFrame::showEvent(event);
}

void Thermoreg::applyBarRange()
{
    dataStore = ui->mivoLabelZ0->dataStore();
    // The bars count stored values (tenths of a degree Celsius, whatever the display unit),
    // so their maximum is the stored maximum temperature. One of 0 or less would turn the
    // bars into busy indicators: the last valid maximum stays.
    const int maxIndex = ui->mivoEdMaxTemp->variableIndex();
    const int maxTemp = dataStore && maxIndex >= 0 ? dataStore->getValueAsInt(maxIndex) : 0;
    if (maxTemp > 0)
        maxBar = maxTemp;
    if (maxBar > 0) {
        QProgressBar* const bars[12] = {ui->mivoProgressBarR0, ui->mivoProgressBarR1, ui->mivoProgressBarR2,
                                        ui->mivoProgressBarR3, ui->mivoProgressBarR4, ui->mivoProgressBarR5,
                                        ui->mivoProgressBarS0, ui->mivoProgressBarS1, ui->mivoProgressBarS2,
                                        ui->mivoProgressBarS3, ui->mivoProgressBarS4, ui->mivoProgressBarS5};
        for (QProgressBar* bar : bars) {
            bar->setMaximum(maxBar);
            // A bar keeps the value it was clamped to under its old range: show the stored one.
            const int index = static_cast<Mivo::Widgets::ProgressBar*>(bar)->variableIndex();
            if (dataStore && index >= 0)
                bar->setValue(qBound(bar->minimum(), dataStore->getValueAsInt(index), bar->maximum()));
        }
    }
}
