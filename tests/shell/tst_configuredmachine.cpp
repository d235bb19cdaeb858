// The panel against a commissioned machine: the controller stand-in holds a configured machine
// (every writable set-point away from its database default, every pair of values a page
// derives one from the other apart, a model-3 toggle linkage with its positions). The machine
// is in the controller before the panel starts; the panel starts before or after the
// controller, with its refresh and housekeeping timers running, shows every page, goes
// through a link drop and reconnect, and sees every input of a page rule change on the
// controller side: the controller receives no write request but the panel's own signals,
// each by its rule and only when it changes the controller's value, and the write gate
// writes and refuses nothing. Against the shipped defaults (a fresh stand-in) the same holds.
// The inputs of the panel's signals change on the controller: each signal goes out once when
// its rule changes the controller's value, and not at all when the controller holds it. The
// operator's entry of a dosing end position writes it and what it derives, each once, with
// its history line.
#include "mainwindowfixture.h"

#include "dosingprofile.h"
#include "formtabweekly.h"
#include "tinputvalue.h"
#include "togglegeometry.h"
#include "writegate.h"

#include "datastore.h"
#include "plcsimserver.h"
#include "variabledescr.h"

#include <mivo/widgets/editinteger.h>

#include <QDir>
#include <QStackedWidget>
#include <QTabWidget>
#include <QtTest>

#include <cmath>
#include <map>
#include <set>

using PressconTest::PageHarness;
using ControllerSim::PlcSimServer;

namespace {

// The controller's registers of every remote variable.
using Registers = std::map<int, std::vector<uint16_t>>;

// The registers the panel writes by itself, each by a rule of its page, and only when the rule
// changes the controller's value; but for a request the controller takes at each write (sent
// also when it holds it already). Never a request an operator triggers (a reset, a counter
// request). A name ending in '*' stands for every variable it begins.
struct PanelSignal {
    const char* name;
    const char* rule;
    bool eachTime;
};
const PanelSignal kPanelSignals[] = {
    {"Language", "the panel's language, once the controller's value is read", false},
    {"RActPosClMP", "the mould position, at each change of RActPosCl", false},
    {"HMI_ReqSbp*", "the by-pass requests of the core pulls and unscrewing cores off, when automatic or "
                    "semi-automatic operation starts", false},
    {"HMI_ReqClock*", "the weekly clock of the heating and of the auxiliary output: on at today's start, off at "
                      "its stop and while today's start is not chosen", false},
    {"Last*", "the day, week, month or year a maintenance reminder was last shown", false},
    {"weight4hour", "the material throughput, at each cycle (RvPrdMCyCnt)", false},
    {"watt4g*", "the energy per gram (of the order), at each cycle", false},
    {"OrderKWhCons", "the energy of the order, at each cycle", false},
    {"TotalKWhCons", "the energy of the machine, at each cycle", false},
    {"RActCntPoKWh", "the energy of the order in whole kWh, at each cycle", false},
    {"KWhGaWattG", "the energy meter's energy per gram of the order, at each cycle", false},
    {"KWhGaMed5C", "the energy meter's average of the last five cycles, at each cycle", false},
    {"HMI_Req34", "the heater boards' scan request, on every tick of a scan that finds a report", true},
};

const PanelSignal* panelSignal(const std::string& name)
{
    for (const PanelSignal& s : kPanelSignals) {
        const std::string pattern = s.name;
        const bool family = pattern.back() == '*';
        if (family ? name.rfind(pattern.substr(0, pattern.size() - 1), 0) == 0 : name == pattern)
            return &s;
    }
    return nullptr;
}

// Model 3 of the toggle presets: the linkage in the controller's units.
const int kModel3Geometry[9] = {1614, 35988, 15643, 39560, 30000, 43000, 121503, 11000, 79000};

class MachineImage {
public:
    explicit MachineImage(const Mivo::DataStore& db) : m_db(db) {}

