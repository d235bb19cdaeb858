// Benchmark: a manual command through the main window as the panel runs (timers on) against
// the controller stand-in on loopback answering every request 0, 5 and 20 ms late. The
// operator presses "Mold open" on the manual panel with the mouse, holds it about 300 ms and
// lets go, again and again:
//  - press -> the controller receiving the 1 of HMI_MCmdClOp, release -> the controller
//    receiving its 0 (the time from the mouse event to the write request's arrival);
//  - reference: a raw libmodbus write of the same register on a connection of its own to the
//    same controller, while the panel goes on polling it (from the call to the arrival);
//  - a second key ("Mold close") pressed 2 ms after "Mold open" is released, answers 20 ms
//    late: its press -> its 1 at the controller (reference: the release's 0);
//  - the age of values on show (the header's mould position RActPosCl, the Thermoregulation
//    page's PVTeZ0, that page shown) over 20 s, answers 20 and 50 ms late: the longest time
//    between two reads of each at the controller (reference: the requests between two of its
//    reads, and the same with answers at once).
// Prints BENCH|<figure>|<measured>|<goal>|<reference> lines, one pair per answer delay. Every
// wait has its limit and a watchdog ends the program when the whole run takes too long: a
// figure not measured says why instead of a number.
//
//   bench_command [presses] [limit in seconds]
#include "mainwindowfixture.h"

#include "mancom.h"

#include "datastore.h"
#include "plcsimserver.h"

#include <mivo/widgets/pushbutton.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QWindow>

#include <modbus.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using Clock = std::chrono::steady_clock;
using ControllerSim::PlcSimServer;
using Mivo::Widgets::PushButton;

namespace {

const int kDelays[] = {0, 5, 20};
const int kAgeDelays[] = {20, 50};
constexpr int kAgeSeconds = 20;
constexpr int kHoldMs = 300;
constexpr int kSeenLimitMs = 5000; // a write not received so long after its event counts as missing

const std::pair<const char*, int> kMachine[] = {{"EnAutoLogin", 0}};

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

// Waits, the event loop running, until `done` holds or `ms` have passed.
bool within(int ms, const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Lets the event loop run for `ms`.
void run(int ms)
{
    within(ms, [] { return false; });
}

// The figures of one answer delay; a failure instead of them when they could not be measured.
struct Round {
    std::vector<double> press, release, raw;
    int pressMissing = 0, releaseMissing = 0;
    int owedAtPress = 0; // presses begun while the take-back before was not settled yet
    QString failure;
};

QString figure(const char* what, int delay, int presses)
{
    return QStringLiteral("%1 to register, answers %2 ms late (median / max of %3)")
        .arg(QLatin1String(what))
        .arg(delay)
        .arg(presses);
}

QString goal(int delay)
{
    return QStringLiteral("max < %1 ms").arg(delay + 20);
}

QString medianMax(std::vector<double> v)
{
    if (v.empty())
        return QStringLiteral("-");
    std::sort(v.begin(), v.end());
    return QStringLiteral("%1 / %2 ms").arg(v[(v.size() - 1) / 2], 0, 'f', 1).arg(v.back(), 0, 'f', 1);
}

// The BENCH lines, printed whole by one thread at a time (the main one or the watchdog).
class Output {
public:
    explicit Output(int presses) : m_presses(presses) {}

    void print(int delay, const Round& r)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        const QString reference = r.raw.size() == size_t(m_presses) ? QStringLiteral("raw write ") + medianMax(r.raw)
                                                                     : QStringLiteral("raw write not measured");
        line(figure("press", delay, m_presses), measured(r, r.press, r.pressMissing), goal(delay), reference);
        line(figure("release", delay, m_presses), measured(r, r.release, r.releaseMissing), goal(delay), reference);
        m_printed.push_back(delay);
    }
    // The rounds not printed yet, as not measured for `why`.
    void printMissing(const QString& why)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        for (int delay : kDelays)
            if (std::find(m_printed.begin(), m_printed.end(), delay) == m_printed.end())
                for (const char* what : {"press", "release"})
                    line(figure(what, delay, m_presses), QStringLiteral("not measured: ") + why, goal(delay), QStringLiteral("-"));
    }

private:
    QString measured(const Round& r, const std::vector<double>& times, int missing) const
    {
        if (!r.failure.isEmpty())
            return QStringLiteral("not measured: ") + r.failure
                + (times.empty() ? QString() : QStringLiteral(" (before it: %1)").arg(medianMax(times)));
        QString text = medianMax(times);
        if (missing > 0)
            text += QStringLiteral("; %1 of %2 not received within %3 s").arg(missing).arg(m_presses).arg(kSeenLimitMs / 1000);
        return text;
    }
    static void line(const QString& figure, const QString& measured, const QString& goal, const QString& reference)
    {
        std::printf("BENCH|%s|%s|%s|%s\n", qPrintable(figure), qPrintable(measured), qPrintable(goal),
                    qPrintable(reference));
        std::fflush(stdout);
    }

