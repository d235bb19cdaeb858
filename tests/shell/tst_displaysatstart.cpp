// Displays fed by the change signals of bound widgets (the gauges, the cold-screw counter's
// colour, the coil watch's lamps) in the main window against a controller that holds its
// values before the panel starts, in both start orders: each shows the controller's value
// once it is read, whether it came before the display was made or after.
#include "mainwindowfixture.h"

#include "formcheckcr.h"
#include "formgage.h"
#include "formtabweekly.h"
#include "manometer.h"

#include <datastore.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/led.h>

#include <QtTest>

#include <functional>

namespace {

// The machine the controller holds: an injection pressure of 100.0 MPa, a dosing speed of
// 123 rpm, a clamp force of 45.6 t, a pump pressure of 78.9 bar on an injection unit with a
// pump, a running cold-screw counter, and the first watched coil at the automatic mode's
// register.
const int kWatchedCoil = 10153;
const std::pair<const char*, int> kMachine[] = {
    {"RActPrsInj", 1000}, {"RActSpdDos", 123}, {"RActStrG", 456}, {"HwCfgInjU", 3},
    {"LAI_Tab5", 789},    {"RvCOSCPR", 5},     {"DbgAddCoil01", kWatchedCoil},
};

// The first remote variable at a register (the one the watch binds).
QString variableAt(const Mivo::DataStore& store, int address)
{
    for (unsigned i = 0; i < store.getNVariables(); ++i) {
        const Mivo::VariableDescr d = store.getDescriptionCopy(int(i));
        if (d.isRemote() && d.remoteInfo.address() == address)
            return QString::fromStdString(d.name);
    }
    return QString();
}

} // namespace

class TestDisplaysAtStart : public QObject {
    Q_OBJECT

private slots:
    void displaysShowTheControllersValues_data()
    {
        ShellTest::MainWindowFixture::startOrders();
    }

    void displaysShowTheControllersValues()
    {
        QFETCH(bool, linkAfterPages);
        PanelState::statusFlags = 0;
        ShellTest::MainWindowFixture f;
        QVERIFY2(f.setUpHolding(kMachine, linkAfterPages), qPrintable(f.error));
        f.cycle();

        auto* gauges = f.w->findChild<formGage*>();
        auto* weekly = f.w->findChild<formTabWeekly*>();
        auto* watch = f.w->findChild<formCheckCR*>();
        QVERIFY(gauges && weekly && watch);
        auto* counter = weekly->findChild<Mivo::Widgets::Label*>(QStringLiteral("mivoLbCnt"));
        auto* lamp = watch->findChild<Mivo::Widgets::LED*>(QStringLiteral("mivoLED1"));
        QVERIFY(counter && lamp);
        const QString watched = variableAt(*f.w->dataStore, kWatchedCoil);
        QVERIFY(!watched.isEmpty());

        const struct {
            const char* display;
            std::function<QString()> shows;
            QString expected;
        } displays[] = {
            {"injection pressure gauge", [&] { return QString::number(gauges->gauge(0)->value()); }, "100"},
            {"dosing speed gauge", [&] { return QString::number(gauges->gauge(1)->value()); }, "123"},
            {"clamp force gauge", [&] { return QString::number(gauges->gauge(2)->value()); }, "45.6"},
            {"pump pressure gauge", [&] { return QString::number(gauges->gauge(3)->value()); }, "78.9"},
            {"cold-screw counter colour", [&] { return counter->styleSheet(); }, "color: rgb(20, 125, 70);"},
            {"first watched coil's lamp", [&] { return lamp->variableName(); }, watched},
        };
        QStringList wrong;
        for (const auto& d : displays)
            if (!PressconTest::PageHarness::waitUntil([&] { return d.shows() == d.expected; }, 3000))
                wrong << QStringLiteral("%1 shows %2, not %3").arg(QLatin1String(d.display), d.shows(), d.expected);
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QStringLiteral("; "))));
        QVERIFY(!gauges->gauge(3)->isHidden());
        QVERIFY(!PressconTest::PageHarness::saveScreen(gauges, QStringLiteral("formGage-atstart")).isEmpty());
        f.tearDown();
    }
};

QTEST_MAIN(TestDisplaysAtStart)
#include "tst_displaysatstart.moc"
