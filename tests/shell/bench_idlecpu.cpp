// Benchmark: CPU time of the idle panel - all pages created, the refresh cycle and the
// housekeeping timer running, the controller stand-in on loopback - scaled to one minute,
// as the median of several windows.
//
//   bench_idlecpu [runs] [seconds per run]
#include "formgeneral.h"
#include "pageharness.h"
#include "recordingprocesslauncher.h"
#include "shellfixture.h"

#include <datastore.h>
#include <pollrates.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Sums user and system time of all threads of this process since it started, so a single reading
// means little; main subtracts two readings taken around the window.
double cpuSeconds()
{
    rusage u {};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Takes a copy because sorting reorders it. The list must not be empty: main ensures that with at
// least one run, each adding a figure or ending the program. {1, 2, 4, 9} gives 3.
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

} // namespace

int main(int argc, char* argv[])
{
    // Has to be set before QApplication is constructed, which picks the platform plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication app(argc, argv);
    // atoi yields 0 for text that is no number, so such an argument gives 1 run, not the default
    // 3.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 3;
    const int seconds = argc > 2 ? std::max(1, atoi(argv[2])) : 10;

    ShellTest::IsolatedSettings settings;
    ShellTest::BoxRecorder boxes;
    RecordingProcessLauncher launcher;
    std::vector<double> perMinute;
    for (int run = 0; run < runs; ++run) {
        PressconTest::PageHarness harness(ShellTest::dbFixture(), PressconTest::PageHarness::WithController);
        if (!harness.isReady()) {
            std::fprintf(stderr, "harness: %s\n", qPrintable(harness.error()));
            return 1;
        }
        PanelState::applicationDir = harness.dir();
        auto* w = new formGeneral;
        w->keyboardConnectionName = QStringLiteral("no-keyboard-bus");
        w->exitProgram = [](int) {};
        w->show();
        if (!PressconTest::PageHarness::waitUntil([w] { return w->pagesLoaded; }, 30000)) {
            std::fprintf(stderr, "pages not loaded\n");
            return 1;
        }
        QTest::qWait(2000); // settle
        const double before = cpuSeconds();
        // qWait keeps the event loop turning, so the panel's timers still fire; a plain sleep
        // would halt the GUI thread's work being measured.
        QTest::qWait(seconds * 1000);
        const double used = cpuSeconds() - before;
        // 0.5 s used in a 10 s window becomes 3.0 s per minute.
        perMinute.push_back(used * 60.0 / seconds);
        std::printf("run %d: %.3f s CPU in %d s idle (%.2f s per minute)\n", run + 1, used, seconds,
                    used * 60.0 / seconds);
        // What the link reads at which rate at the end of the window.
        int rates[3] = {0, 0, 0};
        // The enum value is the array index, so PollRate must stay within 0 to 2.
        for (const auto& p : w->dataStore->remotePoints())
            ++rates[int(Mivo::pollRate(*w->dataStore, p.index))];
        std::printf("link points: %d fast, %d slow, %d skipped\n", rates[int(Mivo::PollRate::Fast)],
                    rates[int(Mivo::PollRate::Slow)], rates[int(Mivo::PollRate::Skip)]);
        std::fflush(stdout);
        // Deleted before the harness, which is destroyed at the end of this loop pass.
        delete w;
    }
    std::printf("median of %d runs: %.2f s CPU per minute of idle panel\n", runs, median(perMinute));
    return 0;
}
