#pragma once
// A commissioned machine for the main-window tests: every writable set-point of the shipped
// variables away from its database default, the pairs a page derives one from the other
// apart and a model-3 toggle linkage with its positions, put into the controller stand-in's
// registers before the panel starts; and the controller's registers read back as the panel's
// variables name them.
#include "togglegeometry.h"

#include "datastore.h"
#include "plcsimserver.h"
#include "variabledescr.h"

#include <QString>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace ShellTest {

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

inline const PanelSignal* panelSignal(const std::string& name)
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
    bool load(ControllerSim::PlcSimServer& server, QString* error) const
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
    bool write(ControllerSim::PlcSimServer& server, const std::string& name, double raw, const std::string& text,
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


// Every remote variable's registers in the controller.
inline Registers controllerRegisters(const Mivo::DataStore& db, const ControllerSim::PlcSimServer& server)
{
    Registers out;
    for (const auto& p : db.remotePoints())
        out[p.index] = server.registers(p.address, p.nRegisters);
    return out;
}

// The value the registers hold, as the variable shows it.
inline QString shownRegisters(const Mivo::DataStore& db, int index, const std::vector<uint16_t>& regs)
{
    const Mivo::VariableDescr d = db.getDescriptionCopy(index);
    Mivo::VariableValue v(d.kind);
    std::string bytes;
    Mivo::DataStore::decodeRegisters(d, regs, v, bytes);
    return d.isCString() ? QString::fromStdString(bytes.c_str()) : QString::fromStdString(v.repr());
}

} // namespace ShellTest
