#pragma once
// A display unit: name, kind and its physical definition relative to the base unit of
// its kind (base = value * factor + offset). Base units: mm, mm/s, mm/s2, MPa, °C.
// A unit the engine does not know ("%", "Nm", "sec" ...) is an identity unit of kind
// UNIT_NONE with that name: nothing is ever converted into or out of it.
//
// A difference unit measures a difference of its kind (a temperature band, tolerance or
// hysteresis in °C): same name, kind and factor as its unit, no offset. A conversion with a
// difference unit on either side converts by the factors alone (a band of 10 °C is 18 °F).
#include "displayunitkind.h"

#include <memory>
#include <string>

namespace Mivo {

class DisplayUnit {
public:
    DisplayUnit(const std::string& name, DisplayUnitKind kind, double factor = 1.0,
                double offset = 0.0, bool difference = false);

    const std::string& name() const { return m_name; }
    DisplayUnitKind kind() const { return m_kind; }
    double factor() const { return m_factor; }
    double offset() const { return m_offset; }
    bool isDifference() const { return m_difference; }

    double toBase(double v) const { return v * m_factor + m_offset; }
    double fromBase(double v) const { return (v - m_offset) / m_factor; }

    // Converts v from one unit into another of the same kind; with a difference unit on
    // either side by the factors alone. An empty pointer on either side, a unit of kind
    // UNIT_NONE or two different kinds leave v unchanged.
    static double convert(double v, const std::shared_ptr<DisplayUnit>& from,
                          const std::shared_ptr<DisplayUnit>& to);
    static bool convertible(const std::shared_ptr<DisplayUnit>& from,
                            const std::shared_ptr<DisplayUnit>& to);

private:
    std::string m_name;
    DisplayUnitKind m_kind;
    double m_factor;
    double m_offset;
    bool m_difference;
};

} // namespace Mivo
