// The end of an injection in automatic mode, through the main window against the controller
// stand-in: the profile graph page re-reads the injection drive's cam table. With a drive
// that takes the connection but never answers, the refresh goes on while the read waits,
// and the read ends with the error on the page.
#include "mainwindowfixture.h"

#include "driveregisterlink.h"
#include "pagegraph.h"
#include "processvalues.h"

#include "datastore.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTcpServer>
#include <QtTest>

using namespace PanelState;

class TestCamReadAfterInjection : public QObject {
    Q_OBJECT

    ShellTest::MainWindowFixture f;

private slots:
    void initTestCase() { QVERIFY2(f.setUp(), qPrintable(f.error)); }
    void cleanupTestCase()
    {
        DriveRegisterLink::shared().setDataStore(nullptr);
        f.tearDown();
    }

    void driveThatDoesNotAnswer()
    {
        formGeneral* w = f.w;
        QVERIFY(pageGraph);
        // The drives' Modbus server: a socket that accepts and stays silent.
        QTcpServer silent;
        QVERIFY(silent.listen(QHostAddress::LocalHost, 0));
        const auto drives = Mivo::DataStore::fromText(
            QStringLiteral("connection drive host=127.0.0.1 port=%1 unit=2\nvar RActSpdInj int remote=drive addr=100\n")
                .arg(silent.serverPort())
                .toStdString());
        QVERIFY(drives);
        DriveRegisterLink::shared().setDataStore(drives);

        auto* middle = w->findChild<QStackedWidget*>(QStringLiteral("stkwMiddle"));
        QVERIFY(middle);
        middle->setCurrentIndex(0);
        QVERIFY(f.harness->setControllerBool("HMI_StsAut", true));
        QVERIFY(f.tickUntil([] { return statusFlags & StatusAutomatic; }));
        QVERIFY(f.harness->setControllerBool("HMI_StsCmdInj", true));
        QVERIFY(f.tickUntil([] { return statusFlags & (1 << 21); }));
        QVERIFY(!pageGraph->isReadingCam());

        // The injection ends: the tick that sees it returns with the read still waiting.
        QVERIFY(f.harness->setControllerBool("HMI_StsCmdInj", false));
        QVERIFY(f.tickUntil([] { return !(statusFlags & (1 << 21)); }));
        QVERIFY(pageGraph->isReadingCam());
        auto* msg = pageGraph->findChild<QLabel*>(QStringLiteral("labelMsg"));
        QCOMPARE(msg->text(), QStringLiteral("Waiting for connection at the Injection Drive....."));
        // The refresh goes on meanwhile: the automatic bit follows the controller.
        QVERIFY(f.harness->setControllerBool("HMI_StsAut", false));
        QVERIFY(f.tickUntil([] { return !(statusFlags & StatusAutomatic); }));

        QTRY_VERIFY_WITH_TIMEOUT(!pageGraph->isReadingCam(), 20000);
        QCOMPARE(msg->text(), QStringLiteral("Connection Error! Check IP Connection and serial line!"));
        QVERIFY(pageGraph->findChild<QPushButton*>(QStringLiteral("buttonRead"))->isEnabled());
    }
};

QTEST_MAIN(TestCamReadAfterInjection)
#include "tst_camreadafterinjection.moc"
