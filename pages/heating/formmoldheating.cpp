#include "formmoldheating.h"
#include "ui_formmoldheating.h"
#include "storewatch.h"

#include "datastore.h"


formMoldHeating::formMoldHeating(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formMoldHeating)
{
    ui->setupUi(this);

    // Each unit label shows the unit of the field beneath its bar.
    ui->mivoUnitZ0->setReferenceWidget(ui->mivoEdSetZ0);
    ui->mivoUnitZ1->setReferenceWidget(ui->mivoLabelZ0);
    ui->mivoUnitZ2->setReferenceWidget(ui->mivoEdSetZ1);
    ui->mivoUnitZ3->setReferenceWidget(ui->mivoLabelZ1);
    ui->mivoUnitZ4->setReferenceWidget(ui->mivoEdSetZ2);
    ui->mivoUnitZ5->setReferenceWidget(ui->mivoLabelZ2);
    ui->mivoUnitZ6->setReferenceWidget(ui->mivoEdSetZ3);
    ui->mivoUnitZ7->setReferenceWidget(ui->mivoLabelZ3);
    ui->mivoUnitZ8->setReferenceWidget(ui->mivoEdSetZ4);
    ui->mivoUnitZ9->setReferenceWidget(ui->mivoLabelZ4);
    ui->mivoUnitZ10->setReferenceWidget(ui->mivoEdSetZ5);
    ui->mivoUnitZ11->setReferenceWidget(ui->mivoLabelZ5);
    ui->mivoUnitZ12->setReferenceWidget(ui->mivoEdSetZ6);
    ui->mivoUnitZ13->setReferenceWidget(ui->mivoLabelZ6);
    ui->mivoUnitZ14->setReferenceWidget(ui->mivoEdSetZ7);
    ui->mivoUnitZ15->setReferenceWidget(ui->mivoLabelZ7);
    // The bars' full scale follows the maximum temperature, also while the page is shown.
    if (const auto store = ui->mivoLabelZ0->dataStore())
        StoreWatch::followIndices(this, *store, {ui->mivoEdMaxTemp->variableIndex()}, [this] { applyBarRange(); },
                                  StoreWatch::Later);
}

formMoldHeating::~formMoldHeating()
{
    delete ui;
}

void formMoldHeating::showEvent(QShowEvent* event)
{
    applyBarRange();
    QFrame::showEvent(event);
}

void formMoldHeating::applyBarRange()
{
    dataStore = ui->mivoLabelZ0->dataStore();

    // The bars count stored values (tenths of a degree Celsius, whatever the display unit),
    // so their full scale is the stored maximum temperature. One of 0 or less would turn the
    // bars into busy indicators: the last valid full scale stays.
    const int maxIndex = ui->mivoEdMaxTemp->variableIndex();
    const int maxTemp = dataStore && maxIndex >= 0 ? dataStore->getValueAsInt(maxIndex) : 0;
    if (maxTemp > 0)
        barMaximum = maxTemp;

    if (barMaximum > 0) {
        QProgressBar* const bars[16] = {
            ui->mivoProgressBarR0, ui->mivoProgressBarR1, ui->mivoProgressBarR2, ui->mivoProgressBarR3,
            ui->mivoProgressBarR4, ui->mivoProgressBarR5, ui->mivoProgressBarR6, ui->mivoProgressBarR7,
            ui->mivoProgressBarS0, ui->mivoProgressBarS1, ui->mivoProgressBarS2, ui->mivoProgressBarS3,
            ui->mivoProgressBarS4, ui->mivoProgressBarS5, ui->mivoProgressBarS6, ui->mivoProgressBarS7};
        for (QProgressBar* bar : bars)
            bar->setMaximum(barMaximum);
        // A bar shows its value clamped to the range it had then: redisplay it in the new range.
        if (dataStore) {
            for (QProgressBar* bar : bars)
                dataStore->setDirty(static_cast<Mivo::Widgets::ProgressBar*>(bar)->variableIndex(), true);
        }
    }

}
