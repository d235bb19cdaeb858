/*
 * Plays a looping list of videos, or shows a still picture or a series of pictures, as
 * PanelState::screenSaverMode says each time the form is shown. Showing the form fills the media
 * list and starts the player or the slide timer where the mode needs it; hiding it stops both and
 * drops the background picture. The player's signals drive the slider, the play icon and the error
 * text. A signed-in user can also open a file of the videos folder, whose path is tested before
 * the player gets it.
 */
#include "formscreensaver.h"
#include "readonlyfiledialog.h"
#include "ui_formscreensaver.h"

#include "panelstate.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMediaPlaylist>
#include <QMouseEvent>
#include <QStyle>
#include <QTimer>
#include <QUrl>
#include <QVideoWidget>
#include <algorithm>

namespace {

// Sorting by name without regard to case fixes the playing order. A folder that does not exist
// gives an empty list.
QStringList filesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name | QDir::IgnoreCase);
}

// True when `path` lies inside `folder` (both resolved, symbolic links followed).
bool insideFolder(const QString& path, const QString& folder)
{
    const QString dir = QFileInfo(folder).canonicalFilePath();
    const QString file = QFileInfo(path).canonicalFilePath();
    // The added slash keeps out neighbours with the same beginning: for the folder /p/videos, the
    // file /p/videos2/a.mp4 does not match. A path that does not exist resolves to an empty string
    // and is refused.
    return !dir.isEmpty() && !file.isEmpty() && QFileInfo(file).isFile()
        && file.startsWith(dir + QLatin1Char('/'));
}

}

formScreenSaver::formScreenSaver(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formScreenSaver)
{
    ui->setupUi(this);
    // The form's picture is decoded only while the saver shows (a full screen of pixels).
    m_formStyleSheet = styleSheet();
    // Cleared only after the copy above, which showEvent() needs to bring the picture back.
    setStyleSheet(QString());

    m_videoWidget = new QVideoWidget(this);
    m_videoWidget->setObjectName(QStringLiteral("videoWidget"));
    ui->layout->addWidget(m_videoWidget);
    m_player = new QMediaPlayer(this);
    m_playlist = new QMediaPlaylist(this);
    m_slideTimer = new QTimer(this);
    // Applies until the first showTime(), which sets the interval from slideTime.
    m_slideTimer->setInterval(2000);

    connect(ui->openButton, &QAbstractButton::clicked, this, &formScreenSaver::openFile);
    connect(ui->playButton, &QAbstractButton::clicked, this, &formScreenSaver::play);
    connect(ui->backButton, &QAbstractButton::clicked, this, &QWidget::hide);
    connect(ui->positionSlider, &QAbstractSlider::sliderMoved, this, &formScreenSaver::setPosition);
    connect(m_slideTimer, &QTimer::timeout, this, &formScreenSaver::showTime);
    connect(m_player, &QMediaPlayer::stateChanged, this, &formScreenSaver::mediaStateChanged);
    connect(m_player, &QMediaPlayer::positionChanged, this, &formScreenSaver::positionChanged);
    connect(m_player, &QMediaPlayer::durationChanged, this, &formScreenSaver::durationChanged);
    connect(m_player, static_cast<void (QMediaPlayer::*)(QMediaPlayer::Error)>(&QMediaPlayer::error),
            this, &formScreenSaver::handleError);

    ui->playButton->setEnabled(false);
    ui->playButton->setIcon(style()->standardIcon(QStyle::SP_MediaPlay));
    m_player->setVideoOutput(m_videoWidget);
    setMouseTracking(true);
}

formScreenSaver::~formScreenSaver()
{
    // Stopping a playing player emits stateChanged, and mediaStateChanged() uses ui, so this has
    // to come before ui is deleted.
    m_player->stop();
    delete ui;
}

QString formScreenSaver::videoFolder()
{
    // Relative, so the folder depends on the working directory of the process.
    return QStringLiteral("./videos");
}

QString formScreenSaver::imageFolder()
{
    return QStringLiteral("./image/");
}

void formScreenSaver::showEvent(QShowEvent* event)
{
    if (styleSheet().isEmpty())
        setStyleSheet(m_formStyleSheet);
    switch (PanelState::screenSaverMode) {
    case 1: {
        m_playlist->clear();
        m_mediaList.clear();
        m_mediaList = filesOf(videoFolder());
        for (const QString& name : qAsConst(m_mediaList))
            m_playlist->addMedia(QUrl::fromLocalFile(
                QFileInfo(videoFolder() + QLatin1Char('/') + name).absoluteFilePath()));
        // Index 1 is the second file by name: with a, b and c the loop plays b, c, a.
        m_playlist->setCurrentIndex(1);
        m_playlist->setPlaybackMode(QMediaPlaylist::Loop);
        m_player->setPlaylist(m_playlist);
        // Handing the list to the player may move it back to its first entry.
        m_playlist->setCurrentIndex(1);
        m_playlist->setPlaybackMode(QMediaPlaylist::Loop);
        m_player->play();
        m_slideTimer->stop();
        break;
    }
    case 2:
        setStyleSheet(m_formStyleSheet);
        m_slideTimer->stop();
        break;
    case 3: {
        m_mediaList.clear();
        // The folder supplies just the names; showTime() loads the pictures from the resources as
        // :/name, so a picture must exist there under the same name. The match on loginPage is
        // case-sensitive.
        const QStringList files = filesOf(imageFolder());
        for (const QString& name : files) {
            if (name.contains(QLatin1String("loginPage")))
                m_mediaList << name;
        }
        m_slideTimer->start();
        // showTime() advances before it shows: the form's own picture stays for the first
        // interval, then three pictures follow in the order 1, 2, 0.
        m_slideIndex = 0;
        break;
    }
    default:
        break;
    }
    updateOpenButton();
    QFrame::showEvent(event);
}