    const int m_presses;
    std::mutex m_mutex;
    std::vector<int> m_printed;
};

// Ends the program when the run is not done within its limit, with a line for every figure
// not printed yet and what the bench was doing.
class Watchdog {
public:
    Watchdog(Output& out, int limitS) : m_out(out)
    {
        m_thread = std::thread([this, limitS] {
            std::unique_lock<std::mutex> lk(m_mutex);
            if (m_cv.wait_for(lk, std::chrono::seconds(limitS), [this] { return m_done; }))
                return;
            const QString why = QStringLiteral("no end within %1 s, while %2").arg(limitS).arg(m_doing);
            lk.unlock();
            std::fprintf(stderr, "bench_command: %s\n", qPrintable(why));
            m_out.printMissing(why);
            std::_Exit(1);
        });
    }
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lk(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }
    void doing(const QString& what)
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        m_doing = what;
    }

private:
    Output& m_out;
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    QString m_doing = QStringLiteral("starting");
    std::thread m_thread;
};

class CommandBench {
public:
    CommandBench(ShellTest::MainWindowFixture& f, Watchdog& watchdog, int presses)
        : f(f), w(f.w), m_watchdog(watchdog), m_presses(presses)
    {
    }

    // The key and its register; a reason when they are not there.
    QString prepare()
    {
        const Mivo::DataStore& db = *f.harness->store();
        const int index = db.indexOf("HMI_MCmdClOp");
        const int close = db.indexOf("HMI_MCmdClCl");
        for (const auto& p : db.remotePoints()) {
            if (p.index == index) {
                m_address = p.address;
                m_registers = p.nRegisters;
            }
            if (p.index == close)
                m_closeAddress = p.address;
        }
        if (m_address < 0)
            return QStringLiteral("HMI_MCmdClOp is no controller variable");
        // The harness's own store loaded the database before the window loaded it again: its
        // link is stopped, so that the controller serves only the window's link, as in the
        // panel.
        if (f.harness->store().get() == w->dataStore.get())
            return QStringLiteral("the window has no store of its own");
        f.harness->store()->shutdown();
        m_key = w->manualPanel->findChild<PushButton*>(QStringLiteral("ComMoldOpen"));
        if (!m_key || !m_key->holdToRun())
            return QStringLiteral("no hold key \"Mold open\" (ComMoldOpen) on the manual panel");
        w->loginOverlay->hide();
        f.signIn(QStringLiteral("service"), 100);
        return QString();
    }