    // Every writable set-point a step away from its default, within its own limits.
    void awayFromDefaults()
    {
        for (const auto& p : m_db.remotePoints()) {
            const Mivo::VariableDescr d = m_db.getDescriptionCopy(p.index);
            if (!(d.access & 2) || !d.transformName.empty() || d.name.rfind("HMI_", 0) == 0)
                continue;
            if (d.isCString()) {
                const std::string text = "CFG " + d.name;
                texts[d.name] = text.substr(0, size_t(std::max(0, d.cStringLength() - 1)));
                continue;
            }
            if (!d.choices.empty()) {
                for (const auto& c : d.choices)
                    if (!c.value.equals(d.defaultValue)) {
                        numbers[d.name] = c.value.asDouble();
                        break;
                    }
                continue;
            }
            if (d.kind == Mivo::PLC_BOOL) {
                if (!d.recipeTypes.empty())
                    numbers[d.name] = d.defaultValue.asInt() ? 0 : 1;
                continue;
            }
            const double step = d.kind == Mivo::PLC_REAL ? 1.0 : 1.0 * std::pow(10.0, std::max(0, d.decimals));
            const double lo = d.hasMin && d.minRef < 0 ? d.minValue.asDouble() : -1e12;
            const double hi = d.hasMax && d.maxRef < 0 ? d.maxValue.asDouble() : 1e12;
            const double def = d.defaultValue.asDouble();
            if (def + step <= hi)
                numbers[d.name] = def + step;
            else if (def - step >= lo)
                numbers[d.name] = def - step;
        }
    }

    // What a commissioned machine holds where the pages derive one value from another, and
    // the inputs of their rules away from what the rules would make of them.
    void commissioned()
    {
        // Machine strokes with their limits 2.00 mm beyond; holding at 0.8 of injection.
        set("InjMachineStroke", 15000);
        set("PosSbkLim", 15200);
        set("ClampMachineStroke", 35000);
        set("PosClLimOp", 35200);
        set("EjMachineStroke", 10000);
        set("PosEjLimFw", 10200);
        set("MaxPrsSInj", 1500);
        set("MaxHoldPrs", 1200);
        set("RMAXTEM", 3500);
        set("SEnbHmAx", 1);
        // Ejector force steps: three steps below the limit (step 2), a fourth step in use.
        for (const char* family : {"TrqEjFw", "TrqEjPFw", "TrqEjBw", "TrqEjPBw"}) {
            const std::string f(family);
            set(f + "0", 600);
            set(f + "1", 700);
            set(f + "2", 800);
            set(f + "3", 500);
        }
        // Injection ramps of their own beside a ramp preset; fewer pressure than speed steps.
        set("SInjRamp", 2);
        set("MIMachTons", 1700);
        for (const char* name : {"SpdRmpInjF5", "SpdRmpInjF6", "SpdRmpInjF7", "SpdRmpInjF8", "SpdRmpInjF9",
                                 "SpdRmpInjFEnd"})
            set(name, 1234);
        set("NPSpdInjFl", 2);
        set("NPTrqInjFl", 1);
        // Switch-over, first holding and holding step 1 pressures all different.
        set("TrqEnInjH", 550);
        set("TrqInjHFrs", 650);
        set("TrqInjH0", 450);
        // Dosing: speed and backpressure end positions of every column apart, volumes that
        // are no conversion of them, positions entered.
        set("DosUnitSel", 0);
        set("NPSpdDos", 4);
        set("NPTrqDos", 3);
        set("PosDos", 8800);
        set("Cm3SDos", 77);
        for (int n = 5; n <= 8; ++n) {
            set("PosSDos" + std::to_string(n), 1000 * n + 600);
            set("PosBkPrDos" + std::to_string(n), 1000 * n + 200);
            set("Cm3SDos" + std::to_string(n), 10 * n + 3);
            set("Cm3BkPrDos" + std::to_string(n), 10 * n + 7);
        }
        // Heater boards fitted and the mould heating on, zones 6 to 13 in automatic.
        set("I_RSCCASSO", 3);
        set("SHeatMld", 1);
        for (int zone = 6; zone <= 13; ++zone)
            set("RSMTEZ" + std::to_string(zone), 1);
        // A model-3 linkage and its positions (mould positions held as cross-head ones).
        set("MachineModel", 3);
        const char* const geometry[9] = {"RCHDegL1-L3", "RCHLenZ1Max", "RCHLenL3-Z2", "RCHLenL1a-Z3", "RCHHeiH1-Z4",
                                         "RCHLenL1-Z6", "RCHLenZ7Max", "RCHHeiH2-Z8", "RCHLenL2-Z9"};
        for (int i = 0; i < 9; ++i)
            set(geometry[i], kModel3Geometry[i]);
        const ToggleGeometry g = model3();
        int n = 0;
        for (const auto& p : m_db.remotePoints()) {
            const Mivo::VariableDescr d = m_db.getDescriptionCopy(p.index);
            if (d.transformName != "mold-cross-head")
                continue;
            // 20.00 mm for the fifth opening switch position, the others spread over the stroke.
            const double mould = d.name == "PosSClOp5" ? 20.0 : d.name == "PosClCl" ? 0.5 : 30.0 + 7.5 * n++;
            set(d.name, int(std::lround(g.mouldToCrossHead(mould) * 100.0)));
        }
    }

