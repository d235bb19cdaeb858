// The screensaver: its three modes, hiding, and the guarded "Open..." dialog.
#include "formscreensaver.h"
#include "panelstate.h"

#include <pageharness.h>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QMediaPlaylist>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using PressconTest::PageHarness;

namespace {

// Writes a one-byte file, enough for a name to appear in a folder listing but not playable. The
// folder must exist already, since opening a file does not create it.
void touch(const QString& path)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("x");
}

}

// Paths such as "videos" and "image" count from the working folder. slideshowWithoutPictures()
// needs it to hold no pictures, so no test may build on files left by another.
class TestFormScreenSaver : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void videosLoopFromTheSecondFile();
    void fixedPicture();
    void slideshow();
    void slideshowWithoutPictures();
    void hidingStopsVideoAndSlides();
    void touchHidesAndTells();
    void backButtonHidesSilently();
    void openNeedsASignedInUser();
    void openShowsOnlyTheVideosFolderReadOnly();
    void openRefusesFilesOutsideTheFolder();

private:
    // Looks the button up by object name; an unknown name gives null.
    QPushButton* button(const char* name) const { return m_saver->findChild<QPushButton*>(name); }
    QLabel* errorLabel() const { return m_saver->findChild<QLabel*>("errorLabel"); }
    // Raises the saver above its siblings and waits for the window around it, since the saver is a
    // child widget. A failed check here leaves only this helper: the calling test goes on to its
    // next line.
    void showSaver()
    {
        m_saver->raise();
        m_saver->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window));
    }

    std::unique_ptr<PageHarness> m_h;
    QWidget* m_window = nullptr;
    // A child of m_window, so it is destroyed together with it.
    formScreenSaver* m_saver = nullptr;
};

void TestFormScreenSaver::init()
{
    m_h = std::make_unique<PageHarness>(QStringLiteral("var Dummy int\n"));
    QVERIFY2(m_h->isReady(), qPrintable(m_h->error()));
    // PanelState is shared by the whole process, so known values are set before the saver is
    // built.
    PanelState::slideTime = 5000;
    PanelState::screenSaverMode = 0;
    m_window = new QWidget;
    m_window->resize(768, 1366);
    m_saver = new formScreenSaver(m_window);
    m_saver->move(0, 0);
    // Starts hidden and at the bottom, which is why every showing in the tests raises it first.
    m_saver->lower();
    m_saver->hide();
    m_h->adopt(m_window);
}

// The page goes first, then the shared values are put back. A user left signed in would upset
// openNeedsASignedInUser(), which expects nobody. The slide time is set again in init().
void TestFormScreenSaver::cleanup()
{
    m_h.reset();
    PanelState::currentUser = PanelState::noUser();
    PanelState::currentAccessLevel = 0;
    PanelState::screenSaverMode = 0;
}

void TestFormScreenSaver::videosLoopFromTheSecondFile()
{
    QDir().mkdir("videos");
    // Created out of order and with one capital letter: sorting must ignore case to give a, B, c,
    // as a plain byte order would put B first.
    for (const char* name : { "c.mp4", "a.mp4", "B.mp4" })
        touch(QStringLiteral("videos/") + name);
    PanelState::screenSaverMode = 1;
    // Checked before the player gets to the (unplayable) files and moves on.
    m_saver->raise();
    m_saver->show();
    QCOMPARE(m_saver->mediaList(), QStringList({ "a.mp4", "B.mp4", "c.mp4" }));
    QMediaPlaylist* list = m_saver->playlist();
    QCOMPARE(list->mediaCount(), 3);
    QCOMPARE(list->media(0).request().url().fileName(), QString("a.mp4"));
    QCOMPARE(list->media(1).request().url().fileName(), QString("B.mp4"));
    QCOMPARE(list->media(2).request().url().fileName(), QString("c.mp4"));
    QCOMPARE(list->media(1).request().url().toLocalFile(), QDir::current().absoluteFilePath("videos/B.mp4"));
    // Index 1 is B.mp4. With looping the order of play is B, c, a and then B again, so the first
    // file is not lost, only played last.
    QCOMPARE(list->currentIndex(), 1);
    QCOMPARE(list->playbackMode(), QMediaPlaylist::Loop);
    QCOMPARE(m_saver->player()->playlist(), list);
    QVERIFY(!m_saver->slideTimer()->isActive());
    // The wait runs the event loop, so it comes after the playlist checks; the screenshot needs
    // the window on screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    QVERIFY(!PageHarness::saveScreen(m_saver, "formScreenSaver_videos").isEmpty());
}