void formScreenSaver::hideEvent(QHideEvent* event)
{
    // Nothing keeps playing or ticking behind the pages.
    m_player->stop();
    m_slideTimer->stop();
    setStyleSheet(QString());
    QFrame::hideEvent(event);
}

void formScreenSaver::mousePressEvent(QMouseEvent* event)
{
    // Hidden first, so that receivers of pageHided find the player and the timer already stopped.
    // The back button only hides the form and does not send the signal.
    hide();
    emit pageHided();
    QFrame::mousePressEvent(event);
}

void formScreenSaver::showTime()
{
    // Started again at each tick, so that a changed slideTime takes effect. Values below 1000 ms
    // are raised to 1000; an interval of 0 would fire without pause.
    m_slideTimer->start(std::max(PanelState::slideTime, 1000));
    ++m_slideIndex;
    if (m_slideIndex >= m_mediaList.size())
        m_slideIndex = 0;
    if (!m_mediaList.isEmpty()) {
        // The selector names the form, so child frames do not get the background too.
        setStyleSheet(QStringLiteral("QFrame#formScreenSaver{background-image: url(:/")
                      + m_mediaList.at(m_slideIndex) + QStringLiteral(");}"));
        // Keeps updateOpenButton() from enabling the button at a later show.
        m_openLockedBySlides = true;
        ui->openButton->setEnabled(false);
    }
}

void formScreenSaver::updateOpenButton()
{
    ui->openButton->setEnabled(PanelState::userSignedIn() && !m_openLockedBySlides);
}

void formScreenSaver::openFile()
{
    ui->errorLabel->clear();
    // The dialog shows files of the panel, so only a signed-in user may open it, and only
    // on the videos folder.
    if (!PanelState::userSignedIn()) {
        ui->errorLabel->setText(tr("Sign in to open a video."));
        return;
    }
    if (!QFileInfo(videoFolder()).isDir()) {
        ui->errorLabel->setText(tr("No videos folder."));
        return;
    }
    // Resolved once the folder is known to exist: for a missing folder the result would be empty.
    const QString folder = QFileInfo(videoFolder()).canonicalFilePath();
    auto* dialog = new ReadOnlyFileDialog(this, tr("Open Movie"), folder);
    dialog->setObjectName(QStringLiteral("openMovieDialog"));
    // open() returns at once and the dialog lives on after this function, so closing it is what
    // deletes it.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setOption(QFileDialog::DontResolveSymlinks);
    dialog->setFilter(QDir::Files | QDir::NoDotAndDotDot);
    dialog->setSidebarUrls({ QUrl::fromLocalFile(folder) });
    dialog->setHistory({});
    // Resolved paths are compared, so another spelling of the same folder is accepted; a different
    // one sends the dialog back.
    connect(dialog, &QFileDialog::directoryEntered, dialog, [dialog, folder](const QString& dir) {
        if (QFileInfo(dir).canonicalFilePath() != folder)
            dialog->setDirectory(folder);
    });
    connect(dialog, &QFileDialog::fileSelected, this, &formScreenSaver::videoChosen);
    dialog->open();
}

void formScreenSaver::videoChosen(const QString& path)
{
    if (!insideFolder(path, videoFolder())) {
        qWarning() << "screensaver: refused file outside the videos folder";
        ui->errorLabel->setText(tr("Only files of the videos folder can be played."));
        return;
    }
    // Loads the resolved path, the same form that was tested. Playing waits for the play button.
    m_player->setMedia(QUrl::fromLocalFile(QFileInfo(path).canonicalFilePath()));
    ui->playButton->setEnabled(true);
}

void formScreenSaver::play()
{
    if (m_player->state() == QMediaPlayer::PlayingState)
        m_player->pause();
    else
        m_player->play();
}

void formScreenSaver::mediaStateChanged(QMediaPlayer::State state)
{
    // Follows the player, not the button, so a stop by hideEvent() changes the icon too.
    ui->playButton->setIcon(style()->standardIcon(
        state == QMediaPlayer::PlayingState ? QStyle::SP_MediaPause : QStyle::SP_MediaPlay));
}

void formScreenSaver::positionChanged(qint64 position)
{
    // setValue() does not emit sliderMoved, so playback progress does not come back as a seek
    // through setPosition().
    ui->positionSlider->setValue(static_cast<int>(position));
}

void formScreenSaver::durationChanged(qint64 duration)
{
    // In milliseconds, of which an int holds about 24 days. The slider clamps positions to this
    // range.
    ui->positionSlider->setRange(0, static_cast<int>(duration));
}

void formScreenSaver::setPosition(int position)
{
    m_player->setPosition(position);
}

void formScreenSaver::handleError()
{
    // Stays disabled until videoChosen() accepts another file.
    ui->playButton->setEnabled(false);
    ui->errorLabel->setText(tr("Error: ") + m_player->errorString());
}
