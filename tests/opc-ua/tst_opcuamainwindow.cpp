// The OPC UA server in the panel as it runs: the whole main window, the server started from
// its options page, an MES client (a level-3 user over an encrypted channel) on one side and
// the production page's order code and the controller (the shipped variables) on the other.
#include "../shell/mainwindowfixture.h"

#include "formctrlsoptions.h"
#include "formtabproducounter.h"
#include "mivo/widgets/editcstring.h"

#include "eventloopprobe.h"
#include "otherclient.h"
#include "plcsimserver.h"
#include "uaclient.h"
#include "waitingcalls.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

UA_NodeId jobName() { return UA_NODEID_NUMERIC(5, 6034); }

} // namespace

class TestOpcUaMainWindow : public QObject {
    Q_OBJECT

    ShellTest::MainWindowFixture f;
    std::unique_ptr<UaClient> mes;
    UaClient::Security m_mesSecurity; // the MES user over an encrypted channel
    int port = 0;

    // The controller answers every write busy while it lives.
    struct BusyWrites {
        explicit BusyWrites(ControllerSim::PlcSimServer& controller) : plc(controller)
        {
            ControllerSim::PlcSimServer::Refusal busy;
            busy.kind = ControllerSim::PlcSimServer::Refusal::Writes;
            busy.exception = 6;
            id = plc.addRefusal(busy);
        }
        ~BusyWrites() { plc.removeRefusal(id); }
        ControllerSim::PlcSimServer& plc;
        int id = 0;
    };

private slots:
    void initTestCase()
    {
        QVERIFY2(f.setUp(), qPrintable(f.error));
        port = QSettings("Solvane Soft", "presscon").value("opcua/port").toInt();
        QVERIFY(port > 0);
        // The built-in accounts are made beside the start-up and saved at its end; the MES
        // user is added afterwards.
        QVERIFY(PressconTest::PageHarness::waitUntil([this] { return QFile::exists(f.harness->filePath(".mb_bzds")); },
                                                     60000));
        QVERIFY(f.w->dataStore->userManager().addUser(Mivo::User("mes", "mes-pw", 3)));
        f.signIn(QStringLiteral("anna"), 2);
        UaClient::Security s;
        QVERIFY(UaClient::makeCertificate(s.certificate, s.key));
        QVERIFY(QDir(f.harness->dir()).mkpath("opcua/trusted"));
        {
            QFile trusted(f.harness->filePath("opcua/trusted/mes.der"));
            QVERIFY(trusted.open(QIODevice::WriteOnly));
            trusted.write(s.certificate);
        }
        auto* options = qobject_cast<formCtrlSOptions*>(f.w->optionsPage);
        QVERIFY(options);
        PressconTest::PageHarness::click(options->findChild<QPushButton*>("pushButton"));
        auto* log = options->findChild<QLabel*>("eu77_log");
        QVERIFY(PressconTest::PageHarness::waitUntil(
            [log] { return log->text().startsWith("Server OPC UA Status Good"); }, 60000));
        QFile certificate(f.harness->filePath("opcua/server_cert.der"));
        QVERIFY(certificate.open(QIODevice::ReadOnly));
        s.serverCertificate = certificate.readAll();
        s.user = "mes";
        s.password = "mes-pw";
        m_mesSecurity = s;
        mes = std::make_unique<UaClient>(s);
        QCOMPARE(mes->connect(port), UA_STATUSCODE_GOOD);
        // Writable once the callbacks are registered.
        QVERIFY(PressconTest::PageHarness::waitUntil([this] {
            return mes->attribute(jobName(), UA_ATTRIBUTEID_USERACCESSLEVEL).toULongLong() & UA_ACCESSLEVELMASK_WRITE;
        }, 20000));
    }

    void cleanupTestCase()
    {
        mes.reset();
        f.tearDown();
    }

    // A burst of an MES's reads and writes for a second, from a thread of its own as a
    // client on the network would: the panel's event loop runs all the while (a probe timer
    // keeps ticking) and every write lands.
    void clientBurstLeavesThePanelAnswering()
    {
        std::atomic<bool> done{false};
        std::atomic<int> reads{0};
        std::atomic<int> writes{0};
        PressconTest::EventLoopProbe probe;
        std::thread burst([&] {
            UaClient anonymous;
            if (anonymous.connect(port) != UA_STATUSCODE_GOOD) {
                done = true;
                return;
            }
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
            int n = 0;
            while (std::chrono::steady_clock::now() < until) {
                if (anonymous.value(jobName()).isValid())
                    ++reads;
                if (mes->writeString(jobName(), QStringLiteral("BURST-%1").arg(++n)) == UA_STATUSCODE_GOOD)
                    ++writes;
            }
            done = true;
        });
        QTRY_VERIFY_WITH_TIMEOUT(done.load(), 30000);
        burst.join();
        QVERIFY2(probe.ticks() >= 15,
                 qPrintable(QStringLiteral("%1 ticks, largest gap %2 ms").arg(probe.ticks()).arg(probe.largestGapMs())));
        QVERIFY(reads.load() > 10);
        QVERIFY(writes.load() > 10);
        const QString last = QStringLiteral("BURST-%1").arg(writes.load());
        QTRY_COMPARE(QString::fromUtf8(f.w->dataStore->getCString("OrderIDCode").c_str()), last);
    }

