// Benchmark: how long the GUI thread spends in the OPC UA server's GUI-side calls - the
// value push update_UA_var (as at every good part) and the job-list event - while an
// open62541 client reads 100 nodes in a loop; and how soon a pushed value reaches a client.
// Prints BENCH|<figure>|<measured>|<goal>|<reference> lines.
//
//   bench_opcuaupdate [calls]
#include "formctrlsoptions.h"
#include "opcuavalues.h"
#include "pageharness.h"
#include "processvalues.h"
#include "recordingprocesslauncher.h"
#include "mivo/widgets/editinteger.h"

#include "benchsettings.h"
#include "optionspagedb.h"
#include "uaclient.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

// No connection line and no remote entries here, unlike the stall benchmark: this one runs without
// a controller.
const QString kDb = optionsPageVariables() + QStringLiteral(R"(
var SCntGodPrd int default=0
var SHLCycT int dec=3 default=21.0
var SLLCycT int dec=3 default=19.0
var RvPrdPcsG int default=0
var OrderIDCode cstring len=64 default="B1"
)");

// Picks the nearest sample without interpolating: index p x (n - 1), rounded. For 100 values and p
// = 0.99 that is 98.01, so index 98; p = 1 gives the last one, and the min keeps the index inside
// the vector. An empty vector gives 0.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    const size_t i = std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5));
    return v[i];
}

// Three decimals below 10 ms, because the goal is 2 ms and a coarser figure would hide the
// differences.
QString ms(double v)
{
    return QString::number(v, 'f', v < 10 ? 3 : 1) + QStringLiteral(" ms");
}

