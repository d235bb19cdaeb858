#include "thermoreg.h"
#include "ui_thermoreg.h"

#include "clamppictures.h"

#include "datastore.h"

#include <QLocale>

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

    unitText[0] = ui->lbUnit0;
    unitText[1] = ui->lbUnit1;
    unitText[2] = ui->lbUnit2;
    unitText[3] = ui->lbUnit3;
    unitText[4] = ui->lbUnit4;
    unitText[5] = ui->lbUnit5;

    // Held from here on, so that a mode reported before the first show reaches the store.
    dataStore = ui->mivoLabelZ0->dataStore();
}

Thermoreg::~Thermoreg()
{
    delete ui;
}

void Thermoreg::changeLabelTZone(int index, int value)
{
    if (index < 0 || index > 5)
        return;
    const int base = ui->mivoEdSetZ0->variableIndex();
    const bool canWrite = dataStore && base >= 0;
    const int setIndex = base + index;
    if (value == 3) {
        unitText[index]->setText(tr("%"));
        if (!canWrite)
            return;
        const int set = dataStore->getValueAsInt(setIndex);
        if (set >= 1000)
            dataStore->setValue(setIndex, set / 10);
    } else {
        unitText[index]->setText(tr("°C"));
        if (!canWrite)
            return;
        const int set = dataStore->getValueAsInt(setIndex);
        if (set <= 250)
            dataStore->setValue(setIndex, set * 10);
    }
}

void Thermoreg::showEvent(QShowEvent* event)
{
    dataStore = ui->mivoLabelZ0->dataStore();
    bool ok = false;
    const double maxTemp = QLocale::c().toDouble(ui->mivoEdMaxTemp->text().trimmed(), &ok);
    maxBar = ok ? static_cast<int>(maxTemp * 10) : 0;
    for (QProgressBar* bar : {static_cast<QProgressBar*>(ui->mivoProgressBarR0), static_cast<QProgressBar*>(ui->mivoProgressBarR1),
                              static_cast<QProgressBar*>(ui->mivoProgressBarR2), static_cast<QProgressBar*>(ui->mivoProgressBarR3),
                              static_cast<QProgressBar*>(ui->mivoProgressBarR4), static_cast<QProgressBar*>(ui->mivoProgressBarR5),
                              static_cast<QProgressBar*>(ui->mivoProgressBarS0), static_cast<QProgressBar*>(ui->mivoProgressBarS1),
                              static_cast<QProgressBar*>(ui->mivoProgressBarS2), static_cast<QProgressBar*>(ui->mivoProgressBarS3),
                              static_cast<QProgressBar*>(ui->mivoProgressBarS4), static_cast<QProgressBar*>(ui->mivoProgressBarS5)})
    {
        bar->setMaximum(maxBar);
        // A bar keeps the value it was clamped to under its old range: show the stored one.
        const int index = static_cast<Mivo::Widgets::ProgressBar*>(bar)->variableIndex();
        if (dataStore && index >= 0)
            bar->setValue(qBound(bar->minimum(), dataStore->getValueAsInt(index), bar->maximum()));
    }
    QFrame::showEvent(event);
}