    Round measure(int delay)
    {
        Round r;
        controller().setAnswerDelay(delay);
        m_watchdog.doing(QStringLiteral("the link settled at %1 ms").arg(delay));
        if (!settled())
            r.failure = QStringLiteral("the link did not read the controller answering %1 ms late").arg(delay);
        for (int i = 0; i < m_presses && r.failure.isEmpty(); ++i) {
            m_watchdog.doing(QStringLiteral("press %1 of %2 at %3 ms").arg(i + 1).arg(m_presses).arg(delay));
            r.failure = pressOnce(i, r);
        }
        for (int i = 0; i < m_presses && r.failure.isEmpty(); ++i) {
            m_watchdog.doing(QStringLiteral("raw write %1 of %2 at %3 ms").arg(i + 1).arg(m_presses).arg(delay));
            if (!rawWrite(i, r))
                break;
        }
        closeRaw();
        return r;
    }

    // "Mold close" pressed 2 ms after "Mold open" is released: the press to its 1 at the
    // controller, and (reference) the release to its 0. A failure instead when not measured.
    QString secondCommand(int delay, std::vector<double>& second, std::vector<double>& release)
    {
        PushButton* other = w->manualPanel->findChild<PushButton*>(QStringLiteral("ComMoldClose"));
        if (!other || !other->holdToRun())
            return QStringLiteral("no hold key \"Mold close\" (ComMoldClose) on the manual panel");
        controller().setAnswerDelay(delay);
        if (!settled())
            return QStringLiteral("the link did not read the controller answering %1 ms late").arg(delay);
        const QPoint otherCentre = other->mapTo(w, other->rect().center());
        for (int i = 0; i < m_presses; ++i) {
            m_watchdog.doing(QStringLiteral("second command %1 of %2 at %3 ms").arg(i + 1).arg(m_presses).arg(delay));
            const QString wrong = idle();
            if (!wrong.isEmpty())
                return wrong + QStringLiteral(" before second command %1").arg(i + 1);
            if (!within(5000, [&] { return f.harness->controllerInt("HMI_MCmdClCl") == 0; }))
                return QStringLiteral("the controller still holds HMI_MCmdClCl 1");
            run(150 + (i * 37) % 120);
            QTest::mousePress(window(), Qt::LeftButton, {}, keyCentre());
            run(kHoldMs + (i * 13) % 40);
            const size_t before = controller().writeRequests().size();
            const Clock::time_point released = Clock::now();
            QTest::mouseRelease(window(), Qt::LeftButton, {}, keyCentre());
            within(2, [] { return false; });
            const Clock::time_point pressed = Clock::now();
            QTest::mousePress(window(), Qt::LeftButton, {}, otherCentre);
            std::optional<Clock::time_point> zero, one;
            within(kSeenLimitMs, [&] {
                zero = arrival(before, 0);
                one = arrivalOf(m_closeAddress, before, 1);
                return zero && one;
            });
            run(kHoldMs);
            QTest::mouseRelease(window(), Qt::LeftButton, {}, otherCentre);
            if (!zero || !one)
                return QStringLiteral("second command %1: %2 not received").arg(i + 1).arg(zero ? "its 1" : "the 0");
            release.push_back(msBetween(released, *zero));
            second.push_back(msBetween(pressed, *one));
        }
        return QString();
    }