void bench(const QString& figure, const QString& measured, const QString& goal, const QString& reference)
{
    std::printf("BENCH|%s|%s|%s|%s\n", qPrintable(figure), qPrintable(measured), qPrintable(goal), qPrintable(reference));
    std::fflush(stdout);
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication app(argc, argv);
    // At least 10 calls, also when the argument is no number.
    const int calls = argc > 1 ? std::max(10, atoi(argv[1])) : 2000;

    QTemporaryDir settingsDir;
    const int port = benchServerSettings(settingsDir);
    RecordingProcessLauncher launcher;
    PressconTest::PageHarness harness(kDb);
    if (!harness.isReady()) {
        std::fprintf(stderr, "harness: %s\n", qPrintable(harness.error()));
        return 1;
    }
    PanelState::applicationDir = harness.dir();
    auto* page = harness.build<formCtrlSOptions>();
    auto* field = new Mivo::Widgets::EditInteger;
    field->setVariableName("SCntGodPrd");
    harness.adopt(field, false);
    // update_UA_var has an int and a QString overload, so the cast picks one. Both objects live in
    // this thread, so the slot runs inside the emit, and timing the emit times the slot.
    QObject::connect(field, &Mivo::Widgets::EditInteger::integerVariableValueChanged, page,
                     static_cast<void (formCtrlSOptions::*)(int)>(&formCtrlSOptions::update_UA_var));
    PressconTest::PageHarness::click(page->findChild<QPushButton*>("pushButton"));
    auto* log = page->findChild<QLabel*>("eu77_log");
    if (!PressconTest::PageHarness::waitUntil([log] { return log->text().startsWith("Server OPC UA Status"); }, 120000)) {
        std::fprintf(stderr, "the server did not start\n");
        return 1;
    }
    // The callbacks are registered right after the first serving step.
    QThread::msleep(200);
    QCoreApplication::processEvents();

    // A client reads 100 nodes per request, in a loop, from its own thread.
    std::atomic<bool> reading{true};
    // Counted up in the reader's thread and read in this one, hence atomic.
    std::atomic<long> reads{0};
    std::thread reader([&] {
        UaClient client;
        if (client.connect(port) != UA_STATUSCODE_GOOD)
            return;
        std::vector<UA_ReadValueId> items(100);
        for (size_t i = 0; i < items.size(); ++i) {
            UA_ReadValueId_init(&items[i]);
            // Nodes 6010 to 6109 of namespace 5, which include node 6036 that the probe reads
            // further down.
            items[i].nodeId = UA_NODEID_NUMERIC(5, UA_UInt32(6010 + i));
            items[i].attributeId = UA_ATTRIBUTEID_VALUE;
        }
        UA_ReadRequest request;
        UA_ReadRequest_init(&request);
        // The request only borrows the vector's storage, so items must outlive the loop and the
        // request itself is not cleared.
        request.nodesToRead = items.data();
        request.nodesToReadSize = items.size();
        while (reading) {
            UA_ReadResponse response = UA_Client_Service_read(client.handle(), request);
            // Each response owns memory that has to be released before the next turn.
            UA_ReadResponse_clear(&response);
            ++reads;
        }
    });
    // Timing starts after ten finished requests, so the first pushes already run beside a reading
    // client.
    while (reads < 10)
        QThread::msleep(10);

    std::vector<double> push;
    std::vector<double> event;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < calls; ++i) {
        QElapsedTimer t;
        t.start();
        // Emitting the signal directly stands for a changed value; the time taken is that of the
        // page's slot.
        emit field->integerVariableValueChanged(i);
        push.push_back(t.nsecsElapsed() / 1e6);
        // The job-list event is timed at every tenth push: 2000 calls give 200 samples of it.
        if (i % 10 == 0) {
            t.restart();
            page->joblist_request_event();
            event.push_back(t.nsecsElapsed() / 1e6);
        }
        // Event handling and the pause lie outside the timed spans. They spread the pushes out so
        // that many client reads fall between them.
        QCoreApplication::processEvents();
        QThread::usleep(500);
    }
    // Time and read count are both taken here, so the probe phase below does not enter the reads
    // per second.
    const double seconds = clock.elapsed() / 1000.0;
    const long readCount = reads;

    // How soon a pushed value reaches a client (the server thread applies it).
    std::vector<double> arrival;
    {
        UaClient probe;
        if (probe.connect(port) == UA_STATUSCODE_GOOD) {
            for (int i = 0; i < 50; ++i) {
                // Each round pushes a new number, and with the default call count these lie above
                // those of the loop before, so an old value cannot pass for an arrived one.
                const int value = 100000 + i;
                QElapsedTimer t;
                t.start();
                emit field->integerVariableValueChanged(value);
                // Polls without a pause or event handling, so that little is added to the measured
                // time. Each turn is a full client read, so the result includes at least one round
                // trip. After 2 seconds the round is given up and its time recorded as it is.
                while (probe.value(UA_NODEID_NUMERIC(5, 6036)).toULongLong() != quint64(value) && t.elapsed() < 2000)
                    ;
                arrival.push_back(t.nsecsElapsed() / 1e6);
            }
        }
    }
    // The reader ends after its current request. It must be joined before main returns, because
    // destroying a joinable std::thread terminates the program, and it is done before the server
    // is stopped.
    reading = false;
    reader.join();

    // Both kinds of call go into one distribution: by default 2000 + 200 = 2200 samples, of which
    // p99 is the one at index 2177.
    std::vector<double> all = push;
    all.insert(all.end(), event.begin(), event.end());
    const QString reference = QStringLiteral("before: server lock held while the server waited for the network, median 485 ms");
    bench(QStringLiteral("OPC UA GUI-side update p99 (update_UA_var and job-list event, client reading 100 nodes)"),
          ms(percentile(all, 0.99)), QStringLiteral("< 2 ms"), reference);
    bench(QStringLiteral("OPC UA GUI-side update median"), ms(percentile(all, 0.5)), QStringLiteral("< 2 ms"), reference);
    bench(QStringLiteral("OPC UA GUI-side update max"), ms(percentile(all, 1.0)), QStringLiteral("-"), reference);
    // The lower bound keeps the division from having a zero divisor.
    bench(QStringLiteral("OPC UA client reads of 100 nodes during the updates"),
          QString::number(readCount / std::max(seconds, 0.001), 'f', 0) + QStringLiteral(" /s"), QStringLiteral("-"),
          QStringLiteral("-"));
    bench(QStringLiteral("OPC UA pushed value seen by a client, median"), ms(percentile(arrival, 0.5)),
          QStringLiteral("< 50 ms"), QStringLiteral("work handed to the server thread, which the hand-over wakes"));
    PressconTest::PageHarness::click(page->findChild<QPushButton*>("pbStopOPC"));
    return 0;
}
