#include "formmoldanimation.h"
#include "ui_formmoldanimation.h"

#include "clamppictures.h"
#include "datastore.h"

#include <QPixmap>
#include <QTimer>

#include <cmath>

formMoldAnimation::formMoldAnimation(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formMoldAnimation)
{
    initClampPictures();
    ui->setupUi(this);
    timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("pictureTimer"));
    connect(timer, &QTimer::timeout, this, &formMoldAnimation::showTime);
    dataStore = ui->opnTime->dataStore();
    pbGraphMold = ui->pbGraphMold;
}

formMoldAnimation::~formMoldAnimation()
{
    delete ui;
}

void formMoldAnimation::showEvent(QShowEvent* event)
{
    timer->start(100);
    QFrame::showEvent(event);
}

void formMoldAnimation::hideEvent(QHideEvent* event)
{
    timer->stop();
    QFrame::hideEvent(event);
}

int formMoldAnimation::pictureFor(int position, int stroke)
{
    const float p = float(position * 0.01);
    const float s = float(stroke * 0.01);
    const double q = p / (s * 0.0333333);
    if (!std::isfinite(q))
        return 0; // no stroke: the picture stays
    // Clamped to the pictures there are: a position at or beyond the full stroke shows the
    // open mould, one before the closed mould the closed mould.
    if (q >= 29.0)
        return 29;
    if (q < 1.0)
        return 1;
    return int(q);
}

void formMoldAnimation::showTime()
{
    if (!dataStore)
        return;
    const int picture = pictureFor(dataStore->getValueAsInt("RActPosCl"), dataStore->getValueAsInt("ClampMachineStroke"));
    if (picture == 0 || picture == shownPicture)
        return;
    shownPicture = picture;
    ui->labelClamp->setPixmap(QPixmap(QStringLiteral(":/%1.png").arg(picture)));
}
