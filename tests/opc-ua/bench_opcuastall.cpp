// Benchmark: how long another OPC UA client's read and a new session take while 20 method
// calls (jobs, counter resets, stops at the cycle's end) of 5 signed-in clients wait on a
// controller that answers every write busy; beside the same read and session with nothing
// waiting. Prints BENCH|<figure>|<measured>|<goal>|<reference> lines.
//
//   bench_opcuastall [seconds of reads under load]
#include "formctrlsoptions.h"
#include "opcuavalues.h"

#include "datastore.h"
#include "pageharness.h"
#include "processvalues.h"
#include "plcsimserver.h"
#include "recordingprocesslauncher.h"

#include "benchsettings.h"
#include "optionspagedb.h"
#include "otherclient.h"
#include "uaclient.h"
#include "waitingcalls.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The page's own variables are joined in after the connection line, so one database serves both
// formCtrlSOptions and the method calls. The entries with remote=plc refer to the connection named
// in the first line.
const QString kDb = QStringLiteral("connection plc host=@PLC_HOST@ port=@PLC_PORT@\n") + optionsPageVariables()
    + QStringLiteral(R"(
var RSMldCav int default=1 min=1 max=256 remote=plc addr=120
var SCntGodPrd int default=0 min=0 max=9999999 remote=plc addr=130
var SCntGodLot int default=100 min=0 max=9999999 remote=plc addr=132
var SHLCycT int dec=3 unit=sec default=2.1 min=0 max=999.999 remote=plc addr=134
var SLLCycT int dec=3 unit=sec default=1.9 min=0 max=999.999 remote=plc addr=136
var MSAlrPrdRch bool default=1 remote=plc addr=138
var OrderIDCode cstring len=64 default="ORD1" remote=plc addr=200
var WhareName cstring default="Widget" remote=plc addr=300
var WhareIDCode cstring default="W-1" remote=plc addr=340
var MoldIDCode cstring default="M-1" remote=plc addr=380
var HMI_ReqPrdRes int default=0 remote=plc addr=150
var AlrPr2_X0F bool default=0 remote=plc addr=152
var RvPrdPcsG int default=0
)");

// 5 x 4 gives the 20 calls. The printed figure names and the file's heading spell these numbers
// out, so they have to be changed together with the constants.
constexpr int kClients = 5;
constexpr int kCallsEach = 4;

// The fields are separated by a bar, so none of the texts may contain one. The flush gets each
// line out at once, even if a later step hangs.
void bench(const QString& figure, const QString& measured, const QString& goal, const QString& reference)
{
    std::printf("BENCH|%s|%s|%s|%s\n", qPrintable(figure), qPrintable(measured), qPrintable(goal), qPrintable(reference));
    std::fflush(stdout);
}

// Two decimals below 10 ms and none from there on: 3.456 gives "3.46 ms", 45.6 gives "46 ms".
QString ms(double v)
{
    return QString::number(v, 'f', v < 10 ? 2 : 0) + QStringLiteral(" ms");
}