    static ToggleGeometry model3()
    {
        const int* v = kModel3Geometry;
        return ToggleGeometry::fromControllerValues(v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8]);
    }

    void set(const std::string& name, double raw) { numbers[name] = raw; }

    // Into the controller's registers.
    bool load(PlcSimServer& server, QString* error) const
    {
        for (const auto& entry : numbers)
            if (!write(server, entry.first, entry.second, std::string(), error))
                return false;
        for (const auto& entry : texts)
            if (!write(server, entry.first, 0, entry.second, error))
                return false;
        return true;
    }

    std::map<std::string, double> numbers;
    std::map<std::string, std::string> texts;

private:
    bool write(PlcSimServer& server, const std::string& name, double raw, const std::string& text,
               QString* error) const
    {
        const int index = m_db.indexOf(name);
        for (const auto& p : m_db.remotePoints()) {
            if (p.index != index)
                continue;
            const Mivo::VariableDescr d = m_db.getDescriptionCopy(index);
            std::string bytes = text;
            if (d.isCString())
                bytes.resize(size_t(d.cStringLength()), '\0');
            std::vector<uint16_t> regs =
                Mivo::DataStore::encodeRegisters(d, Mivo::VariableValue::fromNumber(d.kind, raw), bytes);
            regs.resize(size_t(p.nRegisters), 0);
            server.setRegisters(p.address, regs);
            return true;
        }
        *error = QStringLiteral("%1 is no remote variable").arg(QString::fromStdString(name));
        return false;
    }

    const Mivo::DataStore& m_db;
};

} // namespace

class TestConfiguredMachine : public QObject {
    Q_OBJECT

    std::unique_ptr<ShellTest::MainWindowFixture> f;
    // The controller's registers once the machine is in it, before the panel started.
    Registers baseline;
    // What the write gate wrote (history lines) and refused since the panel started.
    QStringList gateLines;
    QStringList gateRefusals;
    QMetaObject::Connection lineConnection;
    QMetaObject::Connection refusalConnection;

    PlcSimServer& controller() const { return *f->harness->controller(); }
    const Mivo::DataStore& db() const { return *f->harness->store(); }

    Registers registers() const
    {
        Registers out;
        for (const auto& p : db().remotePoints())
            out[p.index] = controller().registers(p.address, p.nRegisters);
        return out;
    }

    QString shownRegisters(int index, const std::vector<uint16_t>& regs) const
    {
        const Mivo::VariableDescr d = db().getDescriptionCopy(index);
        Mivo::VariableValue v(d.kind);
        std::string bytes;
        Mivo::DataStore::decodeRegisters(d, regs, v, bytes);
        return d.isCString() ? QString::fromStdString(bytes.c_str()) : QString::fromStdString(v.repr());
    }

