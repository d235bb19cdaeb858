/*
 * Converts a value through the base unit of its kind, or returns it unchanged when the two units
 * have no conversion.
 */
#include "displayunit.h"

namespace Mivo {

// A zero factor becomes 1 because fromBase() and convert() divide by it.
DisplayUnit::DisplayUnit(const std::string& name, DisplayUnitKind kind, double factor, double offset,
                         bool difference)
    : m_name(name)
    , m_kind(kind)
    , m_factor(factor == 0.0 ? 1.0 : factor)
    , m_offset(difference ? 0.0 : offset)
    , m_difference(difference)
{
}

bool DisplayUnit::convertible(const std::shared_ptr<DisplayUnit>& from,
                              const std::shared_ptr<DisplayUnit>& to)
{
    return from && to && from != to && from->kind() != UNIT_NONE && from->kind() == to->kind();
}

double DisplayUnit::convert(double v, const std::shared_ptr<DisplayUnit>& from,
                            const std::shared_ptr<DisplayUnit>& to)
{
    if (!convertible(from, to))
        return v;
    if (from->isDifference() || to->isDifference())
        return v * from->factor() / to->factor();
    // 100 °C to °F: (100 + 160/9) / (5/9) = 212.
    return to->fromBase(from->toBase(v));
}

} // namespace Mivo
