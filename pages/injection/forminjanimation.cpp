#include "forminjanimation.h"
#include "ui_forminjanimation.h"
#include "storewatch.h"

#include "injectionpictures.h"
#include "processvalues.h"

#include "datastore.h"

#include <QMovie>
#include <QTimer>

#include <cmath>
#include <limits>

namespace {

constexpr int kStatusInjecting = 0x200000;
constexpr int kStatusSuckingBack = 0x400000;
constexpr int kStatusDosing = 0x800000;
constexpr int kScrewHome = 200; // picture x for position 0
// The card is 678 pixels wide: offsets beyond this only push the picture off the card.
constexpr float kMaxOffset = 2000.0f;

float hundredths(int raw)
{
    return static_cast<float>(raw / 100.0);
}

float scaleFor(float injectionLimit, float suckBackLimit)
{
    const float d = suckBackLimit - injectionLimit;
    return d != 0.0f ? d / 100.0f : 0.0f;
}

int offsetFor(float position, float scale)
{
    if (position == 0.0f || scale == 0.0f)
        return 0;
    const float q = position / scale;
    // Limits a few hundredths apart with a large position would overflow an int: keep the
    // picture just off the card instead.
    if (!std::isfinite(q))
        return q < 0 ? static_cast<int>(-kMaxOffset) : static_cast<int>(kMaxOffset);
    if (q > kMaxOffset)
        return static_cast<int>(kMaxOffset);
    if (q < -kMaxOffset)
        return static_cast<int>(-kMaxOffset);
    return static_cast<int>(q); // toward zero
}

} // namespace

formInjAnimation::formInjAnimation(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formInjAnimation)
{
    initInjectionPictures();
    ui->setupUi(this);
    pbGraphInj = ui->pbGraphInj;
    pbGraphFullInj = ui->pbGraphFullInj;

    screwMovie = new QMovie(QStringLiteral(":/SCREW M.gif"));
    ui->labelScrew->setMovie(screwMovie);
    ui->labelScrew->raise();
    ui->labelScrew->setStyleSheet(QString());

    // The screw follows the machine while the page is shown.
    refreshTimer = new QTimer(this);
    refreshTimer->setObjectName(QStringLiteral("refreshTimer"));
    refreshTimer->setInterval(100);
    connect(refreshTimer, &QTimer::timeout, this, &formInjAnimation::showTime);
    // The movie may be started while the page is hidden (the main window follows the
    // dosing command): it then waits paused until the page is shown.
    connect(screwMovie, &QMovie::stateChanged, this, [this](QMovie::MovieState state) {
        if (state == QMovie::Running && !isVisible())
            QMetaObject::invokeMethod(this, &formInjAnimation::pauseHiddenMovie, Qt::QueuedConnection);
    });

    store = ui->injPos->dataStore();
    injPos_2 = ui->injPos_2;

    readLimits();
    injPosition = store ? hundredths(store->getValueAsInt("RActPosInj")) : 0.0f;
    lastPosition = 0.0f;
    strokeScale = scaleFor(injLimit, sbkLimit);
    screwOffset = offsetFor(injPosition, strokeScale);
    const QRect g = ui->labelScrew->geometry();
    ui->labelScrew->setGeometry(screwOffset + kScrewHome, g.y() - 16, g.width(), g.height());
    ui->labelScrew->movie()->start();
    // The stroke the screw moves over follows the controller's limits, also while shown.
    if (store)
        StoreWatch::follow(this, *store, {"PosInjLim", "PosSbkLim"}, [this] { placeScrew(); }, StoreWatch::Later);
}

formInjAnimation::~formInjAnimation()
{
    delete ui;
    delete screwMovie;
}

int formInjAnimation::screwX(int position, int injectionLimit, int suckBackLimit)
{
    return kScrewHome
           + offsetFor(hundredths(position), scaleFor(hundredths(injectionLimit), hundredths(suckBackLimit)));
}

void formInjAnimation::readLimits()
{
    if (!store)
        return;
    injLimit = hundredths(store->getValueAsInt("PosInjLim"));
    sbkLimit = hundredths(store->getValueAsInt("PosSbkLim"));
}

void formInjAnimation::placeScrew()
{
    lastPosition = injPosition;
    readLimits();
    strokeScale = scaleFor(injLimit, sbkLimit);
    screwOffset = offsetFor(injPosition, strokeScale);
    ui->labelScrew->move(screwOffset + kScrewHome, ui->labelScrew->y());
}

void formInjAnimation::showTime()
{
    if (store)
        injPosition = hundredths(store->getValueAsInt("RActPosInj"));
    const int status = PanelState::statusFlags;
    if ((status & kStatusInjecting) || (status & kStatusSuckingBack) || injPosition != lastPosition)
        placeScrew();
    if (status & kStatusDosing)
        ui->labelScrew->movie()->start();
    else
        ui->labelScrew->movie()->stop();
}

void formInjAnimation::pauseHiddenMovie()
{
    if (!isVisible() && screwMovie->state() == QMovie::Running)
        screwMovie->setPaused(true);
}

void formInjAnimation::showEvent(QShowEvent* event)
{
    if (screwMovie->state() == QMovie::Paused)
        screwMovie->setPaused(false);
    showTime(); // shown as the machine stands now
    refreshTimer->start(100);
    QFrame::showEvent(event);
}

void formInjAnimation::hideEvent(QHideEvent* event)
{
    refreshTimer->stop();
    if (screwMovie->state() == QMovie::Running)
        screwMovie->setPaused(true);
    QFrame::hideEvent(event);
}