void TestFormScreenSaver::fixedPicture()
{
    // Hidden, the saver holds no picture; shown, it has the form's own.
    QVERIFY(m_saver->isHidden());
    QCOMPARE(m_saver->styleSheet(), QString());
    PanelState::screenSaverMode = 2;
    showSaver();
    // The selector names the frame itself, so the background does not spread to the buttons inside
    // it.
    QVERIFY(m_saver->styleSheet().contains("QFrame#formScreenSaver{"));
    QVERIFY(m_saver->styleSheet().contains("background-image: url(:/loginPage1.png);"));
    QVERIFY(!m_saver->slideTimer()->isActive());
    QVERIFY(!PageHarness::saveScreen(m_saver, "formScreenSaver").isEmpty());
    m_saver->hide();
    QCOMPARE(m_saver->styleSheet(), QString());
}

// Calls showTime() directly in place of waiting for the timer, so the sequence of slides is
// checked without delay.
void TestFormScreenSaver::slideshow()
{
    QDir().mkdir("image");
    // Only two of the four names are expected in the list: the capital L and the name without the
    // prefix are both left out.
    for (const char* name : { "loginPage4.png", "loginPage1.png", "LoginPage1.png", "other.png" })
        touch(QStringLiteral("image/") + name);
    PanelState::screenSaverMode = 3;
    PanelState::slideTime = 3000;
    showSaver();
    QCOMPARE(m_saver->mediaList(), QStringList({ "loginPage1.png", "loginPage4.png" }));
    QVERIFY(m_saver->slideTimer()->isActive());
    QCOMPARE(m_saver->slideTimer()->interval(), 2000);   // the first slideshow after start
    // The index is moved before a picture is set, so starting from 0 makes the first tick show
    // entry 1.
    QCOMPARE(m_saver->slideIndex(), 0);

    // Each tick moves on and restarts the timer with the slide time; the first slide shown
    // is the second name.
    QStringList shown;
    // With two names the index runs 1, 0, 1, which gives loginPage4, loginPage1 and loginPage4
    // again; the second step shows the wrap at the end of the list.
    for (int i = 0; i < 3; ++i) {
        m_saver->showTime();
        shown << m_saver->styleSheet();
        QCOMPARE(m_saver->slideTimer()->interval(), 3000);
    }
    // The folder supplies only the names. The picture comes from the program's resources under the
    // same name, so the one-byte files are enough.
    QCOMPARE(shown[0], QString("QFrame#formScreenSaver{background-image: url(:/loginPage4.png);}"));
    QCOMPARE(shown[1], QString("QFrame#formScreenSaver{background-image: url(:/loginPage1.png);}"));
    QCOMPARE(shown[2], shown[0]);
    QVERIFY(!button("openButton")->isEnabled());
    QVERIFY(!PageHarness::saveScreen(m_saver, "formScreenSaver_slides").isEmpty());

    // A slide time below one second counts as one second.
    PanelState::slideTime = 0;
    m_saver->showTime();
    QCOMPARE(m_saver->slideTimer()->interval(), 1000);
}

// With no names to show, a tick must leave both the index and the built-in picture alone; moving
// on would reach into an empty list.
void TestFormScreenSaver::slideshowWithoutPictures()
{
    PanelState::screenSaverMode = 3;
    showSaver();
    const QString before = m_saver->styleSheet();
    QVERIFY(before.contains("loginPage1.png"));
    QVERIFY(m_saver->mediaList().isEmpty());
    m_saver->showTime();
    QCOMPARE(m_saver->styleSheet(), before);
    QCOMPARE(m_saver->slideIndex(), 0);
}

// One saver is used in slideshow and then in video mode, so hiding must leave it ready for another
// mode.
void TestFormScreenSaver::hidingStopsVideoAndSlides()
{
    QDir().mkdir("image");
    touch("image/loginPage1.png");
    PanelState::screenSaverMode = 3;
    showSaver();
    // Checked before hiding, since a timer that never ran would also be inactive afterwards.
    QVERIFY(m_saver->slideTimer()->isActive());
    m_saver->hide();
    QVERIFY(!m_saver->slideTimer()->isActive());
    QCOMPARE(m_saver->player()->state(), QMediaPlayer::StoppedState);

    QDir().mkdir("videos");
    touch("videos/a.mp4");
    PanelState::screenSaverMode = 1;
    showSaver();
    m_saver->hide();
    QCOMPARE(m_saver->player()->state(), QMediaPlayer::StoppedState);
    QVERIFY(!m_saver->slideTimer()->isActive());
}

// A touch on the saver's own surface hides it and sends pageHided once.
void TestFormScreenSaver::touchHidesAndTells()
{
    PanelState::screenSaverMode = 2;
    showSaver();
    QSignalSpy hided(m_saver, &formScreenSaver::pageHided);
    QTest::mouseClick(m_saver, Qt::LeftButton, Qt::NoModifier, QPoint(300, 400));
    QVERIFY(m_saver->isHidden());
    QCOMPARE(hided.count(), 1);
}

