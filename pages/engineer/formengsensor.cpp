/*
 * Builds the sensor form, then gives its four strain-gauge rows their captions and variables in
 * code.
 */
#include "formengsensor.h"
#include "ui_formengsensor.h"

formEngSensor::formEngSensor(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formEngSensor)
{
    ui->setupUi(this);

    ui->label0->setText(tr("Strain Gauge 1"));
    ui->label1->setText(tr("Strain Gauge 2"));
    ui->label2->setText(tr("Strain Gauge 3"));
    ui->label3->setText(tr("Strain Gauge 4"));

    // Widget numbers start at 0 and gauge numbers at 1, so real0 and realC0 both belong to gauge
    // 1: UPVStG1 uncalibrated, PVStG1 calibrated.
    ui->real0->setVariableName(QStringLiteral("UPVStG1"));
    ui->real1->setVariableName(QStringLiteral("UPVStG2"));
    ui->real2->setVariableName(QStringLiteral("UPVStG3"));
    ui->real3->setVariableName(QStringLiteral("UPVStG4"));
    ui->realC0->setVariableName(QStringLiteral("PVStG1"));
    ui->realC1->setVariableName(QStringLiteral("PVStG2"));
    ui->realC2->setVariableName(QStringLiteral("PVStG3"));
    ui->realC3->setVariableName(QStringLiteral("PVStG4"));
}

formEngSensor::~formEngSensor()
{
    delete ui;
}
