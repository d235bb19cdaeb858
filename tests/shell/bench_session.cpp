// Benchmark: the main window against the controller stand-in on loopback, all pages created
// and the window's timers running, while a scripted operator visits every page (and every
// tab of it) and writes one set-point per page through the numeric keypad.
//  - event-loop latency: a 5 ms heartbeat timer of the GUI thread; its lateness is how long
//    the GUI thread was busy with something else;
//  - keypad Enter -> register written on the controller stand-in;
//  - reference: the raw libmodbus round trip of one register write to the same server.
// Prints BENCH|<figure>|<measured>|<goal>|<reference> lines.
//
//   bench_session [rounds]
#include "formgeneral.h"
#include "formuserlogin.h"
#include "modalbox.h"
#include "pageharness.h"
#include "pagewalk.h"
#include "panelstate.h"
#include "recordingprocesslauncher.h"
#include "shellfixture.h"
#include "tinputvalue.h"

#include "datastore.h"
#include "plcsimserver.h"

#include <mivo/widgets/editinteger.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <modbus.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

using PressconTest::PageHarness;

namespace {

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0.0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

QString ms(double v)
{
    return QString::number(v, 'f', v < 10 ? 2 : 0) + QStringLiteral(" ms");
}

void bench(const QString& figure, const QString& measured, const QString& goal, const QString& reference)
{
    std::printf("BENCH|%s|%s|%s|%s\n", qPrintable(figure), qPrintable(measured), qPrintable(goal),
                qPrintable(reference));
    std::fflush(stdout);
}

// Lateness of a fine-grained timer of the GUI thread while it is armed.
class Heartbeat {
public:
    Heartbeat()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(kInterval);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const double gap = m_clock.nsecsElapsed() / 1e6;
            m_clock.restart();
            if (m_armed) {
                m_late.push_back(std::max(0.0, gap - kInterval));
                if (gap - kInterval > 50)
                    std::fprintf(stderr, "event loop away %.0f ms during: %s\n", gap - kInterval,
                                 qPrintable(m_doing));
            }
        });
        m_clock.start();
        m_timer.start();
    }
    void arm(bool on)
    {
        m_clock.restart();
        m_armed = on;
    }
    const std::vector<double>& late() const { return m_late; }
    void doing(const QString& what) { m_doing = what; }

private:
    static constexpr int kInterval = 5;
    QTimer m_timer;
    QElapsedTimer m_clock;
    bool m_armed = false;
    std::vector<double> m_late;
    QString m_doing;
};