    // The registers that differ, the panel's own signals and `expected` left out.
    QStringList changes(const Registers& before, const std::set<std::string>& expected = {}) const
    {
        QStringList out;
        const Registers now = registers();
        for (const auto& entry : before) {
            const std::vector<uint16_t>& after = now.at(entry.first);
            if (after == entry.second)
                continue;
            const std::string name = db().getDescriptionCopy(entry.first).name;
            if (panelSignal(name) || expected.count(name))
                continue;
            out << QStringLiteral("%1: %2 -> %3")
                       .arg(QString::fromStdString(name), shownRegisters(entry.first, entry.second),
                            shownRegisters(entry.first, after));
        }
        return out;
    }

    // The variables of the write requests the controller received from the `from`th on (a
    // write of an unchanged value counts too), each with its number of requests; `expected`
    // left out, and the panel's own signals but where one was sent though the controller
    // held its value already.
    QStringList writeRequests(size_t from = 0, const std::set<std::string>& expected = {}) const
    {
        std::map<QString, int> named;
        const std::vector<PlcSimServer::WriteRequest> writes = controller().writeRequests();
        for (size_t i = from; i < writes.size(); ++i) {
            const PlcSimServer::WriteRequest& w = writes[i];
            bool known = false;
            for (const auto& p : db().remotePoints()) {
                if (p.address >= w.address + w.count || p.address + p.nRegisters <= w.address)
                    continue;
                known = true;
                const std::string name = db().getDescriptionCopy(p.index).name;
                if (expected.count(name))
                    continue;
                const PanelSignal* signal = panelSignal(name);
                if (signal && (signal->eachTime || w.values != w.before))
                    continue;
                const QString value = shownRegisters(p.index, controller().registers(p.address, p.nRegisters));
                if (signal)
                    ++named[QStringLiteral("%1 = %2, held already (%3)").arg(QString::fromStdString(name), value,
                                                                              QLatin1String(signal->rule))];
                else
                    ++named[QString::fromStdString(name) + QStringLiteral(" = ") + value];
            }
            if (!known)
                ++named[QStringLiteral("registers %1 to %2").arg(w.address).arg(w.address + w.count - 1)];
        }
        QStringList out;
        for (const auto& entry : named)
            out << QStringLiteral("%1 (%2 write requests)").arg(entry.first).arg(entry.second);
        return out;
    }

    // The panel's signals written from the `from`th request on, each with its number of
    // write requests.
    std::map<std::string, int> signalsWritten(size_t from) const
    {
        std::map<std::string, int> out;
        const std::vector<PlcSimServer::WriteRequest> writes = controller().writeRequests();
        for (size_t i = from; i < writes.size(); ++i)
            for (const auto& p : db().remotePoints()) {
                if (p.address >= writes[i].address + writes[i].count || p.address + p.nRegisters <= writes[i].address)
                    continue;
                const std::string name = db().getDescriptionCopy(p.index).name;
                if (panelSignal(name))
                    ++out[name];
            }
        return out;
    }

    // Everything the panel wrote or tried to write by itself since it started.
    QStringList faults(const QString& when) const
    {
        QStringList out;
        for (const QString& change : changes(baseline))
            out << when + QStringLiteral(", register changed: ") + change;
        for (const QString& write : writeRequests())
            out << when + QStringLiteral(", write request: ") + write;
        for (const QString& line : gateLines)
            out << when + QStringLiteral(", history line: ") + line;
        for (const QString& why : gateRefusals)
            out << when + QStringLiteral(", write refused: ") + why;
        return out;
    }

    // Refresh ticks with the link polling in between.
    void settle()
    {
        for (int i = 0; i < 10; ++i) {
            f->w->showTime();
            QTest::qWait(20);
        }
    }

