#include "formtabramps.h"
#include "ui_formtabramps.h"

#include "clamppictures.h"

formTabRamps::formTabRamps(QWidget* parent)
    : QTabWidget(parent)
    , ui(new Ui::formTabRamps)
{
    initClampPictures(); // the combo boxes' down arrow
    ui->setupUi(this);
    // Four unit labels the ejector profile panel carries over from the mould panel, with the
    // mould's units: cut by the panel's edge, covered by a choice box or beside the ejector's
    // forces, they label nothing of it.
    for (QLabel* copy : {static_cast<QLabel*>(ui->mivoUnitLabel_29), static_cast<QLabel*>(ui->mivoUnitLabel_35),
                         static_cast<QLabel*>(ui->mivoUnitLabel_36), static_cast<QLabel*>(ui->mivoUnitLabel_37)})
        copy->hide();
}

formTabRamps::~formTabRamps()
{
    delete ui;
}

void formTabRamps::showEvent(QShowEvent* event)
{
    // With 1 or 2 closing speed points the leftmost closing columns are not used: hide them
    // and let "Iniziale" head the first column still in use.
    switch (ui->SpdClPNum->currentIndex()) {
    case 0:
        ui->labelMoldClose2->setText(tr("Iniziale"));
        ui->labelMoldClose3->setText(QStringLiteral("1"));
        ui->labelMoldClose0->setVisible(false);
        ui->labelMoldClose1->setVisible(false);
        ui->labelMoldClose2->setVisible(true);
        ui->labelMoldClose3->setVisible(true);
        ui->Ramp4->setVisible(false);
        ui->Ramp3->setVisible(false);
        ui->Ramp2->setVisible(true);
        break;
    case 1:
        ui->labelMoldClose1->setText(tr("Iniziale"));
        ui->labelMoldClose2->setText(QStringLiteral("1"));
        ui->labelMoldClose3->setText(QStringLiteral("2"));
        ui->labelMoldClose0->setVisible(false);
        ui->labelMoldClose1->setVisible(true);
        ui->labelMoldClose2->setVisible(true);
        ui->labelMoldClose3->setVisible(true);
        ui->Ramp4->setVisible(false);
        ui->Ramp3->setVisible(true);
        ui->Ramp2->setVisible(true);
        break;
    default:
        ui->labelMoldClose0->setText(tr("Iniziale"));
        ui->labelMoldClose1->setText(QStringLiteral("1"));
        ui->labelMoldClose2->setText(QStringLiteral("2"));
        ui->labelMoldClose3->setText(QStringLiteral("3"));
        ui->labelMoldClose0->setVisible(true);
        ui->labelMoldClose1->setVisible(true);
        ui->labelMoldClose2->setVisible(true);
        ui->labelMoldClose3->setVisible(true);
        ui->Ramp4->setVisible(true);
        ui->Ramp3->setVisible(true);
        ui->Ramp2->setVisible(true);
        break;
    }
    QTabWidget::showEvent(event);
}
