#pragma once
// Plot value type: an x and a y range. Empty only when both are empty.
#include "mivo/widgets/plot/range.h"

namespace Mivo {
namespace Widgets {
namespace Plot {

class Range2D {
public:
    Range2D() = default;
    Range2D(const Range& x, const Range& y) : m_x(x), m_y(y) {}
    Range2D(const Range2D&) = default;
    Range2D& operator=(const Range2D&) = default;
    virtual ~Range2D() = default;

    Range x() const { return m_x; }
    Range y() const { return m_y; }
    void setX(const Range& r) { m_x = r; }
    void setY(const Range& r) { m_y = r; }
    bool empty() const { return m_x.empty() && m_y.empty(); }

    // Widened by the fraction f: each non-empty axis grows by f x its span on both sides.
    Range2D Margin(double f) const;

private:
    Range m_x;
    Range m_y;
};

} // namespace Plot
} // namespace Widgets
} // namespace Mivo