    // Every page and tab shown once.
    void walkPages()
    {
        for (const char* stackName : {"stkwTop", "stkwMiddle", "stkwBottom"}) {
            auto* stack = f->w->findChild<QStackedWidget*>(QLatin1String(stackName));
            QVERIFY(stack);
            stack->show();
            for (int i = 0; i < stack->count(); ++i) {
                stack->setCurrentIndex(i);
                if (auto* tabs = qobject_cast<QTabWidget*>(stack->widget(i)))
                    for (int t = 0; t < tabs->count(); ++t)
                        tabs->setCurrentIndex(t);
                f->w->showTime();
                QCoreApplication::processEvents();
            }
        }
        f->w->switchPage(7, 2, 4);
    }

    // The panel runs: refresh ticks with the link polling in between, every page shown once,
    // and at least one housekeeping run of its own timer.
    void runPanel()
    {
        QSignalSpy housekeeping(f->w->housekeepingTimer, &QTimer::timeout);
        for (int i = 0; i < 30; ++i) {
            f->w->showTime();
            QTest::qWait(10);
        }
        walkPages();
        for (int i = 0; i < 30; ++i) {
            f->w->showTime();
            QTest::qWait(10);
        }
        QVERIFY(f->w->housekeepingTimer->isActive() && f->w->refreshTimer->isActive());
        QVERIFY(housekeeping.count() > 0 || housekeeping.wait(15000));
    }

    // The machine into the controller and the baseline taken before the panel starts;
    // then the panel, before the controller serves (panelFirst) or after.
    bool build(bool panelFirst, bool configure = true)
    {
        f.reset(new ShellTest::MainWindowFixture);
        f->controllerDown = true;
        f->stopTimers = false;
        f->prepareFolder = [](const QString& dir) { QDir(dir).mkpath(QStringLiteral("recipes")); };
        QString error;
        bool ready = false;
        f->prepareController = [&](PageHarness& h) {
            MachineImage image(*h.store());
            if (configure) {
                image.awayFromDefaults();
                image.commissioned();
            }
            if (!image.load(*h.controller(), &error))
                return;
            baseline.clear();
            for (const auto& p : h.store()->remotePoints())
                baseline[p.index] = h.controller()->registers(p.address, p.nRegisters);
            h.controller()->resetStats();
            if (!panelFirst) {
                h.controller()->setMode(PlcSimServer::Mode::Serve);
                if (!h.waitOnline()) {
                    error = QStringLiteral("controller link not online");
                    return;
                }
            }
            ready = true;
        };
        gateLines.clear();
        gateRefusals.clear();
        lineConnection = connect(WriteGate::notifier(), &WriteGateNotifier::written, this,
                                 [this](const QString& line) { gateLines << line; });
        refusalConnection = connect(WriteGate::notifier(), &WriteGateNotifier::refused, this,
                                    [this](const QString& why) { gateRefusals << why; });
        if (!f->setUp()) {
            qWarning() << f->error;
            return false;
        }
        if (!ready) {
            qWarning() << error;
            return false;
        }
        // Signed in with every right once the pages are built (before, a write would be
        // refused, and a refusal is counted too): nothing the panel does by itself is held
        // back by a level.
        f->signIn(QStringLiteral("anna"), 4);
        return true;
    }

    bool waitOnline(bool online)
    {
        return f->tickUntil([&] { return f->w->dataStore->isOnline() == online; }, 10000);
    }

    void report(const QStringList& found)
    {
        for (const QString& fault : found)
            qWarning().noquote() << fault;
        QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("%1 writes nobody chose").arg(found.size())));
    }