    // The longest time between two reads of each value at the controller over `seconds`,
    // the Thermoregulation page shown, and the median of requests between two of its reads.
    struct Age {
        QString name;
        double longestMs = 0;
        double requestsBetween = 0;
    };
    QString valueAges(int delay, int seconds, std::vector<Age>& ages)
    {
        w->menuChoosedPage(QStringLiteral("menuHeating0"));
        controller().setAnswerDelay(delay);
        if (!settled())
            return QStringLiteral("the link did not read the controller answering %1 ms late").arg(delay);
        run(2000); // the passes at the new delay have begun
        const Mivo::DataStore& db = *w->dataStore;
        struct Watched {
            int address = -1;
            long reads = 0;
            long requests = 0;
            Clock::time_point at{};
            std::vector<double> gaps;
            std::vector<double> between;
        };
        std::vector<Watched> watched;
        for (const Age& a : ages) {
            Watched v;
            const int index = db.indexOf(a.name.toStdString());
            for (const auto& p : db.remotePoints())
                if (p.index == index)
                    v.address = p.address;
            if (v.address < 0)
                return a.name + QStringLiteral(" is no controller variable");
            v.reads = controller().readsOf(v.address);
            v.requests = controller().stats().readRequests;
            v.at = Clock::now();
            watched.push_back(v);
        }
        m_watchdog.doing(QStringLiteral("the values' ages at %1 ms").arg(delay));
        within(seconds * 1000, [&] {
            const Clock::time_point now = Clock::now();
            const long requests = controller().stats().readRequests;
            for (Watched& v : watched) {
                const long reads = controller().readsOf(v.address);
                if (reads != v.reads) {
                    v.gaps.push_back(msBetween(v.at, now));
                    v.between.push_back(double(requests - v.requests));
                    v.reads = reads;
                    v.requests = requests;
                    v.at = now;
                }
            }
            return false;
        });
        for (size_t k = 0; k < ages.size(); ++k) {
            Watched& v = watched[k];
            // Also the time since its last read, when it was not read again at the end.
            v.gaps.push_back(msBetween(v.at, Clock::now()));
            ages[k].longestMs = *std::max_element(v.gaps.begin(), v.gaps.end());
            std::sort(v.between.begin(), v.between.end());
            ages[k].requestsBetween = v.between.empty() ? 0 : v.between[v.between.size() / 2];
        }
        return QString();
    }

private:
    PlcSimServer& controller() const { return *f.harness->controller(); }
    QWindow* window() const { return w->windowHandle(); }
    QPoint keyCentre() const { return m_key->mapTo(w, m_key->rect().center()); }

    // The link answered at the new delay: a few reads served after it, online.
    bool settled()
    {
        const long before = controller().stats().readRequests;
        return PressconTest::PageHarness::waitUntil(
            [&] { return w->dataStore->isOnline() && controller().stats().readRequests >= before + 5; }, 10000);
    }

    // The arrival of the first write request from the `from`th on that the controller took
    // and that carries `value` into the register; none yet when there is none.
    std::optional<Clock::time_point> arrival(size_t from, uint16_t value) const
    {
        return arrivalOf(m_address, from, value);
    }
    std::optional<Clock::time_point> arrivalOf(int address, size_t from, uint16_t value) const
    {
        const auto writes = controller().writeRequests();
        for (size_t i = from; i < writes.size(); ++i) {
            const auto& req = writes[i];
            if (req.exception != 0 || req.kept || address < req.address
                || address + m_registers > req.address + req.count)
                continue;
            uint16_t v = 0;
            for (int k = 0; k < m_registers; ++k)
                v |= req.values[size_t(address - req.address + k)];
            if (v == value)
                return req.at;
        }
        return std::nullopt;
    }

    // The key shown, free to touch and the command off at the controller, before each press.
    QString idle()
    {
        if (manualPanelBack() && within(5000, [&] {
                return w->dataStore->isOnline() && m_key->isVisible() && m_key->isEnabled()
                    && w->childAt(keyCentre()) == m_key && !m_key->isHolding()
                    && f.harness->controllerInt("HMI_MCmdClOp") == 0;
            }))
            return QString();
        if (!w->dataStore->isOnline())
            return QStringLiteral("the link is down");
        if (PanelState::currentAccessLevel < 1)
            return QStringLiteral("the operator was signed out");
        if (w->childAt(keyCentre()) != m_key)
            return QStringLiteral("\"Mold open\" cannot be touched (under %1)")
                .arg(w->childAt(keyCentre()) ? w->childAt(keyCentre())->objectName() : QStringLiteral("nothing"));
        return QStringLiteral("the controller still holds HMI_MCmdClOp 1");
    }
    // The writes of the register the controller saw from the `from`th on, timed from `since`.
    void tellWrites(Clock::time_point since, size_t from) const
    {
        const auto writes = controller().writeRequests();
        for (size_t i = from; i < writes.size(); ++i)
            if (writes[i].address <= m_address && m_address < writes[i].address + writes[i].count)
                std::printf("  %6.0f ms: write of %d, exception %d%s\n", msBetween(since, writes[i].at),
                             writes[i].values[size_t(m_address - writes[i].address)], writes[i].exception,
                             writes[i].kept ? ", kept" : "");
        std::printf("  take-backs owed now: %d\n", w->dataStore->pendingTakeBacks());
        std::fflush(stdout);
    }
    // The manual panel in view, no slide under way.
    bool manualPanelBack()
    {
        if (w->manualPanel->y() != 1080)
            w->showManualPanel();
        return within(3000, [&] { return w->manualPanel->y() == 1080; });
    }

