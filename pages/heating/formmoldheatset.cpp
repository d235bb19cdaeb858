#include "formmoldheatset.h"
#include "ui_formmoldheatset.h"

#include "clamppictures.h"

formMoldHeatSet::formMoldHeatSet(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formMoldHeatSet)
{
    initClampPictures(); // the background and the combo boxes' arrow
    ui->setupUi(this);
}

formMoldHeatSet::~formMoldHeatSet()
{
    delete ui;
}
