/*
 * Grows a two-dimensional range by a fraction of each axis's own span.
 */
#include "mivo/widgets/plot/range2d.h"

namespace Mivo {
namespace Widgets {
namespace Plot {

namespace {
// With f = 0.1, 0..10 becomes -1..11; an empty range returns unchanged.
Range widen(const Range& r, double f)
{
    if (r.empty())
        return r;
    const double span = r.hi() - r.lo();
    Range out;
    out.lo(r.lo() - f * span);
    out.hi(r.hi() + f * span);
    return out;
}
} // namespace

Range2D Range2D::Margin(double f) const
{
    return Range2D(widen(m_x, f), widen(m_y, f));
}

} // namespace Plot
} // namespace Widgets
} // namespace Mivo
