#pragma once
// The screensaver: a full-screen frame shown after a time without input. Mode 1 loops the
// videos of "./videos", mode 2 shows a fixed picture, mode 3 a slideshow of the built-in
// pictures named by the "loginPage" files of "./image/". A touch hides it.
#include <QFrame>
#include <QMediaPlayer>
#include <QStringList>

class QFileDialog;
class QMediaPlaylist;
class QTimer;
class QVideoWidget;

namespace Ui {
class formScreenSaver;
}

class formScreenSaver : public QFrame {
    Q_OBJECT

public:
    explicit formScreenSaver(QWidget* parent = nullptr);
    ~formScreenSaver() override;

    QMediaPlayer* player() const { return m_player; }
    QMediaPlaylist* playlist() const { return m_playlist; }
    QTimer* slideTimer() const { return m_slideTimer; }
    const QStringList& mediaList() const { return m_mediaList; }
    int slideIndex() const { return m_slideIndex; }

    // The only folder the "Open..." dialog shows.
    static QString videoFolder();
    static QString imageFolder();

signals:
    void pageHided();

public slots:
    void openFile();
    void play();
    void mediaStateChanged(QMediaPlayer::State state);
    void positionChanged(qint64 position);
    void durationChanged(qint64 duration);
    void setPosition(int position);
    void handleError();
    void showTime();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void videoChosen(const QString& path);
    void updateOpenButton();

    Ui::formScreenSaver* ui;
    QVideoWidget* m_videoWidget;
    QMediaPlayer* m_player;
    QMediaPlaylist* m_playlist;
    QStringList m_mediaList;
    QTimer* m_slideTimer;
    int m_slideIndex = 0;
    QString m_formStyleSheet;
    bool m_openLockedBySlides = false;
};
