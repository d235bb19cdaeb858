// Page capture: PNG and A4 PDF files under screen_capture/<date>/, copies on the USB stick,
// the job report sheet, safe file names and the print-screen cycle.
#include "pagecapture.h"
#include "filewriter.h"
#include "panelstate.h"
#include "processvalues.h"
#include "shellfixture.h"

#include <datastore.h>

#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QTimer>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The tests run PageCapture against an in-memory store, a temporary folder and a fake host that
// records what it is asked to do. Each test makes its own PageCapture on the stack after init(),
// so it is gone before cleanup() deletes the host it points to. Pictures are finished
// asynchronously, so tests wait for captureFinished or pictureWritten before they look at files.
// Cycle tests call cycleStep() by hand, which makes the countdown and the walk through the pages
// independent of real time.
const char* const kDb = R"(
var Dummy int
var ScrCaptEnable bool
var ScrCaptMode int
var ScrCaptSched int
var ScrCaptKind int
var EnScrCaptPag{1..3} int
)";

// Supplies the widgets and texts a capture needs and keeps a trace of the calls made on it. Page
// switches, tabs, titles, styles, layouts and the engineer menu share one list, so tests can check
// their order across methods. The widgets are members: PageCapture gets plain pointers and must
// not delete them.
class FakeHost : public PageCapture::Host {
public:
    FakeHost()
    {
        window.resize(768, 1366);
        // A plain colour lets a single pixel prove that the window was captured. The label sits
        // near the top left corner, well away from the pixel the PNG test samples.
        window.setStyleSheet("background-color: rgb(200, 30, 30);");
        auto* label = new QLabel("presscon test window", &window);
        label->move(20, 20);
        sheet.resize(600, 840);
        // Blue instead of the window's red, so a picture of the report sheet can be told from one
        // of the window.
        sheet.setStyleSheet("background-color: rgb(30, 30, 200);");
    }
    QWidget* captureWindow() override { return &window; }
    QString pageTitle() override { return title; }
    QWidget* jobReportSheet() override { return &sheet; }
    QString usbFolder() override { return usb; }
    QMessageBox* messageBox() override { return &box; }
    // Keeps only the latest icon, which is enough to see whether the cycle shows as on or off.
    void setCameraIcon(const QString& resource) override { cameraIcon = resource; }
    void showToast(const QString& text, int closeAfterMs) override
    {
        toasts << text;
        lastToastMs = closeAfterMs;
    }
    // Leaves no trace, so toasts.last() still gives the last text shown after a toast has been
    // hidden.
    void hideToast() override {}
    void switchPage(int top, int middle, int bottom) override
    {
        calls << QStringLiteral("switch %1,%2,%3").arg(top).arg(middle).arg(bottom);
    }
    void selectTab(const QString& page, int tab) override { calls << QStringLiteral("tab %1 %2").arg(page).arg(tab); }
    void setPageTitle(const QString& t) override
    {
        // The title is stored as well as logged, so a later pageTitle() returns the page just
        // switched to, as a real window would.
        title = t;
        calls << "title " + t;
    }
    // Only the first style sheet is logged; tests say nothing about the second.
    void setTitleStyleSheets(const QString& top, const QString&) override { calls << "style " + top; }
    void applyLayout(PageCapture::Layout layout) override { calls << QStringLiteral("layout %1").arg(int(layout)); }
    void showEngineerSideMenu() override { calls << "engineer menu"; }

    QWidget window;
    QDialog sheet;
    QMessageBox box;
    QString title = "Mold Closing Profiles";
    // The folder name that stands for no stick. Tests with a stick replace it by a temporary
    // folder ending in a slash.
    QString usb = "/media/mivo/no_usb_insert";
    QString cameraIcon;
    QStringList toasts;
    // Stays -1 until a toast is shown, so a test can tell no toast from one with a closing time of
    // 0.
    int lastToastMs = -1;
    QStringList calls;
};

// Matches the dated folder and the time that starts the file name. It has no anchors, so it fits
// both paths relative to the work folder and absolute ones.
const QRegularExpression kDatedName(
    QStringLiteral("screen_capture/\\d{4}-\\d\\d-\\d\\d/\\d\\d-\\d\\d-\\d\\d-"));

} // namespace

class TestPageCapture : public QObject {
    Q_OBJECT