private slots:
    void cleanup()
    {
        disconnect(lineConnection);
        disconnect(refusalConnection);
        if (f)
            f->tearDown();
        f.reset();
    }

    // A fresh controller stand-in and a fresh panel: the shipped database's defaults are one
    // machine, and the panel changes none of them.
    void shippedDefaultsStayAsTheyAre()
    {
        QVERIFY(build(false, false));
        runPanel();
        report(faults(QStringLiteral("shipped defaults")));
    }

    void panelFirstThenLinkDrop()
    {
        QVERIFY(build(true));
        runPanel();
        controller().setMode(PlcSimServer::Mode::Serve);
        QVERIFY(waitOnline(true));
        QVERIFY(f->harness->waitOnline());
        runPanel();
        QStringList found = faults(QStringLiteral("after the first connection"));

        controller().setMode(PlcSimServer::Mode::Drop);
        QVERIFY(waitOnline(false));
        runPanel();
        controller().setMode(PlcSimServer::Mode::Serve);
        QVERIFY(waitOnline(true));
        runPanel();
        if (found.isEmpty())
            found = faults(QStringLiteral("after the reconnection"));
        QCOMPARE(PanelState::currentAccessLevel, 4);
        report(found);
    }

    // The controller first: the panel starts and shows every page; then every input a page
    // derives a set-point from changes on the controller, every page shown after each:
    // only that register changes, and no other register is written.
    void controllerFirstThenItsChanges()
    {
        QVERIFY(build(false));
        runPanel();
        QStringList found = faults(QStringLiteral("at the start"));
        QVERIFY(!PageHarness::saveScreen(f->w, QStringLiteral("configuredmachine")).isEmpty());
        const Registers beforeChanges = registers();
        const size_t writesBefore = controller().writeRequests().size();
        const struct {
            const char* name;
            int raw;
        } inputs[] = {
            {"PosClLimOp", 36000}, {"PosEjLimFw", 11000}, {"PosSbkLim", 16000}, {"InjMachineStroke", 14000},
            {"ClampMachineStroke", 34000}, {"EjMachineStroke", 9000}, {"MaxPrsSInj", 1400}, {"RMAXTEM", 2000},
            {"TrqEjFw2", 900}, {"TrqEjBw2", 300}, {"SInjRamp", 3}, {"NPSpdInjFl", 5}, {"NPTrqInjH", 3},
            {"TrqEnInjH", 500}, {"TrqInjH0", 400}, {"SHeatMld", 0}, {"I_RSCCASSO", 5}, {"RSMTEZ1", 3},
            {"MachineModel", 4}, {"RCHLenL2-Z9", 78000}, {"ScrPlDmtInj", 450}, {"InjMachineSpeed", 900},
            {"ClampMachineSpeed", 900}, {"MIMachTons", 2500}, {"SHeatMld", 1}, {"ConvUnitSel", 2},
            {"PosSDos8", 8100}, {"PosSDos7", 7100}, {"PosDos", 9000}, {"PosBkPrDos6", 6300}, {"Cm3SDos8", 88},
            {"DosUnitSel", 1}, {"Cm3SDos7", 71}, {"PosSDos6", 6100}, {"DosUnitSel", 0},
            {"RStatVexo", 2}, {"RStatVexo", 3}, {"RStatVexo", 4}, {"RStatVexo", 1},
        };
        for (const auto& input : inputs) {
            const std::string variable = input.name;
            QVERIFY2(db().indexOf(variable) >= 0, input.name);
            const Registers before = registers();
            const size_t writes = controller().writeRequests().size();
            if (!f->harness->setControllerInt(variable, input.raw)
                || !f->tickUntil([&] { return f->w->dataStore->getValueAsInt(variable) == input.raw; })) {
                found << QStringLiteral("%1: the panel did not see the change").arg(input.name);
                continue;
            }
            settle();
            walkPages();
            settle();
            for (const QString& change : changes(before, {variable}))
                found << QStringLiteral("%1 changed on the controller, register changed: %2").arg(input.name, change);
            for (const QString& write : writeRequests(writes))
                found << QStringLiteral("%1 changed on the controller, write request: %2").arg(input.name, write);
        }
        // Every page shown once more with the changed inputs.
        std::set<std::string> inputNames;
        for (const auto& input : inputs)
            inputNames.insert(input.name);
        runPanel();
        for (const QString& change : changes(beforeChanges, inputNames))
            found << QStringLiteral("after the changes, pages shown, register changed: %1").arg(change);
        for (const QString& write : writeRequests(writesBefore))
            found << QStringLiteral("after the changes, pages shown, write request: %1").arg(write);
        for (const QString& line : gateLines)
            found << QStringLiteral("history line: %1").arg(line);
        for (const QString& why : gateRefusals)
            found << QStringLiteral("write refused: %1").arg(why);
        QCOMPARE(PanelState::currentAccessLevel, 4);
        report(found);
    }

    // The inputs of the panel's signals change on the controller: the mould position, the
    // cycle count (the energy figures), the automatic operation (the by-pass requests) and
    // the weekly clock's week (its requests evaluated again). A signal goes out once when its
    // rule changes the controller's value, and not at all when the controller holds the
    // value already; nothing else is written.
    void signalsFollowTheirRules_data()
    {
        ShellTest::MainWindowFixture::startOrders();
    }

    void signalsFollowTheirRules()
    {
        QFETCH(bool, linkAfterPages);
        QVERIFY(build(linkAfterPages));
        if (linkAfterPages) {
            controller().setMode(PlcSimServer::Mode::Serve);
            QVERIFY(waitOnline(true));
        }
        runPanel();
        QStringList found = faults(QStringLiteral("at the start"));
        auto* weekly = f->w->findChild<formTabWeekly*>();
        QVERIFY(weekly);
        const int cycles = f->w->dataStore->getValueAsInt("RvPrdMCyCnt");
        const int week = f->w->dataStore->getValueAsInt("MonHHRun");
        // Controller-side values held before a step's input changes.
        using Held = std::vector<std::pair<const char*, int>>;
        using Writes = std::map<std::string, int>;
        const struct {
            const char* what;
            Held held;
            const char* input;
            int raw;
            bool expectedKnown; // false: the signals whose values change, once each
            Writes expected;
        } steps[] = {
            {"the mould moves", {}, "RActPosCl", 12345, true, {{"RActPosClMP", 1}}},
            {"the mould moves to the position the controller holds for it", {{"RActPosClMP", 23456}}, "RActPosCl",
             23456, true, {}},
            {"a cycle", {}, "RvPrdMCyCnt", cycles + 1, false, {}},
            {"the next cycle, the same figures", {}, "RvPrdMCyCnt", cycles + 2, true, {}},
            {"automatic operation starts, two by-pass requests on",
             {{"HMI_ReqSbpCor2", 1}, {"HMI_ReqSbpUScr1", 1}}, "HMI_StsAut", 1, true,
             {{"HMI_ReqSbpCor2", 1}, {"HMI_ReqSbpUScr1", 1}}},
            {"automatic operation ends", {}, "HMI_StsAut", 0, true, {}},
            {"automatic operation starts, every by-pass request off", {}, "HMI_StsAut", 1, true, {}},
            {"the weekly clock's week changes", {}, "MonHHRun", week == 5 ? 4 : 5, false, {}},
        };
        for (const auto& step : steps) {
            for (const auto& held : step.held)
                QVERIFY2(f->controllerInt(held.first, held.second), held.first);
            settle();
            const Registers before = registers();
            const size_t writes = controller().writeRequests().size();
            QVERIFY2(f->controllerInt(step.input, step.raw), step.input);
            settle();
            weekly->timer1min();
            settle();
            Writes expected = step.expected;
            if (!step.expectedKnown)
                for (const auto& entry : before)
                    if (panelSignal(db().getDescriptionCopy(entry.first).name)
                        && registers().at(entry.first) != entry.second)
                        expected[db().getDescriptionCopy(entry.first).name] = 1;
            const Writes written = signalsWritten(writes);
            if (written != expected) {
                QStringList sent;
                for (const auto& w : written)
                    sent << QStringLiteral("%1 (%2)").arg(QString::fromStdString(w.first)).arg(w.second);
                found << QStringLiteral("%1: the panel's signals sent: %2").arg(QLatin1String(step.what),
                                                                             sent.join(QStringLiteral(", ")));
            }
            for (const QString& write : writeRequests(writes, {step.input}))
                found << QStringLiteral("%1, write request: %2").arg(QLatin1String(step.what), write);
        }
        for (const QString& line : gateLines)
            found << QStringLiteral("history line: %1").arg(line);
        for (const QString& why : gateRefusals)
            found << QStringLiteral("write refused: %1").arg(why);
        report(found);
    }

    // The operator enters a speed end position of the dosing profile on the keypad: the
    // controller receives that value and the values it derives (the backpressure end
    // position of its column and both volumes), one write request each, and the change
    // log holds one line each, the derived ones marked so.
    void operatorsEndPositionDerivesThroughTheGate()
    {
        QVERIFY(build(false));
        runPanel();
        report(faults(QStringLiteral("at the start")));
        const double radius = double(PanelState::screwRadius);
        QVERIFY(radius > 0.0);
        f->w->switchPage(2, 0, 2);
        auto* page = f->w->findChild<DosingProfile*>();
        QVERIFY(page && page->isVisible());
        auto* field = page->findChild<Mivo::Widgets::EditInteger*>(QStringLiteral("PosS1"));
        QVERIFY(field && field->isVisible());
        QCOMPARE(field->variableName(), QStringLiteral("PosSDos8"));

        const size_t writes = controller().writeRequests().size();
        f->w->activateWindow();
        f->w->myClearFocus();
        f->w->showTime();
        field->setFocus();
        f->w->showTime();
        QVERIFY(f->w->keypad->isVisible());
        const int before = f->w->dataStore->getValueAsInt("PosSDos8");
        QVERIFY(PageHarness::typeOnKeypad(f->w->keypad, QStringLiteral("72")));
        QCOMPARE(f->w->keypad->notice(), QString());
        const int entered = f->w->dataStore->getValueAsInt("PosSDos8");
        QVERIFY(entered != before);

        const int volume = int(float(std::pow(radius, 2.0) * (float(entered * 0.001) * 3.141592653589793)));
        const std::map<std::string, int> expected{
            {"PosSDos8", entered}, {"PosBkPrDos8", entered}, {"Cm3SDos8", volume}, {"Cm3BkPrDos8", volume}};
        for (const auto& entry : expected)
            QTRY_COMPARE(f->harness->controllerInt(entry.first), entry.second);
        settle();
        QMap<QString, int> requests;
        const std::vector<PlcSimServer::WriteRequest> all = controller().writeRequests();
        for (size_t i = writes; i < all.size(); ++i)
            for (const auto& p : db().remotePoints())
                if (p.address < all[i].address + all[i].count && p.address + p.nRegisters > all[i].address) {
                    const std::string name = db().getDescriptionCopy(p.index).name;
                    if (!panelSignal(name))
                        ++requests[QString::fromStdString(name)];
                }
        const QMap<QString, int> once{{"PosSDos8", 1}, {"PosBkPrDos8", 1}, {"Cm3SDos8", 1}, {"Cm3BkPrDos8", 1}};
        QCOMPARE(requests, once);
        QStringList users;
        QTRY_COMPARE(PageHarness::historyLinesOf(QStringLiteral("PosSDos8")).size(), 1);
        for (const QString& line : PageHarness::historyLines())
            users << line.section(QLatin1Char('\t'), 2, 2) + QLatin1Char('=') + line.section(QLatin1Char('\t'), 1, 1);
        users.sort();
        QCOMPARE(users, (QStringList{"Cm3BkPrDos8=anna (derived)", "Cm3SDos8=anna (derived)",
                                     "PosBkPrDos8=anna (derived)", "PosSDos8=anna"}));
        QCOMPARE(gateRefusals, QStringList());
    }
};

QTEST_MAIN(TestConfiguredMachine)
#include "tst_configuredmachine.moc"