// Here the saver hides without pageHided. The signal therefore belongs to the touch and not to
// hiding as such, and must not be moved into the hide handling.
void TestFormScreenSaver::backButtonHidesSilently()
{
    PanelState::screenSaverMode = 2;
    showSaver();
    QSignalSpy hided(m_saver, &formScreenSaver::pageHided);
    QCOMPARE(button("backButton")->text(), QString("<- HMI"));
    PageHarness::click(button("backButton"));
    QVERIFY(m_saver->isHidden());
    QCOMPARE(hided.count(), 0);
}

void TestFormScreenSaver::openNeedsASignedInUser()
{
    QDir().mkdir("videos");
    PanelState::screenSaverMode = 2;
    showSaver();
    QVERIFY(!button("openButton")->isEnabled());
    // Even when reached otherwise, no dialog opens without a signed-in user.
    m_saver->openFile();
    QVERIFY(m_saver->findChild<QFileDialog*>() == nullptr);
    QVERIFY(!errorLabel()->text().isEmpty());

    // A name alone is not enough: with access level 0 the dialog still stays closed.
    PanelState::currentUser = QStringLiteral("guest");
    PanelState::currentAccessLevel = 0;
    m_saver->openFile();
    QVERIFY(m_saver->findChild<QFileDialog*>() == nullptr);
}

void TestFormScreenSaver::openShowsOnlyTheVideosFolderReadOnly()
{
    QDir().mkdir("videos");
    touch("videos/clip.mp4");
    PanelState::currentUser = QStringLiteral("anna");
    PanelState::currentAccessLevel = 2;
    PanelState::screenSaverMode = 2;
    showSaver();
    QVERIFY(button("openButton")->isEnabled());
    PageHarness::click(button("openButton"));
    // The click returns while the dialog is open, and the dialog is a child of the saver, so it
    // can be found and driven from here.
    auto* dialog = m_saver->findChild<QFileDialog*>();
    QVERIFY(dialog);
    QCOMPARE(dialog->windowTitle(), QString("Open Movie"));
    QVERIFY(dialog->testOption(QFileDialog::ReadOnly));
    QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
    // Canonical paths are compared, so a working folder reached through a link still matches.
    const QString folder = QFileInfo("videos").canonicalFilePath();
    QCOMPARE(dialog->directory().canonicalPath(), folder);
    QCOMPARE(dialog->sidebarUrls(), QList<QUrl>({ QUrl::fromLocalFile(folder) }));

    // Going to another folder brings the dialog back.
    dialog->setDirectory(QDir::tempPath());
    // The signal reports a move made by the user, so the test emits it after changing the folder
    // by program.
    emit dialog->directoryEntered(QDir::tempPath());
    QCOMPARE(dialog->directory().canonicalPath(), folder);

    dialog->selectFile(QFileInfo("videos/clip.mp4").absoluteFilePath());
    // accept() is protected in QFileDialog, so it is called by name through the meta object.
    QVERIFY(QMetaObject::invokeMethod(dialog, "accept"));
    QCOMPARE(m_saver->player()->media().request().url().toLocalFile(),
             QFileInfo("videos/clip.mp4").canonicalFilePath());
    // The file holds no real video, and the outcome depends on the media backend: either the play
    // key comes on or an error is shown.
    QVERIFY(button("playButton")->isEnabled() || !errorLabel()->text().isEmpty());
}

// Tries a path in another folder and a link inside "videos" whose target is there. The link's own
// path looks right, so only resolving it shows where it leads.
void TestFormScreenSaver::openRefusesFilesOutsideTheFolder()
{
    QDir().mkdir("videos");
    QTemporaryDir other;
    const QString outside = other.filePath("secret.mp4");
    touch(outside);
    QFile::link(outside, "videos/link.mp4");   // a link inside that leads outside
    PanelState::currentUser = QStringLiteral("anna");
    PanelState::currentAccessLevel = 2;
    PanelState::screenSaverMode = 2;
    showSaver();
    for (const QString& path : { outside, QFileInfo("videos/link.mp4").absoluteFilePath() }) {
        m_saver->openFile();
        auto* dialog = m_saver->findChild<QFileDialog*>();
        QVERIFY(dialog);
        // Emitted by hand, because the choice must be checked again even if the dialog lets such a
        // path through.
        emit dialog->fileSelected(path);
        dialog->reject();
        // The dialog goes away only once the event loop runs. Without the wait the next round
        // could find the old one.
        QTRY_VERIFY(m_saver->findChild<QFileDialog*>() == nullptr);
        // The refused file must not reach the player at all, which is more than just keeping the
        // play key off.
        QVERIFY(m_saver->player()->media().isNull());
        QVERIFY(!button("playButton")->isEnabled());
        QVERIFY(!errorLabel()->text().isEmpty());
    }
}

QTEST_MAIN(TestFormScreenSaver)
#include "tst_formscreensaver.moc"