// Takes the vector by value because it sorts it. With an even number of values the upper of the
// two middle ones is returned: 1, 2, 3, 4 gives 3. An empty vector gives 0.
double median(std::vector<double> v)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    // Has to be set before the QApplication exists, since its constructor picks the platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication app(argc, argv);
    // Text that is no number reads as 0 and is raised to one second. The window is used twice,
    // once idle and once under load, so the default of 3 makes about 6 seconds of reads.
    const double seconds = argc > 1 ? std::max(1.0, atof(argv[1])) : 3.0;
    const int window = int(seconds * 1000);

    QTemporaryDir settingsDir;
    // Comes before the page is built and the server started, so that the port the clients connect
    // to is the one in the settings. The directory object has to live until the end of main,
    // because it removes the settings when it goes.
    const int port = benchServerSettings(settingsDir);
    RecordingProcessLauncher launcher;
    PressconTest::PageHarness harness(kDb, PressconTest::PageHarness::WithController);
    if (!harness.isReady() || !harness.waitOnline()) {
        std::fprintf(stderr, "harness: %s\n", qPrintable(harness.error()));
        return 1;
    }
    PanelState::applicationDir = harness.dir();
    // The same name and password go into security below, for the clients to sign in with.
    harness.store()->userManager().addUser(Mivo::User("mes", "mes-pw", 3));
    UaClient::Security security;
    UaClient::makeCertificate(security.certificate, security.key);
    QDir(harness.dir()).mkpath("opcua/trusted");
    {
        // The client certificate is put in place before the click that starts the server.
        QFile f(harness.filePath("opcua/trusted/bench-client.der"));
        if (!f.open(QIODevice::WriteOnly))
            return 1;
        f.write(security.certificate);
    }
    auto* page = harness.build<formCtrlSOptions>();
    PressconTest::PageHarness::click(page->findChild<QPushButton*>("pushButton"));
    auto* log = page->findChild<QLabel*>("eu77_log");
    // The label's text is the sign that the server is up. waitUntil gives it up to 120 seconds.
    if (!PressconTest::PageHarness::waitUntil([log] { return log->text().startsWith("Server OPC UA Status"); }, 120000)) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    {
        // Read once the server is up, and before the first UaClient is made, because the clients
        // are constructed from the finished security data.
        QFile f(harness.filePath("opcua/server_cert.der"));
        f.open(QIODevice::ReadOnly);
        security.serverCertificate = f.readAll();
    }
    security.user = "mes";
    security.password = "mes-pw";
    std::vector<std::unique_ptr<UaClient>> clients;
    for (int c = 0; c < kClients; ++c) {
        clients.push_back(std::make_unique<UaClient>(security));
        if (clients.back()->connect(port) != UA_STATUSCODE_GOOD) {
            std::fprintf(stderr, "a signed-in client could not connect\n");
            return 1;
        }
    }
    // Run over and over in this thread by measure() while the other client works in its own
    // thread, so the page's event loop keeps turning. One call handles events for at most about 5
    // ms.
    const auto events = [] { QCoreApplication::processEvents(QEventLoop::AllEvents, 5); };

    // The baseline is taken before the refusal rule exists and before a method call is sent.
    const OtherClientTimes idle = OtherClientTimes::measure(port, window, events);

    ControllerSim::PlcSimServer::Refusal busy;
    busy.kind = ControllerSim::PlcSimServer::Refusal::Writes;
    busy.exception = 6;
    // The rule's id is kept to count the writes it refused and to take it away again.
    const int rule = harness.controller()->addRefusal(busy);
    OtherClientTimes loaded;
    int waiting = 0;
    int calls = 0;
    {
        WaitingCalls sent(clients, kCallsEach);
        calls = sent.size();
        // Measuring starts once the calls are out and the controller has refused at least one
        // write, so that the window falls in the busy state. The result is not checked: after 10
        // seconds the measurement goes ahead, and the printed state tells how many calls were
        // waiting.
        PressconTest::PageHarness::waitUntil(
            [&] { return sent.allSent() && harness.controller()->refusedBy(rule) > 0; }, 10000);
        loaded = OtherClientTimes::measure(port, window, events);
        // Has to be counted before the rule is removed, since the calls can finish from then on.
        waiting = sent.unanswered();
        harness.controller()->removeRefusal(rule);
        // Lets the calls get their answers while the clients and this block's WaitingCalls still
        // exist.
        PressconTest::PageHarness::waitUntil([&] { return sent.unanswered() == 0; }, 120000);
    }

    const auto maxOf = &OtherClientTimes::max;
    const QString state = QStringLiteral("%1 of %2 calls still waiting at the end, %3 reads, %4 failed")
                              .arg(waiting)
                              .arg(calls)
                              .arg(loaded.reads.size())
                              .arg(loaded.failed);
    // Without a single good read, max() would return 0 and look like a goal met, so the line says
    // "not measured" and gives the counts instead.
    bench(QStringLiteral("another OPC UA client's read while 20 method calls of 5 clients wait on a busy controller "
                         "(max over %1 s)")
              .arg(seconds),
          loaded.reads.empty() ? QStringLiteral("not measured (%1)").arg(state) : ms(maxOf(loaded.reads)),
          QStringLiteral("< 200 ms"),
          QStringLiteral("no calls waiting: max %1, median %2; under the calls median %3; %4")
              .arg(ms(maxOf(idle.reads)), ms(median(idle.reads)), ms(median(loaded.reads)), state));
    bench(QStringLiteral("a new OPC UA session's open time in the same state (max)"),
          loaded.sessions.empty() ? QStringLiteral("not measured (%1)").arg(state) : ms(maxOf(loaded.sessions)),
          QStringLiteral("< 1000 ms"),
          QStringLiteral("no calls waiting: max %1, median %2").arg(ms(maxOf(idle.sessions)), ms(median(idle.sessions))));
    // The clients are closed while the server still runs; only then is it stopped.
    clients.clear();
    PressconTest::PageHarness::click(page->findChild<QPushButton*>("pbStopOPC"));
    return 0;
}
