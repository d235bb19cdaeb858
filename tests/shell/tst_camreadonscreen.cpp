// "Read Cam" on the profile graph page as the operator reaches it in the main window: the
// progress while the injection drive's table arrives and the failure when the drive cannot
// be reached are shown in the part of the page that its area shows, not below it.
#include "mainwindowfixture.h"

#include "driveregisterlink.h"
#include "pagegraph.h"
#include "slowmodbuspeer.h"

#include "datastore.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTcpServer>
#include <QtTest>

using PressconTest::SlowModbusPeer;
using namespace PanelState;

namespace {

// The whole of the widget lies within every widget that holds it, up to the window: seen,
// whatever scroll area or page stack it is in.
bool seenWhole(const QWidget* w)
{
    const QRect rect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (!QRect(p->mapTo(p->window(), QPoint(0, 0)), p->size()).contains(rect))
            return false;
        if (p->isWindow())
            break;
    }
    return true;
}

std::shared_ptr<Mivo::DataStore> drivesAt(int port)
{
    return Mivo::DataStore::fromText(
        QStringLiteral("connection drive host=127.0.0.1 port=%1 unit=2\nvar RActSpdInj int remote=drive addr=100\n")
            .arg(port)
            .toStdString());
}

} // namespace

class TestCamReadOnScreen : public QObject {
    Q_OBJECT

    ShellTest::MainWindowFixture f;
    QLabel* msg = nullptr;
    QProgressBar* bar = nullptr;
    QPushButton* read = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY2(f.setUp(), qPrintable(f.error));
        f.signIn(QStringLiteral("anna"), 3);
        // The injection profiles: the graph page in the middle area.
        f.w->menuChoosedPage(QStringLiteral("menuInjection0"));
        QVERIFY(pageGraph);
        QCOMPARE(f.w->findChild<QStackedWidget*>(QStringLiteral("stkwMiddle"))->currentWidget(),
                 static_cast<QWidget*>(pageGraph));
        QVERIFY(pageGraph->isVisible());
        msg = pageGraph->findChild<QLabel*>(QStringLiteral("labelMsg"));
        bar = pageGraph->findChild<QProgressBar*>(QStringLiteral("pbGraph"));
        read = pageGraph->findChild<QPushButton*>(QStringLiteral("buttonRead"));
        QVERIFY(msg && bar && read);
        QVERIFY(seenWhole(read));
    }
    void cleanupTestCase()
    {
        DriveRegisterLink::shared().disconnect();
        QTRY_VERIFY(!DriveRegisterLink::shared().busy());
        DriveRegisterLink::shared().setDataStore(nullptr);
        f.tearDown();
    }

    // A drive that answers: the progress bar and the message are seen whole each time the
    // bar moves.
    void progressIsSeen()
    {
        SlowModbusPeer drive(SlowModbusPeer::Mode::Drip, 0);
        for (int j = 0; j < PageGraph::kCamRegisterCount; ++j)
            drive.setRegister(PageGraph::kCamRegisterAddress + j, uint16_t(j));
        QVERIFY(drive.start());
        DriveRegisterLink::shared().setDataStore(drivesAt(drive.port()));
        int steps = 0;
        int unseen = 0;
        auto watch = connect(bar, &QProgressBar::valueChanged, this, [&] {
            if (!pageGraph->isReadingCam())
                return;
            ++steps;
            if (!seenWhole(bar) || !msg->isVisible() || !seenWhole(msg))
                ++unseen;
        });

        PressconTest::PageHarness::click(read);
        QVERIFY(msg->isVisible());
        QVERIFY(seenWhole(msg));
        QVERIFY(!PressconTest::PageHarness::saveScreen(f.w, QStringLiteral("PageGraph-readcam-waiting")).isEmpty());
        QTRY_VERIFY_WITH_TIMEOUT(!pageGraph->isReadingCam(), 10000);
        disconnect(watch);
        QCOMPARE(steps, 7); // one step per block
        QCOMPARE(unseen, 0);
        QCOMPARE(pageGraph->camRegisters[770], uint16_t(770));
        QVERIFY(msg->isHidden());
        QVERIFY(bar->isHidden());
        DriveRegisterLink::shared().disconnect();
        QTRY_VERIFY(!DriveRegisterLink::shared().busy());
    }

    // No drive to connect to: the failure is seen where the operator pressed "Read Cam".
    void failureIsSeen()
    {
        int closedPort = 0;
        {
            QTcpServer gone;
            QVERIFY(gone.listen(QHostAddress::LocalHost, 0));
            closedPort = gone.serverPort();
        }
        DriveRegisterLink::shared().setDataStore(drivesAt(closedPort));

        PressconTest::PageHarness::click(read);
        QTRY_VERIFY_WITH_TIMEOUT(!pageGraph->isReadingCam(), 20000);
        QCOMPARE(msg->text(), QStringLiteral("Connection Error! Check IP Connection and serial line!"));
        QVERIFY(msg->isVisible());
        QVERIFY(seenWhole(msg));
        QVERIFY(read->isEnabled());
        QVERIFY(!PressconTest::PageHarness::saveScreen(f.w, QStringLiteral("PageGraph-readcam-failed")).isEmpty());
    }
};

QTEST_MAIN(TestCamReadOnScreen)
#include "tst_camreadonscreen.moc"
