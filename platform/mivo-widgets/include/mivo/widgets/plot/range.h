#pragma once
// Plot value type: a one-dimensional range. The default range is empty with lo 1.0 and
// hi -1.0; setting a bound clears the empty flag and gives back the previous bound.
#include "mivo/widgets/plot/vector2d.h"

namespace Mivo {
namespace Widgets {
namespace Plot {

class Range {
public:
    Range() : m_empty(true), m_bounds(1.0, -1.0) {}
    Range(double lo, double hi) : m_empty(false), m_bounds(lo, hi) {}
    Range(const Range& other) : m_empty(other.empty()), m_bounds(0.0, 0.0)
    {
        m_bounds[1] = other.hi();
        m_bounds[0] = other.lo();
    }
    Range& operator=(const Range& other)
    {
        m_empty = other.empty();
        m_bounds[1] = other.hi();
        m_bounds[0] = other.lo();
        return *this;
    }
    virtual ~Range() = default;
    virtual bool empty() const { return m_empty; }

    double lo() const { return m_bounds[0]; }
    double hi() const { return m_bounds[1]; }
    double lo(double v)
    {
        const double old = m_bounds[0];
        m_bounds[0] = v;
        m_empty = false;
        return old;
    }
    double hi(double v)
    {
        const double old = m_bounds[1];
        m_bounds[1] = v;
        m_empty = false;
        return old;
    }

private:
    bool m_empty;
    Vector2D m_bounds;
};

} // namespace Plot
} // namespace Widgets
} // namespace Mivo
