#pragma once
// The process-wide map from unit kind to its default display unit, and the unit table.
// Thread-safe.
//
// Known units (kind; definition):
//   mm, in (1; 25.4 mm per inch)        mm/s, in/s (5; like length)
//   MPa, Kg/cm2, psi (7; 1 MPa = 10.19716 Kg/cm2 = 145.0377 psi)
//   °C, °F (8; °F = °C * 9/5 + 32)       mm/s2, in/s2 (9; like length)
// Any other name is an identity unit of kind 0 with that name.
// Each unit of a kind with an offset (°C, °F) has a difference unit of the same name: a
// temperature difference in it converts by the factor alone (1 °C = 1.8 °F).
#include "displayunit.h"
#include "displayunitkind.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Mivo {

class DisplayUnitNotifier;

class DisplayUnitManager {
public:
    static std::shared_ptr<DisplayUnitManager> Instance();

    static std::shared_ptr<DisplayUnit> GetDefaultDisplayUnit(int kind)
    {
        return Instance()->getDefaultDisplayUnit(kind);
    }
    static void SetDefaultDisplayUnit(int kind, const std::string& name)
    {
        Instance()->setDefaultDisplayUnit(kind, name);
    }

    // The kind's default unit, or an empty pointer when none is set.
    std::shared_ptr<DisplayUnit> getDefaultDisplayUnit(int kind) const;
    // Makes the named unit the kind's default; an empty name removes the default.
    // Reports no failure. Emits defaultsChanged() when the default really changes.
    void setDefaultDisplayUnit(int kind, const std::string& name);
    // Removes every default (emits defaultsChanged() when there were any).
    void clearDefaults();

    // The five defaults of a unit system (the value of ConvUnitSel), set in the order
    // length, temperature, speed, pressure, acceleration:
    //   0: mm, °C, mm/s, MPa, mm/s2    2: mm, °C, mm/s, Kg/cm2, mm/s2
    //   any other: in, °F, in/s, psi, in/s2
    static void setDefaultsForSystem(int convUnitSel);

    // The unit of that name: a known one from the table, otherwise an identity unit of
    // kind 0 with that name (the same object for the same name). "" gives an empty pointer.
    std::shared_ptr<DisplayUnit> unit(const std::string& name);
    static std::shared_ptr<DisplayUnit> Unit(const std::string& name) { return Instance()->unit(name); }
    bool isKnown(const std::string& name) const;
    // The unit a difference of `name` is measured in: its difference unit in a kind with an
    // offset, else the unit itself (a difference of mm is in mm). "" gives an empty pointer.
    std::shared_ptr<DisplayUnit> differenceUnit(const std::string& name);

    // Converts between two units (see DisplayUnit::convert).
    static double convert(double v, const std::shared_ptr<DisplayUnit>& from,
                          const std::shared_ptr<DisplayUnit>& to)
    {
        return DisplayUnit::convert(v, from, to);
    }

    // The notifier object (lives in the thread of the application object).
    DisplayUnitNotifier* notifier() const;

    DisplayUnitManager();
    ~DisplayUnitManager();
    DisplayUnitManager(const DisplayUnitManager&) = delete;
    DisplayUnitManager& operator=(const DisplayUnitManager&) = delete;

private:
    mutable std::mutex m_mutex;
    std::map<int, std::shared_ptr<DisplayUnit>> m_defaults;
    std::map<std::string, std::shared_ptr<DisplayUnit>> m_units;
    std::map<std::string, std::shared_ptr<DisplayUnit>> m_differences;
    DisplayUnitNotifier* m_notifier;
};

} // namespace Mivo