    QTemporaryDir* m_work = nullptr;
    std::shared_ptr<Mivo::DataStore> m_store;
    FakeHost* m_host = nullptr;
    ShellTest::BoxRecorder* m_boxes = nullptr;

    // Gives paths relative to the root, so the work folder and the stick can be compared directly:
    // equal lists mean the same folders and file names on both.
    QStringList filesUnder(const QString& root) const
    {
        QStringList out;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(root).relativeFilePath(it.next());
        // QDirIterator promises no order, so the list is sorted before anyone compares it.
        out.sort();
        return out;
    }

    // One picture, waited for: the local file written, or an empty text.
    static QString take(PageCapture& capture, PageCapture::Origin origin)
    {
        // The spy must exist before the capture starts. Its wait() counts only signals that arrive
        // after the wait begins, so this helper relies on the answer coming through the event loop
        // and not from inside printScreen().
        QSignalSpy finished(&capture, &PageCapture::captureFinished);
        capture.printScreen(origin);
        if (!finished.wait(20000))
            return QStringLiteral("(no answer)");
        return finished.at(0).at(0).toString();
    }

    // Runs an external tool to its end. A program that cannot be started, takes over 30 seconds,
    // crashes or returns a non-zero code gives false, and the output is then left untouched.
    static bool run(const QString& program, const QStringList& arguments, QString* output = nullptr)
    {
        QProcess p;
        p.start(program, arguments);
        if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            return false;
        if (output)
            *output = QString::fromLocal8Bit(p.readAllStandardOutput());
        return true;
    }

private slots:
    void init()
    {
        m_work = new QTemporaryDir;
        m_store = Mivo::DataStore::fromText(kDb);
        // Five steps per picture, unless a test sets its own value. The self-timer test counts
        // down from this number.
        m_store->setValue("ScrCaptSched", 5);
        m_host = new FakeHost;
        m_boxes = new ShellTest::BoxRecorder;
        // PanelState is global, so a test that ended with the cycle running would otherwise hand
        // that state to the next one.
        PanelState::printScreenCycleActive = false;
        // An operator at the panel.
        PanelState::currentAccessLevel = 1;
        // The level is kept in two places, the panel state and the store, and both are set to the
        // same value here.
        m_store->accessLevel(1);
        PanelState::currentMould = "Mould A";
    }
    void cleanup()
    {
        // The PageCapture of the test has already been destroyed at this point, so nothing uses
        // the host or the store any more.
        delete m_boxes;
        delete m_host;
        delete m_work;
        m_store.reset();
    }