// Lets the event loop run for `ms` (the heartbeat keeps measuring).
void run(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A bound set-point field of the page that the operator can write and that the
// controller holds: shown, focusable, remote, with a range that leaves room for a new value.
struct Target {
    Mivo::Widgets::EditInteger* field = nullptr;
    QString text;
    int raw = 0;
};

Target targetOn(QWidget* page, const std::shared_ptr<Mivo::DataStore>& store)
{
    for (auto* field : page->findChildren<Mivo::Widgets::EditInteger*>()) {
        if (!field->isVisible() || !field->isEnabled() || field->isReadOnly()
            || field->focusPolicy() == Qt::NoFocus || field->variableIndex() < 0)
            continue;
        const Mivo::VariableDescr& d = field->variableDescr();
        if (!d.isRemote() || d.minRef >= 0 || d.maxRef >= 0 || !field->displayUnit().isEmpty())
            continue;
        const double scale = std::pow(10.0, d.decimals);
        const int low = d.minValue.asInt(), high = d.maxValue.asInt();
        const int now = store->getValueAsInt(d.index);
        // A whole number between the limits, other than the value now.
        for (int candidate : {int(std::ceil(low / scale)), int(std::floor(high / scale))}) {
            const int raw = int(candidate * scale);
            if (raw >= low && raw <= high && raw != now && candidate >= 0 && candidate < 100000)
                return {field, QString::number(candidate), raw};
        }
    }
    return {};
}

// Median round trip of one raw libmodbus register write to the controller stand-in.
double rawWriteMs(const QString& host, int port, int address)
{
    modbus_t* ctx = modbus_new_tcp(qPrintable(host), port);
    if (!ctx || modbus_connect(ctx) != 0) {
        if (ctx)
            modbus_free(ctx);
        return -1;
    }
    std::vector<double> times;
    for (int i = 0; i < 200; ++i) {
        const uint16_t regs[2] = {uint16_t(i), 0};
        QElapsedTimer t;
        t.start();
        modbus_write_registers(ctx, address, 2, regs);
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    modbus_close(ctx);
    modbus_free(ctx);
    return percentile(times, 0.5);
}

} // namespace

int main(int argc, char* argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 2;

    ShellTest::IsolatedSettings settings;
    ShellTest::BoxRecorder boxes;
    // The operator who has just typed a new value confirms the question it raises (the
    // piece history's size asks "Do you confirm the resize operation?"); other boxes are
    // acknowledged.
    int questions = 0;
    ModalBox::setHandler([&questions](QMessageBox& box) {
        if (box.standardButtons() & QMessageBox::Yes) {
            ++questions;
            return int(QMessageBox::Yes);
        }
        return int(QMessageBox::Ok);
    });
    RecordingProcessLauncher launcher;
    PageHarness harness(ShellTest::dbFixture(), PageHarness::WithController);
    if (!harness.isReady()) {
        std::fprintf(stderr, "harness: %s\n", qPrintable(harness.error()));
        return 1;
    }
    PanelState::applicationDir = harness.dir();
    auto* w = new formGeneral;
    w->keyboardConnectionName = QStringLiteral("no-keyboard-bus");
    w->exitProgram = [](int) {};
    w->show();
    if (!PageHarness::waitUntil([w] { return w->pagesLoaded; }, 60000) || !harness.waitOnline(10000)) {
        std::fprintf(stderr, "pages not loaded or link not online\n");
        return 1;
    }
    w->loginOverlay->hide();
    // The operator is signed in with the service level: the write gate writes nothing at
    // level 0, and each set-point asks for its own edit level.
    PanelState::currentUser = QStringLiteral("service");
    PanelState::currentAccessLevel = 100;
    w->dataStore->accessLevel(100);
    run(1000);

    const QList<QWidget*> pages = ShellTest::mainWindowPages(w);

    Heartbeat heartbeat;
    std::vector<double> enterToRegister;
    int visits = 0, tried = 0, writes = 0, refused = 0, lastAddress = -1;
    heartbeat.arm(true);
    for (int round = 0; round < rounds; ++round) {
        for (QWidget* page : pages) {
            auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
            if (!stack)
                continue;
            heartbeat.doing(page->objectName());
            stack->setCurrentWidget(page);
            ++visits;
            run(150);
            for (QTabWidget* tabs : page->findChildren<QTabWidget*>()) {
                for (int i = 0; i < tabs->count(); ++i) {
                    heartbeat.doing(page->objectName() + QStringLiteral(" tab ") + tabs->widget(i)->objectName());
                    tabs->setCurrentIndex(i);
                    run(60);
                }
                tabs->setCurrentIndex(0);
            }
            const Target target = targetOn(page, w->dataStore);
            if (!target.field)
                continue;
            // The operator touches the field; the refresh tick opens the keypad.
            w->activateWindow();
            w->myClearFocus();
            run(150);
            target.field->setFocus();
            if (!PageHarness::waitUntil([w] { return w->keypad->isVisible(); }, 2000))
                continue;
            if (!PageHarness::typeOnKeypad(w->keypad, target.text, false))
                continue;
            const std::string name = target.field->variableName().toStdString();
            auto* enter = w->keypad->findChild<QWidget*>(QStringLiteral("pbEnter"));
            QElapsedTimer t;
            t.start();
            ++tried;
            heartbeat.doing(page->objectName() + QStringLiteral(" keypad write"));
            PageHarness::click(enter);
            bool written = false;
            while (t.elapsed() < 2000) {
                if (harness.controllerInt(name) == target.raw) {
                    written = true;
                    break;
                }
                QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
            }
            if (written) {
                enterToRegister.push_back(t.nsecsElapsed() / 1e6);
                ++writes;
                lastAddress = int(target.field->variableDescr().remoteInfo.address());
            } else {
                ++refused;
                std::fprintf(stderr, "not seen within 2 s: %s = %s (controller holds %d)\n", name.c_str(),
                             qPrintable(target.text), harness.controllerInt(name));
            }
            run(100);
        }
    }
    heartbeat.arm(false);

    const std::vector<double>& late = heartbeat.late();
    // The raw write goes to the register of a variable written above.
    const double raw = lastAddress >= 0 ? rawWriteMs(harness.controllerHost(), harness.controllerPort(), lastAddress) : -1;
    const QString session = QStringLiteral("%1 page visits with their tabs, %2 keypad writes").arg(visits).arg(writes);
    bench(QStringLiteral("event-loop latency, max (scripted session: ") + session + QLatin1Char(')'),
          ms(percentile(late, 1.0)), QStringLiteral("< 50 ms"),
          QStringLiteral("p99 ") + ms(percentile(late, 0.99)));
    bench(QStringLiteral("keypad Enter -> register written on plcsim, median"), ms(percentile(enterToRegister, 0.5)),
          QStringLiteral("< 100 ms"), QStringLiteral("raw libmodbus write, median ") + ms(raw));
    bench(QStringLiteral("keypad Enter -> register written on plcsim, max"), ms(percentile(enterToRegister, 1.0)),
          QStringLiteral("< 200 ms"),
          QStringLiteral("%1 of %2 writes seen within 2 s (%3 not), %4 questions confirmed")
              .arg(writes)
              .arg(tried)
              .arg(refused)
              .arg(questions));
    delete w;
    return 0;
}