    // While 20 method calls of 5 signed-in clients wait on a controller that answers every
    // write busy, another client's reads are answered at once and a new session opens: the
    // calls wait outside the server's thread. Each of them is answered, at the latest once
    // the controller takes writes again.
    void waitingCallsHoldNoOtherClient()
    {
        std::vector<std::unique_ptr<UaClient>> clients;
        for (int c = 0; c < 5; ++c) {
            clients.push_back(std::make_unique<UaClient>(m_mesSecurity));
            QCOMPARE(clients.back()->connect(port), UA_STATUSCODE_GOOD);
        }
        auto busy = std::make_unique<BusyWrites>(*f.harness->controller());
        OtherClientTimes other;
        bool refusing = false;
        int waiting = 0;
        bool answered = false;
        std::vector<UA_StatusCode> statuses;
        {
            WaitingCalls calls(clients, 4);
            refusing = PressconTest::PageHarness::waitUntil(
                [&] { return calls.allSent() && f.harness->controller()->refusedBy(busy->id) > 0; }, 10000);
            if (refusing)
                other = OtherClientTimes::measure(port, 1500,
                                                  [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); });
            waiting = calls.unanswered();
            busy.reset();
            answered = PressconTest::PageHarness::waitUntil([&] { return calls.unanswered() == 0; }, 60000);
            statuses = calls.statuses();
        }
        QVERIFY(refusing);
        QVERIFY2(waiting > 0, "every call was answered before the other client was measured");
        QVERIFY(answered);
        for (UA_StatusCode rc : statuses)
            QVERIFY2(rc == UA_STATUSCODE_GOOD || rc == UA_STATUSCODE_BADRESOURCEUNAVAILABLE, UA_StatusCode_name(rc));
        QCOMPARE(other.failed, 0);
        QVERIFY(!other.reads.empty() && !other.sessions.empty());
        QVERIFY2(OtherClientTimes::max(other.reads) <= 200.0,
                 qPrintable(QStringLiteral("slowest read %1 ms").arg(OtherClientTimes::max(other.reads))));
        QVERIFY2(OtherClientTimes::max(other.sessions) <= 1000.0,
                 qPrintable(QStringLiteral("slowest session %1 ms").arg(OtherClientTimes::max(other.sessions))));
    }

    // The operator types an order code on the production page: the MES reads it as JobName.
    void orderCodeFromThePanel()
    {
        Mivo::Widgets::EditCString* edit = f.w->tabProducounter->orderIdEdit;
        QVERIFY(edit);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, "OP-77");
        QTest::keyClick(edit, Qt::Key_Return);
        QCOMPARE(QString::fromUtf8(f.w->dataStore->getCString("OrderIDCode").c_str()), QString("OP-77"));
        QVERIFY(f.tickUntil([this] { return mes->value(jobName()).toStringList() == QStringList{"OP-77"}; }));
    }

    // The MES writes JobName: the order code reaches the store and the production page.
    void orderCodeFromTheMes()
    {
        QCOMPARE(mes->writeString(jobName(), "MES-12"), UA_STATUSCODE_GOOD);
        QCOMPARE(QString::fromUtf8(f.w->dataStore->getCString("OrderIDCode").c_str()), QString("MES-12"));
        Mivo::Widgets::EditCString* edit = f.w->tabProducounter->orderIdEdit;
        QVERIFY(f.tickUntil([edit] { return edit->text() == "MES-12"; }));
        // An anonymous client reads it but cannot change it.
        UaClient anonymous;
        QCOMPARE(anonymous.connect(port), UA_STATUSCODE_GOOD);
        QCOMPARE(anonymous.value(jobName()).toString(), QString("MES-12"));
        QCOMPARE(anonymous.writeString(jobName(), "ANON"), UA_STATUSCODE_BADUSERACCESSDENIED);
        QCOMPARE(QString::fromUtf8(f.w->dataStore->getCString("OrderIDCode").c_str()), QString("MES-12"));
    }

    // The MES asks for a stop at the end of the cycle: on the shipped database the request
    // reaches the controller, and the call says so.
    void stopAtCycleEndReachesTheController()
    {
        QVERIFY(f.harness->setControllerBool("AlrPr2_X0F", false));
        QVERIFY(f.tickUntil([this] { return !f.w->dataStore->getValueAsBool("AlrPr2_X0F"); }));
        const UA_StatusCode rc = mes->call(UA_NODEID_NUMERIC(5, 5016), UA_NODEID_NUMERIC(5, 7011), {});
        QVERIFY2(rc == UA_STATUSCODE_GOOD, UA_StatusCode_name(rc));
        QTRY_COMPARE(f.harness->controllerInt("AlrPr2_X0F"), 1);
        // Its neighbours are left as they were.
        QCOMPARE(f.harness->controllerInt("AlrPr2_X0E"), 0);
        QCOMPARE(f.harness->controllerInt("AlrPr2_X10"), 0);
    }
};

QTEST_MAIN(TestOpcUaMainWindow)
#include "tst_opcuamainwindow.moc"
