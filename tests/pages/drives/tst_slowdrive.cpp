// A drive that answers one byte at a time (each byte well inside libmodbus's per-byte wait,
// the whole answer far beyond any sensible time), or not at all, on loopback: the drive
// explorer's read, the manual "Read Cam", the cam read at the end of an injection and the
// trace page's register test leave the GUI thread free (a probe timer keeps ticking all the
// while), show where they are, and end by their deadline with the error.
#include "formkevraexp.h"

#include "camtablereader.h"
#include "driveregisterlink.h"
#include "eventloopprobe.h"
#include "pagegraph.h"
#include "pageharness.h"
#include "processvalues.h"
#include "slowmodbuspeer.h"

#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

using PressconTest::EventLoopProbe;
using PressconTest::PageHarness;
using PressconTest::SlowModbusPeer;

namespace {

QString fixture(int port)
{
    return QStringLiteral("connection drive host=127.0.0.1 port=%1 unit=2\n"
                          "var Dummy int\n"
                          "var RActSpdInj int dec=1 remote=drive addr=100\n")
        .arg(port);
}

// Ticks the probe needs to have made while a request waited on the drive: the event loop
// ran all the while (a GUI thread waiting on the drive would make none until the end).
constexpr int kTicksWhileWaiting = 20;

} // namespace

class TestSlowDrive : public QObject {
    Q_OBJECT

private slots:
    void init() { DriveRegisterLink::shared().disconnect(); }
    void cleanup()
    {
        DriveRegisterLink::shared().disconnect();
        QTRY_VERIFY(!DriveRegisterLink::shared().busy());
    }

    void explorerRead_data()
    {
        QTest::addColumn<bool>("silent");
        QTest::newRow("one byte at a time") << false;
        QTest::newRow("silent") << true;
    }
    void explorerRead()
    {
        QFETCH(bool, silent);
        SlowModbusPeer drive(silent ? SlowModbusPeer::Mode::Silent : SlowModbusPeer::Mode::Drip, 120);
        QVERIFY(drive.start());
        PageHarness h(fixture(drive.port()));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<formKevraExp>(nullptr, 0);
        PageHarness::click(page->findChild<QPushButton*>("btnConnect"));
        QTRY_VERIFY(page->isConnected());

        EventLoopProbe probe;
        page->findChild<QComboBox*>("cbDrives")->setCurrentIndex(3); // reads the window
        QVERIFY(page->isReading());
        auto* read = page->findChild<QPushButton*>("btnRead");
        QCOMPARE(read->text(), QStringLiteral("0/3"));
        QVERIFY(!read->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(!page->isReading(), 3 * formKevraExp::kReadDeadlineMs);
        QVERIFY2(probe.ticks() >= kTicksWhileWaiting,
                 qPrintable(QStringLiteral("%1 ticks, largest gap %2 ms").arg(probe.ticks()).arg(probe.largestGapMs())));
        // The deadline ended it: the failure shows, the link is released.
        QCOMPARE(page->findChild<QLabel*>("lbVal1")->text(), QStringLiteral("!Err!"));
        QVERIFY(!page->isConnected());
        QCOMPARE(read->text(), QStringLiteral("Read"));
        QVERIFY(drive.requests() >= 1);
        if (!silent)
            QVERIFY(drive.bytesSent() > 0); // the drive was answering, just too slowly
    }

    void manualCamRead()
    {
        SlowModbusPeer drive(SlowModbusPeer::Mode::Drip, 120);
        QVERIFY(drive.start());
        PageHarness h(fixture(drive.port()));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<PageGraph>();
        auto* button = page->findChild<QPushButton*>("buttonRead");
        auto* msg = page->findChild<QLabel*>("labelMsg");

        EventLoopProbe probe;
        PageHarness::click(button);
        QVERIFY(page->isReadingCam());
        QVERIFY(!button->isEnabled());
        QCOMPARE(msg->text(), QStringLiteral("Waiting for connection at the Injection Drive....."));
        QTRY_VERIFY_WITH_TIMEOUT(!page->isReadingCam(), 3 * CamTableReader::kDeadlineMs);
        QVERIFY2(probe.ticks() >= kTicksWhileWaiting,
                 qPrintable(QStringLiteral("%1 ticks, largest gap %2 ms").arg(probe.ticks()).arg(probe.largestGapMs())));
        QCOMPARE(msg->text(), QStringLiteral("Connection Error! Check IP Connection and serial line!"));
        QVERIFY(button->isEnabled());
        QVERIFY(page->findChild<QProgressBar*>("pbGraph")->isHidden());
    }

    // A drive that answers in time: the progress shows block by block.
    void manualCamReadShowsProgress()
    {
        SlowModbusPeer drive(SlowModbusPeer::Mode::Drip, 0);
        for (int j = 0; j < PageGraph::kCamRegisterCount; ++j)
            drive.setRegister(PageGraph::kCamRegisterAddress + j, uint16_t(j));
        QVERIFY(drive.start());
        PageHarness h(fixture(drive.port()));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<PageGraph>();
        auto* bar = page->findChild<QProgressBar*>("pbGraph");
        QList<int> shown;
        connect(bar, &QProgressBar::valueChanged, this, [&](int v) {
            if (page->isReadingCam())
                shown << v;
        });
        page->buttonReadClicked();
        QTRY_VERIFY_WITH_TIMEOUT(!page->isReadingCam(), 3 * CamTableReader::kDeadlineMs);
        QCOMPARE(shown.size(), 7);
        QCOMPARE(shown.last(), bar->maximum());
        QCOMPARE(page->camRegisters[770], uint16_t(770));
        QVERIFY(page->findChild<QLabel*>("labelMsg")->isHidden());
    }

    void camReadAtTheEndOfAnInjection()
    {
        SlowModbusPeer drive(SlowModbusPeer::Mode::Drip, 120);
        QVERIFY(drive.start());
        PageHarness h(fixture(drive.port()));
        QVERIFY2(h.isReady(), qPrintable(h.error()));
        auto* page = h.build<PageGraph>();
        EventLoopProbe probe;
        page->readCamInBackground();
        QVERIFY(page->isReadingCam());
        QTRY_VERIFY_WITH_TIMEOUT(!page->isReadingCam(), 3 * CamTableReader::kDeadlineMs);
        QVERIFY2(probe.ticks() >= kTicksWhileWaiting,
                 qPrintable(QStringLiteral("%1 ticks, largest gap %2 ms").arg(probe.ticks()).arg(probe.largestGapMs())));
        QCOMPARE(page->findChild<QLabel*>("labelMsg")->text(),
                 QStringLiteral("Connection Error! Check IP Connection and serial line!"));
    }

    // A reader that goes while its drive drips: it goes at once, the read is cut.
    void readerGoesWhileTheDriveDrips()
    {
        SlowModbusPeer drive(SlowModbusPeer::Mode::Drip, 200);
        QVERIFY(drive.start());
        auto reader = std::make_unique<CamTableReader>();
        QVERIFY(reader->start("127.0.0.1", drive.port(), 2));
        QTRY_VERIFY(drive.bytesSent() > 0);
        EventLoopProbe probe;
        reader.reset();
        QTest::qWait(100);
        QVERIFY(probe.ticks() >= 1);
    }
};

QTEST_MAIN(TestSlowDrive)
#include "tst_slowdrive.moc"