    QString pressOnce(int i, Round& r)
    {
        const QString wrong = idle();
        if (!wrong.isEmpty()) {
            std::printf("bench_command: %s before press %d; since the press before:\n", qPrintable(wrong), i + 1);
            tellWrites(m_lastPress, m_lastFrom);
            return wrong + QStringLiteral(" before press %1").arg(i + 1);
        }
        // Pauses that do not keep step with the link's passes.
        run(150 + (i * 37) % 120);
        if (w->dataStore->pendingTakeBacks() > 0)
            ++r.owedAtPress;

        const size_t beforePress = controller().writeRequests().size();
        const Clock::time_point pressed = Clock::now();
        m_lastPress = pressed;
        m_lastFrom = beforePress;
        QTest::mousePress(window(), Qt::LeftButton, {}, keyCentre());
        // Held about kHoldMs, a little longer or shorter each time.
        std::optional<Clock::time_point> one;
        within(kHoldMs + (i * 13) % 40, [&] {
            if (!one)
                one = arrival(beforePress, 1);
            return false;
        });
        const size_t beforeRelease = controller().writeRequests().size();
        const Clock::time_point released = Clock::now();
        QTest::mouseRelease(window(), Qt::LeftButton, {}, keyCentre());
        std::optional<Clock::time_point> zero;
        within(kSeenLimitMs, [&] {
            zero = arrival(beforeRelease, 0);
            return bool(zero);
        });
        // A 1 that came after the release still counts for its press, if it came before the 0.
        if (!one) {
            const auto late = arrival(beforePress, 1);
            if (late && (!zero || *late <= *zero))
                one = late;
        }
        if (one)
            r.press.push_back(msBetween(pressed, *one));
        else
            ++r.pressMissing;
        if (zero)
            r.release.push_back(msBetween(released, *zero));
        else
            ++r.releaseMissing;
        return QString();
    }

    // One raw write of the register's 0 (what it holds) on a connection of its own; false,
    // with the failure in the round, when it could not be made.
    bool rawWrite(int i, Round& r)
    {
        if (!m_raw) {
            m_raw = modbus_new_tcp(qPrintable(f.harness->controllerHost()), f.harness->controllerPort());
            if (!m_raw || modbus_connect(m_raw) != 0) {
                r.failure = QStringLiteral("the raw connection to the controller failed");
                closeRaw();
                return false;
            }
            modbus_set_response_timeout(m_raw, 2, 0);
        }
        // The panel goes on polling between the writes.
        run(40 + (i * 29) % 60);
        const std::vector<uint16_t> zeros(size_t(m_registers), 0);
        const size_t before = controller().writeRequests().size();
        const Clock::time_point called = Clock::now();
        if (modbus_write_registers(m_raw, m_address, m_registers, zeros.data()) != m_registers) {
            r.failure = QStringLiteral("the raw write %1 failed: %2").arg(i + 1).arg(QLatin1String(modbus_strerror(errno)));
            return false;
        }
        const auto at = arrival(before, 0);
        if (!at) {
            r.failure = QStringLiteral("the controller recorded no raw write %1").arg(i + 1);
            return false;
        }
        r.raw.push_back(msBetween(called, *at));
        return true;
    }
    void closeRaw()
    {
        if (m_raw) {
            modbus_close(m_raw);
            modbus_free(m_raw);
        }
        m_raw = nullptr;
    }