    void pngOnButton_data()
    {
        QTest::addColumn<bool>("stick");
        QTest::newRow("no stick") << false;
        QTest::newRow("stick") << true;
    }
    void pngOnButton()
    {
        QFETCH(bool, stick);
        QTemporaryDir usb;
        // Without a stick the host keeps its default folder name.
        if (stick)
            m_host->usb = usb.path() + "/";
        PageCapture capture(m_store, m_host, m_work->path());
        QSignalSpy finished(&capture, &PageCapture::captureFinished);
        capture.cameraButton(); // ScrCaptEnable 0: one picture
        QVERIFY(finished.wait(20000));
        const QStringList local = filesUnder(m_work->path());
        QCOMPARE(local.size(), 1);
        QVERIFY2(local.at(0).contains(kDatedName), qPrintable(local.at(0)));
        QVERIFY(local.at(0).endsWith("-Mold Closing Profiles.png"));
        QImage picture(m_work->filePath(local.at(0)));
        QCOMPARE(picture.size(), QSize(768, 1366));
        // This point lies far from the label, so it must have the window's background colour.
        QCOMPARE(QColor(picture.pixel(700, 700)), QColor(200, 30, 30));
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_boxes->boxes.at(0).informativeText, QString("Press OK to proceed."));
        if (stick) {
            // The stick must hold the same dated folder and file name as the work folder, in
            // addition to the local file.
            QCOMPARE(filesUnder(usb.path()), local);
            QCOMPARE(m_boxes->boxes.at(0).text, "Picture " + usb.path() + "/" + local.at(0) + " saved on USB");
        } else {
            QCOMPARE(m_boxes->boxes.at(0).text, "Picture " + m_work->filePath(local.at(0)) + " saved on HMI");
        }
        // From the refresh cycle no box is shown.
        QVERIFY(!take(capture, PageCapture::Origin::Cycle).isEmpty());
        // Still the one box from the button press: a picture taken by the cycle adds none.
        QCOMPARE(m_boxes->boxes.size(), 1);
    }

    // A stick that takes its time (the picture's write to it waits until the test lets it
    // go): the panel goes on meanwhile, and the message comes once the picture is on the stick.
    void slowStickDoesNotHoldThePanel()
    {
        QTemporaryDir usb;
        m_host->usb = usb.path() + "/";
        PageCapture capture(m_store, m_host, m_work->path());
        // Holds the writer at its flush step, only for files under the stick's folder. The local
        // file is not held.
        FileWriter::HoldPoint slowStick(FileWriter::Step::Flush, usb.path());
        QSignalSpy finished(&capture, &PageCapture::captureFinished);
        capture.printScreen(PageCapture::Origin::Button);
        // One hit means the writer has reached the hold, so the checks that follow really run
        // while the copy is stuck.
        QTRY_COMPARE(slowStick.hits(), 1);
        bool served = false;
        // A zero timer fires only when the event loop runs. If the capture blocked this thread on
        // the stick, served would stay false.
        QTimer::singleShot(0, &capture, [&] { served = true; });
        QTRY_VERIFY(served);
        QCOMPARE(finished.count(), 0);
        QVERIFY(m_boxes->boxes.isEmpty());

        // The stick takes it: the writer goes on and the message follows.
        slowStick.release();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, 20000);
        QCOMPARE(m_boxes->boxes.size(), 1);
        const QString text = m_boxes->boxes.at(0).text;
        QVERIFY2(text.startsWith("Picture " + usb.path() + "/screen_capture/") && text.endsWith(" saved on USB"),
                 qPrintable(text));
        // Cuts the path out of the message: "Picture " has 8 characters and " saved on USB" has
        // 13.
        const QString used = text.mid(8, text.size() - 8 - 13);
        QImage picture;
        QVERIFY(picture.load(used, "PNG"));
        QCOMPARE(picture.size(), QSize(768, 1366));
        // The signal carries the local path, and that file must exist besides the copy on the
        // stick.
        QVERIFY(QFile::exists(finished.at(0).at(0).toString()));
    }

    // A stick that is full: the panel says the picture is not on it, never that it is.
    void fullStickIsSaid()
    {
        QTemporaryDir usb;
        m_host->usb = usb.path() + "/";
        PageCapture capture(m_store, m_host, m_work->path());
        // Makes the flush fail only under the stick's folder, so the local picture can still be
        // written.
        FileWriter::FailurePoint full(FileWriter::Step::Flush, usb.path());
        take(capture, PageCapture::Origin::Button);
        // Exactly one hit shows that the copy was tried once and not repeated after the failure.
        QCOMPARE(full.hits(), 1);
        QCOMPARE(m_boxes->boxes.size(), 1);
        QVERIFY2(m_boxes->boxes.at(0).text.endsWith(" NOT saved on USB!"), qPrintable(m_boxes->boxes.at(0).text));
    }

    void pdfIsOneA4Page()
    {
        // Kind 1 selects PDF instead of the default PNG.
        m_store->setValue("ScrCaptKind", 1);
        PageCapture capture(m_store, m_host, m_work->path());
        const QString pdf = take(capture, PageCapture::Origin::Button);
        QVERIFY(pdf.endsWith("-Mold Closing Profiles.pdf"));
        QVERIFY(pdf.contains(kDatedName));
        // Unlike the PNG case, a PDF from the button without a stick shows no box.
        QCOMPARE(m_boxes->boxes.size(), 0);
        QString info;
        QVERIFY(run("pdfinfo", {pdf}, &info));
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\b")), qPrintable(info));
        // A4 is 210 by 297 mm, which is about 595 by 842 points. The pattern accepts decimals
        // because the exact values are not whole numbers.
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+595(\\.\\d+)? x 842(\\.\\d+)? pts \\(A4\\)")),
                 qPrintable(info));
        // The page shows the window's picture at its top left corner.
        const QString prefix = m_work->filePath("page");
        // At 72 dots per inch one pixel equals one point, so the rendered page should measure
        // about 595 by 842 pixels; one pixel is allowed for rounding.
        QVERIFY(run("pdftoppm", {"-r", "72", "-png", "-singlefile", pdf, prefix}));
        QImage page(prefix + ".png");
        QVERIFY(!page.isNull());
        QVERIFY(qAbs(page.width() - 595) <= 1 && qAbs(page.height() - 842) <= 1);
        const QColor corner(page.pixel(20, 300));
        // Wide limits instead of the exact colour, since the picture may be scaled and compressed
        // on its way into the PDF.
        QVERIFY2(corner.red() > 150 && corner.green() < 80, qPrintable(corner.name()));
        QVERIFY(page.save(PageHarnessScreens() + "/PageCapture-pdf-page.png"));
    }

    void jobReportSheet_data()
    {
        QTest::addColumn<bool>("stick");
        QTest::newRow("no stick") << false;
        QTest::newRow("stick") << true;
    }
    void jobReportSheet()
    {
        QFETCH(bool, stick);
        QTemporaryDir usb;
        if (stick)
            m_host->usb = usb.path() + "/";
        // A name with everything the file name has to lose. The blank, the slash and the second
        // blank each become an underscore and the two dots together become one, which gives
        // Mould_A_1__x.
        PanelState::currentMould = "Mould A/1 ..x";
        // Shown first, so that finding it hidden afterwards proves that the capture closed it.
        m_host->sheet.show();
        PageCapture capture(m_store, m_host, m_work->path());
        const QString pdf = take(capture, PageCapture::Origin::PrintButton);
        QVERIFY2(pdf.endsWith("-Scheda_lavoro-Mould_A_1__x.pdf"), qPrintable(pdf));
        QVERIFY(QFileInfo(pdf).size() > 1000);
        QVERIFY(!m_host->sheet.isVisible());
        // The cleaned name is for the file only; the mould's own name must stay as it was.
        QCOMPARE(PanelState::currentMould, QString("Mould A/1 ..x"));
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_boxes->boxes.at(0).informativeText, QString("Premere Ok per procedere."));
        // The path below the work folder, which is expected again under the stick.
        const QString relative = QDir(m_work->path()).relativeFilePath(pdf);
        if (stick) {
            QVERIFY(QFile::exists(usb.path() + "/" + relative));
            QVERIFY(m_boxes->boxes.at(0).text.startsWith("Stampa Report " + usb.path() + "/" + relative));
        } else {
            QVERIFY(m_boxes->boxes.at(0).text.startsWith("Chiave USB NON PRESENTE! il report " + pdf));
        }
    }

    void unsafeTitlesStayInTheDateFolder()
    {
        m_host->title = "../../../etc/evil";
        PageCapture capture(m_store, m_host, m_work->path());
        const QString png = take(capture, PageCapture::Origin::Cycle);
        QCOMPARE(QFileInfo(png).dir().dirName(), QDate::currentDate().toString("yyyy-MM-dd"));
        QCOMPARE(filesUnder(m_work->path()).size(), 1);
        // Each "../" turns into two underscores, one for the dots and one for the slash. Three of
        // them make six, and the slash after etc makes one more.
        QVERIFY(filesUnder(m_work->path()).at(0).endsWith("-______etc_evil.png"));
    }

    void safeNames_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("safe");
        QTest::newRow("title with blanks") << "Mold Closing Profiles" << "Mold Closing Profiles";
        QTest::newRow("slashes") << "a/b\\c" << "a_b_c";
        // Two dots in a row count as one unit, so "../x" gives two underscores and not three. A
        // single dot inside a name is kept, as the last row shows.
        QTest::newRow("parent folder") << "../x" << "__x";
        QTest::newRow("leading dot") << ".hidden" << "_hidden";
        QTest::newRow("translated title") << QString::fromUtf8("사출 프로파일") << QString::fromUtf8("사출 프로파일");
        // The line break, colon, asterisk and question mark are each replaced by one underscore,
        // so the length stays the same.
        QTest::newRow("control and punctuation") << QString("a\nb:c*d?") << "a_b_c_d_";
        QTest::newRow("single dot kept") << "v1.2" << "v1.2";
    }
    void safeNames()
    {
        QFETCH(QString, text);
        QFETCH(QString, safe);
        QCOMPARE(PageCapture::safeName(text), safe);
    }

    void cameraButtonStartsAndStopsTheCycle()
    {
        m_store->setValue("ScrCaptEnable", true);
        PageCapture capture(m_store, m_host, m_work->path());
        // The answer the recorder gives to the question box. With No the cycle must stay off.
        m_boxes->answer = QMessageBox::No;
        capture.cameraButton();
        QCOMPARE(m_boxes->boxes.size(), 1);
        QCOMPARE(m_boxes->boxes.at(0).text, QString("Do you really want to start the Print-Screen Cycle?"));
        QCOMPARE(m_boxes->boxes.at(0).informativeText, QString("Press Yes to confirm or No to abort"));
        QVERIFY(!capture.cycleRunning());
        m_boxes->answer = QMessageBox::Yes;
        capture.cameraButton();
        QVERIFY(capture.cycleRunning());
        // The icon is compared only after a step, as this test expects the step to show that the
        // cycle is on.
        capture.cycleStep();
        QCOMPARE(m_host->cameraIcon, QString(":/CameraBtnOn.png"));
        capture.cameraButton();
        QVERIFY(!capture.cycleRunning());
        QCOMPARE(capture.captureCounter(), 0);
        QCOMPARE(m_host->cameraIcon, QString(":/CameraBtn.png"));
        QCOMPARE(m_host->toasts.last(), QString("Print-Screen Cycle Stopped!"));
        QCOMPARE(m_host->lastToastMs, 2000);
        // One step of a five-step countdown is not enough for a picture, so a cycle stopped this
        // early leaves no file.
        QVERIFY(filesUnder(m_work->path()).isEmpty());
    }

    void selfTimerCountsDownThenStops()
    {
        m_store->setValue("ScrCaptEnable", true);
        m_store->setValue("ScrCaptMode", 0);
        PageCapture capture(m_store, m_host, m_work->path());
        QSignalSpy pictures(&capture, &PageCapture::pictureWritten);
        // Starts the cycle through the global flag, which skips the question the camera button
        // asks.
        PanelState::printScreenCycleActive = true;
        for (int i = 0; i < 5; ++i)
            capture.cycleStep();
        QStringList seen;
        for (const QString& t : m_host->toasts)
            if (t.startsWith("progressing screen capture in ... "))
                seen << t.mid(34);
        // With a schedule of 5 the first step already shows 4 and the fifth shows 0. The prefix
        // cut off above is 34 characters long.
        QCOMPARE(seen, (QStringList {"4", "3", "2", "1", "0"}));
        QTRY_COMPARE(pictures.count(), 1);
        QVERIFY(!capture.cycleRunning());
        QCOMPARE(m_host->toasts.last(), QString("Print-Screen Cycle Stopped!"));
        // A step after the cycle has stopped must do nothing, so the count stays at one.
        capture.cycleStep();
        QCOMPARE(pictures.count(), 1);
    }

    void allPagesWalk_data()
    {
        QTest::addColumn<int>("schedule");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("pictures");
        QTest::addColumn<int>("steps");
        // The walk needs one round more than it has pictures, because the last one only ends it:
        // 34 pictures take 35 steps at schedule 1.
        QTest::newRow("schedule 1, level 1") << 1 << 1 << 34 << 35;
        QTest::newRow("schedule 0 taken as 1") << 0 << 1 << 34 << 35;
        QTest::newRow("negative schedule taken as 1") << -3 << 1 << 34 << 35;
        QTest::newRow("schedule 1, level 3") << 1 << 3 << 73 << 74;
        // Schedule 2 doubles the steps, not the pictures: 74 rounds of 2 steps are 148.
        QTest::newRow("schedule 2, level 3") << 2 << 3 << 73 << 148;
    }
    void allPagesWalk()
    {
        QFETCH(int, schedule);
        QFETCH(int, level);
        QFETCH(int, pictures);
        QFETCH(int, steps);
        // Only the panel state's level changes here; the store keeps level 1 from init(), so the
        // length of the walk follows the panel state.
        PanelState::currentAccessLevel = level;
        m_host->window.resize(192, 342); // many pictures: a small window keeps the walk quick
        m_store->setValue("ScrCaptEnable", true);
        m_store->setValue("ScrCaptMode", 2);
        m_store->setValue("ScrCaptSched", schedule);
        PageCapture capture(m_store, m_host, m_work->path());
        QSignalSpy written(&capture, &PageCapture::pictureWritten);
        PanelState::printScreenCycleActive = true;
        // All steps but the last must leave the cycle running. Together with the check after the
        // last step this fixes the exact length of the walk, not just an upper limit.
        for (int i = 0; i < steps - 1; ++i) {
            capture.cycleStep();
            QVERIFY2(capture.cycleRunning(), qPrintable(QString::number(i)));
        }
        capture.cycleStep();
        QVERIFY(!capture.cycleRunning());
        // The last files may still be being written when the cycle stops, so the count is waited
        // for.
        QTRY_COMPARE(written.count(), pictures);
        QCOMPARE(m_host->calls.mid(0, 4), (QStringList {"switch 0,9,0", "tab formTabClamp 0", "title Mold Closing Profiles",
                                                       "style QFrame#topFrame{background-image: url(:/ControlPage.png);}"}));
        // The toast gives 74 as the total even at level 1, where the walk ends after 34 pictures.
        QVERIFY(m_host->toasts.contains("progressing screen capture... 34/74"));
        if (level > 2) {
            // An index above 0 shows that the engineer menu opens only after other pages have been
            // visited. The two calls right after it must open the first engineer page.
            const int menu = m_host->calls.indexOf("engineer menu");
            QVERIFY(menu > 0);
            QCOMPARE(m_host->calls.at(menu + 1), QString("switch 40,18,4"));
            QCOMPARE(m_host->calls.at(menu + 2), QString("title Engineer Setting Main"));
            QVERIFY(m_host->calls.contains("tab SetupThermo 3"));
            QVERIFY(m_host->toasts.contains("progressing screen capture... 73/74"));
        } else {
            QVERIFY(!m_host->calls.contains("engineer menu"));
        }
    }

    void chosenPageGroups()
    {
        m_store->setValue("ScrCaptEnable", true);
        m_store->setValue("ScrCaptMode", 1);
        // Two steps per round, so each result below is due on the second step.
        m_store->setValue("ScrCaptSched", 2);
        PageCapture capture(m_store, m_host, m_work->path());
        QSignalSpy written(&capture, &PageCapture::pictureWritten);
        PanelState::printScreenCycleActive = true;
        // No group chosen: asked for on the first cycle, stopped on the second.
        capture.cycleStep();
        QCOMPARE(m_host->toasts.last(), QString("Please choose pages.!"));
        QVERIFY(capture.cycleRunning());
        capture.cycleStep();
        QVERIFY(!capture.cycleRunning());
        QCOMPARE(written.count(), 0);

        m_store->setValue("EnScrCaptPag1", 1);
        m_store->setValue("EnScrCaptPag2", 6);
        m_store->setValue("EnScrCaptPag3", 9); // no such group: nothing switched, the page shown is taken
        // Drops the calls logged so far, so that the comparison below sees only this round.
        m_host->calls.clear();
        // The stop above cleared the flag, so the cycle has to be started again.
        PanelState::printScreenCycleActive = true;
        capture.cycleStep();
        QCOMPARE(written.count(), 0);
        capture.cycleStep();
        // One round takes a picture for each of the three entries, including the one whose group
        // does not exist.
        QTRY_COMPARE(written.count(), 3);
        // Order matters within a group: the first switches the page before setting the title, the
        // second sets title and style before switching. The third adds no call.
        QCOMPARE(m_host->calls,
                 (QStringList {"switch 0,9,0", "title Mold Closing Profiles",
                               "style QFrame#topFrame{background-image: url(:/ControlPage.png);}",
                               "title Thermoregulation", "style QFrame#topFrame{background-image: url(:/TempTitle.png);}",
                               "switch 4,1,9"}));
        // The cycle goes on until it is stopped.
        capture.cycleStep();
        capture.cycleStep();
        // The spy was never cleared, so six means three from the first round and three from this
        // one.
        QTRY_COMPARE(written.count(), 6);
        QVERIFY(capture.cycleRunning());
    }

private:
    // Makes sure the folder exists before its path is returned, because QImage::save() does not
    // create folders. mkpath() also succeeds if the folder is already there.
    static QString PageHarnessScreens()
    {
        QDir().mkpath(PRESSCON_SCREENS_DIR);
        return QStringLiteral(PRESSCON_SCREENS_DIR);
    }
};

QTEST_MAIN(TestPageCapture)
#include "tst_pagecapture.moc"
