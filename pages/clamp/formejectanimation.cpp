/*
 * Polls the ejector step every 100 ms while the page is shown and changes the picture when the
 * step does. The constructor looks up the step's store index once; showEvent() draws immediately
 * and starts the timer, and hideEvent() stops it.
 */
#include "formejectanimation.h"
#include "ui_formejectanimation.h"

#include "clamppictures.h"
#include "datastore.h"

#include <QDebug>
#include <QPixmap>
#include <QTimer>

formEjectAnimation::formEjectAnimation(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formEjectAnimation)
{
    initClampPictures();
    ui->setupUi(this);
    // The picture follows the step while the page is shown.
    timer = new QTimer(this);
    timer->setObjectName(QStringLiteral("pictureTimer"));
    timer->setInterval(100);
    connect(timer, &QTimer::timeout, this, &formEjectAnimation::showTime);
    dataStore = ui->opnTime->dataStore();
    if (dataStore) {
        if (const auto descr = dataStore->getDescriptionPtr("RHMIPosEje"))
            stepIndex = descr->index;
        else
            qWarning() << "formEjectAnimation: RHMIPosEje is not in the data store";
    }
}

formEjectAnimation::~formEjectAnimation()
{
    delete ui;
}

void formEjectAnimation::showEvent(QShowEvent* event)
{
    showTime(); // shown with the step the store holds now
    timer->start(100);
    QFrame::showEvent(event);
}

void formEjectAnimation::hideEvent(QHideEvent* event)
{
    timer->stop();
    QFrame::hideEvent(event);
}

void formEjectAnimation::showTime()
{
    // If the variable was not found, stepIndex is still -1 and the picture never changes.
    if (!dataStore || stepIndex < 0)
        return;
    const int step = dataStore->getValueAsInt(stepIndex);
    // Step 3 loads ":/Ej03.png". A step outside 1 to 7 keeps the picture on screen.
    if (step != lastStep && step >= 1 && step <= 7)
        ui->labelEjector->setPixmap(QPixmap(QStringLiteral(":/Ej0%1.png").arg(step)));
    lastStep = step;
}
