// The panel as it runs against a controller that takes the connection and stops answering:
// the refresh cycle and a page that asks for fresh values (the software version page's
// Refresh, 44 variables) leave the event loop running (a probe timer keeps ticking), and the
// link says it is down.
#include "mainwindowfixture.h"

#include "eventloopprobe.h"
#include "formswversion.h"
#include "plcsimserver.h"

#include "datastore.h"

#include <QPushButton>
#include <QtTest>

using PressconTest::EventLoopProbe;

class TestGuiLatency : public QObject {
    Q_OBJECT

    ShellTest::MainWindowFixture f;

private slots:
    void initTestCase() { QVERIFY2(f.setUp(), qPrintable(f.error)); }
    void cleanupTestCase() { f.tearDown(); }

    void controllerThatStopsAnswering()
    {
        formGeneral* w = f.w;
        auto* versions = w->findChild<formSwVersion*>();
        QVERIFY(versions);
        QVERIFY(w->dataStore->isOnline());
        f.harness->controller()->setMode(ControllerSim::PlcSimServer::Mode::Hang);

        EventLoopProbe probe;
        QTimer refresh;
        QObject::connect(&refresh, &QTimer::timeout, w, &formGeneral::showTime);
        refresh.start(100);
        // Fresh values asked for while the controller hangs, as the operator's Refresh does.
        QTimer::singleShot(0, versions, [versions] { versions->pbRefreshClicked(); });
        QTimer::singleShot(300, versions, [versions] { versions->pbRefreshClicked(); });
        QTest::qWait(1500);
        QVERIFY2(probe.ticks() >= 15,
                 qPrintable(QStringLiteral("%1 ticks, largest gap %2 ms").arg(probe.ticks()).arg(probe.largestGapMs())));
        QTRY_VERIFY_WITH_TIMEOUT(!w->dataStore->isOnline(), 10000);

        // Answering again: the link comes back.
        f.harness->controller()->setMode(ControllerSim::PlcSimServer::Mode::Serve);
        QTRY_VERIFY_WITH_TIMEOUT(w->dataStore->isOnline(), 20000);
        refresh.stop();
    }
};

QTEST_MAIN(TestGuiLatency)
#include "tst_guilatency.moc"
