/*
 * Builds the dosing page and shows the screw movie on its label without starting it.
 */
#include "formdosinganimation.h"
#include "ui_formdosinganimation.h"

#include "injectionpictures.h"

#include <QMovie>

formDosingAnimation::formDosingAnimation(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formDosingAnimation)
{
    initInjectionPictures();
    ui->setupUi(this);
    pbGraphDos = ui->pbGraphDos;
    screwMovie = new QMovie(QStringLiteral(":/SCREW M.gif"));
    ui->labelScrew->setMovie(screwMovie);
    ui->labelScrew->raise();
}

formDosingAnimation::~formDosingAnimation()
{
    delete ui;
    // QLabel does not own its movie and this one has no parent.
    delete screwMovie;
}