    ShellTest::MainWindowFixture& f;
    formGeneral* w;
    Watchdog& m_watchdog;
    const int m_presses;
    PushButton* m_key = nullptr;
    int m_address = -1;
    int m_closeAddress = -1;
    int m_registers = 1;
    modbus_t* m_raw = nullptr;
    Clock::time_point m_lastPress{};
    size_t m_lastFrom = 0;
};

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication app(argc, argv);
    const int presses = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const int limitS = argc > 2 ? std::max(10, atoi(argv[2])) : 600;

    Output out(presses);
    Watchdog watchdog(out, limitS);
    ShellTest::MainWindowFixture f;
    // The refresh and housekeeping ticks run as in the panel.
    f.stopTimers = false;
    watchdog.doing(QStringLiteral("the main window was built"));
    if (!f.setUpHolding(kMachine, false)) {
        std::fprintf(stderr, "bench_command: %s\n", qPrintable(f.error));
        out.printMissing(QStringLiteral("the main window was not built: ") + f.error);
        return 1;
    }
    CommandBench bench(f, watchdog, presses);
    const QString wrong = bench.prepare();
    if (!wrong.isEmpty()) {
        std::fprintf(stderr, "bench_command: %s\n", qPrintable(wrong));
        out.printMissing(wrong);
        f.tearDown();
        return 1;
    }
    for (int delay : kDelays) {
        const Round r = bench.measure(delay);
        out.print(delay, r);
        std::printf("bench_command: answers %d ms late: %d of %d presses began while the take-back before was still "
                    "owed (taken, not yet read back)\n",
                    delay, r.owedAtPress, presses);
        std::fflush(stdout);
    }
    {
        std::vector<double> second, release;
        const QString wrong = bench.secondCommand(20, second, release);
        const QString what = QStringLiteral("second key's press 2 ms after a release to register, answers 20 ms late "
                                            "(median / max of %1)").arg(presses);
        std::printf("BENCH|%s|%s|max < 40 ms|the release's 0 %s\n", qPrintable(what),
                    qPrintable(wrong.isEmpty() ? medianMax(second) : QStringLiteral("not measured: ") + wrong),
                    qPrintable(medianMax(release)));
        std::fflush(stdout);
    }
    double atOnce = 0;
    for (const int delay : {0, kAgeDelays[0], kAgeDelays[1]}) {
        std::vector<CommandBench::Age> ages{{QStringLiteral("RActPosCl")}, {QStringLiteral("PVTeZ0")}};
        const QString wrong = bench.valueAges(delay, delay == 0 ? 5 : kAgeSeconds, ages);
        if (delay == 0) {
            atOnce = ages[0].requestsBetween;
            continue;
        }
        for (const CommandBench::Age& a : ages) {
            const QString what = QStringLiteral("age of %1 on show, answers %2 ms late (max over %3 s)")
                                     .arg(a.name).arg(delay).arg(kAgeSeconds);
            // The page's requests in a pass (with answers at once) x the answer time, and 0.3 s.
            const double goalMs = atOnce * delay + 300;
            std::printf("BENCH|%s|%s|max < %.0f ms|%.0f requests between two of its reads (%.0f with answers at once)\n",
                        qPrintable(what),
                        qPrintable(wrong.isEmpty() ? QStringLiteral("%1 ms").arg(a.longestMs, 0, 'f', 0)
                                                   : QStringLiteral("not measured: ") + wrong),
                        goalMs, a.requestsBetween, atOnce);
        }
        std::fflush(stdout);
    }
    f.harness->controller()->setAnswerDelay(0);
    watchdog.doing(QStringLiteral("the main window closed"));
    f.tearDown();
    return 0;
}
