// The panel against a commissioned machine: the controller stand-in holds a configured machine
// (every writable set-point away from its database default, the values the pages derive from
// one another in agreement, a model-3 toggle linkage with its positions). Started before or
// after the controller, through a link drop and reconnect, with every page shown and every
// input of a page rule changed on the controller side, the panel changes no register of the
// controller except its own signals (language, HMI requests). Against the shipped defaults
// (a fresh stand-in) it changes nothing either.
#include "mainwindowfixture.h"

#include "togglegeometry.h"

#include "datastore.h"
#include "plcsimserver.h"
#include "variabledescr.h"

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

// Registers the panel may change by itself: its language and its requests to the controller.
bool panelSignal(const std::string& name)
{
    return name == "Language" || name.rfind("HMI_Req", 0) == 0;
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
        set("TrqEnInjH", 550);
        set("TrqInjHFrs", 650);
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

    PlcSimServer& controller() const { return *f->harness->controller(); }
    const Mivo::DataStore& db() const { return *f->harness->store(); }

    Registers registers() const
    {
        Registers out;
        for (const auto& p : db().remotePoints())
            out[p.index] = controller().registers(p.address, p.nRegisters);
        return out;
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
            const Mivo::VariableDescr d = db().getDescriptionCopy(entry.first);
            if (panelSignal(d.name) || expected.count(d.name))
                continue;
            auto shown = [&d](const std::vector<uint16_t>& regs) {
                Mivo::VariableValue v(d.kind);
                std::string bytes;
                Mivo::DataStore::decodeRegisters(d, regs, v, bytes);
                return d.isCString() ? QString::fromStdString(bytes.c_str()) : QString::fromStdString(v.repr());
            };
            out << QStringLiteral("%1: %2 -> %3").arg(QString::fromStdString(d.name), shown(entry.second), shown(after));
        }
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

    // The panel runs: refresh ticks with the link polling in between, every page shown once.
    void runPanel()
    {
        for (int i = 0; i < 30; ++i) {
            f->w->showTime();
            QTest::qWait(10);
        }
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
        for (int i = 0; i < 30; ++i) {
            f->w->showTime();
            QTest::qWait(10);
        }
    }

    bool build(bool panelFirst, Registers* configured, bool configure = true)
    {
        f.reset(new ShellTest::MainWindowFixture);
        f->controllerDown = panelFirst;
        f->prepareFolder = [](const QString& dir) { QDir(dir).mkpath(QStringLiteral("recipes")); };
        QString error;
        bool loaded = false;
        f->prepareController = [&](PageHarness& h) {
            MachineImage image(*h.store());
            if (configure) {
                image.awayFromDefaults();
                image.commissioned();
            }
            loaded = image.load(*h.controller(), &error);
        };
        if (!f->setUp()) {
            qWarning() << f->error;
            return false;
        }
        // Signed in with every right: nothing the panel does by itself is held back by a level.
        f->signIn(QStringLiteral("anna"), 4);
        if (!loaded) {
            qWarning() << error;
            return false;
        }
        *configured = registers();
        return true;
    }

    bool waitOnline(bool online)
    {
        return f->tickUntil([&] { return f->w->dataStore->isOnline() == online; }, 10000);
    }

private slots:
    void cleanup()
    {
        if (f)
            f->tearDown();
        f.reset();
    }


    // A fresh controller stand-in and a fresh panel: the shipped database's defaults are one
    // machine, and the panel changes none of them.
    void shippedDefaultsStayAsTheyAre()
    {
        Registers defaults;
        QVERIFY(build(false, &defaults, false));
        runPanel();
        const QStringList changed = changes(defaults);
        QVERIFY2(changed.isEmpty(), qPrintable(changed.join(QLatin1Char('\n'))));
    }

    void panelFirstThenLinkDrop()
    {
        Registers configured;
        QVERIFY(build(true, &configured));
        runPanel();
        controller().setMode(PlcSimServer::Mode::Serve);
        QVERIFY(waitOnline(true));
        QVERIFY(f->harness->waitOnline());
        runPanel();
        QStringList changed = changes(configured);
        QVERIFY2(changed.isEmpty(), qPrintable(QStringLiteral("after the first connection:\n") + changed.join('\n')));

        controller().setMode(PlcSimServer::Mode::Drop);
        QVERIFY(waitOnline(false));
        runPanel();
        controller().setMode(PlcSimServer::Mode::Serve);
        QVERIFY(waitOnline(true));
        runPanel();
        changed = changes(configured);
        QVERIFY2(changed.isEmpty(), qPrintable(QStringLiteral("after the reconnection:\n") + changed.join('\n')));
    }

    // The controller first: the panel starts and shows every page; then every input a page
    // derives a set-point from changes on the controller: only that register changes.
    void controllerFirstThenItsChanges()
    {
        Registers configured;
        QVERIFY(build(false, &configured));
        runPanel();
        const QStringList started = changes(configured);
        QVERIFY2(started.isEmpty(), qPrintable(QStringLiteral("at the start:\n") + started.join(QLatin1Char('\n'))));
        QVERIFY(!PageHarness::saveScreen(f->w, QStringLiteral("configuredmachine")).isEmpty());
        const Registers beforeChanges = registers();
        const struct {
            const char* name;
            int raw;
        } inputs[] = {
            {"PosClLimOp", 36000}, {"PosEjLimFw", 11000}, {"PosSbkLim", 16000}, {"InjMachineStroke", 14000},
            {"ClampMachineStroke", 34000}, {"EjMachineStroke", 9000}, {"MaxPrsSInj", 1400}, {"RMAXTEM", 2000},
            {"TrqEjFw2", 900}, {"TrqEjBw2", 300}, {"SInjRamp", 3}, {"NPSpdInjFl", 5}, {"NPTrqInjHl", 3},
            {"TrqEnInjH", 500}, {"TrqInjH0", 400}, {"SHeatMld", 0}, {"I_RSCCASSO", 5}, {"RSMTEZ1", 3},
            {"MachineModel", 4}, {"RCHLenL2-Z9", 78000}, {"ScrPlDmtInj", 450}, {"InjMachineSpeed", 900},
            {"ClampMachineSpeed", 900}, {"MIMachTons", 2500}, {"SHeatMld", 1}, {"ConvUnitSel", 2},
        };
        QStringList faults;
        for (const auto& input : inputs) {
            const std::string variable = input.name;
            if (db().indexOf(variable) < 0) {
                qWarning() << "not in the shipped database:" << input.name;
                continue;
            }
            const Registers before = registers();
            if (!f->harness->setControllerInt(variable, input.raw)
                || !f->tickUntil([&] { return f->w->dataStore->getValueAsInt(variable) == input.raw; })) {
                faults << QStringLiteral("%1: the panel did not see the change").arg(input.name);
                continue;
            }
            settle();
            for (const QString& change : changes(before, {variable}))
                faults << QStringLiteral("%1 changed on the controller -> %2").arg(input.name, change);
        }
        // Every page shown once more with the changed inputs.
        std::set<std::string> inputNames;
        for (const auto& input : inputs)
            inputNames.insert(input.name);
        runPanel();
        for (const QString& change : changes(beforeChanges, inputNames))
            faults << QStringLiteral("after the changes, pages shown -> %1").arg(change);
        for (const QString& fault : faults)
            qWarning().noquote() << fault;
        QVERIFY2(faults.isEmpty(), qPrintable(QStringLiteral("%1 registers changed").arg(faults.size())));
    }
};

QTEST_MAIN(TestConfiguredMachine)
#include "tst_configuredmachine.moc"
