/*
 * Keeps the plot's cursor and reports where it stands on the curves. m_pos is normalized to the
 * plot area, 0 to 1 with y upwards, so it keeps its place when the view is resized; position() and
 * pairs() turn it into data units on demand. placeAt() and moveCursor() change it, snapping to a
 * point of the cursor data set when tracking is on, and then call moved(), which repaints and runs
 * the callback.
 */
#include "mivo/widgets/plot/cursorlayer.h"

#include "mivo/widgets/plot/graphplotter.h"

#include <algorithm>
#include <cmath>

namespace Mivo {
namespace Widgets {
namespace Plot {

namespace {

constexpr double kFreeStep = 0.01;

// The curve's point at x: linear between neighbouring points (holding for step kinds),
// the nearest end point outside the curve.
Point pointAt(DataSet& set, double x)
{
    const auto& pts = set.points();
    // An empty curve answers with y = 0 rather than no point, so pairs() still lists the set.
    if (pts.empty())
        return Point(x, 0.0);
    const bool steps = set.kind() == DataSet::Steps || set.kind() == DataSet::Ramp ||
                       set.kind() == DataSet::Rounded;
    for (size_t i = 0; i + 1 < pts.size(); ++i) {
        const double x0 = pts[i].x(), x1 = pts[i + 1].x();
        if ((x >= x0 && x <= x1) || (x <= x0 && x >= x1)) {
            // The equal-x test also guards the division below. Step kinds hold the earlier value
            // up to the next point: with (0, 1) and (5, 3), x = 4 gives 1 and x = 5 gives 3.
            if (steps || x1 == x0)
                return Point(x, x == x1 ? pts[i + 1].y() : pts[i].y());
            // Points (0, 0) and (10, 20) with x = 4 give f = 0.4 and y = 8.
            const double f = (x - x0) / (x1 - x0);
            return Point(x, pts[i].y() + f * (pts[i + 1].y() - pts[i].y()));
        }
    }
    const Point& first = pts.front();
    const Point& last = pts.back();
    return std::fabs(x - first.x()) <= std::fabs(x - last.x()) ? Point(x, first.y()) : Point(x, last.y());
}

} // namespace

CursorLayer::CursorLayer(GraphPlotter* plotter) : m_plotter(plotter) {}

CursorLayer::~CursorLayer() = default;

CursorLayer::Callback CursorLayer::setCallback(Callback callback)
{
    Callback old = std::move(m_callback);
    m_callback = std::move(callback);
    return old;
}

Point CursorLayer::position() const
{
    if (!m_plotter)
        return Point(m_pos.x(), m_pos.y());
    // Without a reference set there are no data units, so the normalized position is returned as
    // it is.
    auto ref = m_plotter->referenceDataSet();
    if (!ref)
        return Point(m_pos.x(), m_pos.y());
    return m_plotter->fromViewport(*ref, m_plotter->fromNormalized(m_pos));
}

CursorLayer::Pairs CursorLayer::pairs() const
{
    Pairs out;
    if (!m_plotter)
        return out;
    const QPointF vp = m_plotter->fromNormalized(m_pos);
    for (const auto& set : m_plotter->dataSets()) {
        if (!set->isVisible())
            continue;
        const double x = m_plotter->fromViewport(*set, vp).x();
        out.emplace_back(set, pointAt(*set, x));
    }
    return out;
}

void CursorLayer::placeAt(const QPointF& viewportPos)
{
    if (!m_plotter)
        return;
    QPointF n = m_plotter->normalized(viewportPos);
    m_pos = QPointF(std::clamp(n.x(), 0.0, 1.0), std::clamp(n.y(), 0.0, 1.0));
    m_shown = true;
    // -1 makes snapToTrackedSet() search for the point nearest the new position instead of keeping
    // the old index.
    m_trackIndex = -1;
    if (m_plotter->cursorTracking())
        snapToTrackedSet(0);
    moved();
}

void CursorLayer::hide()
{
    m_shown = false;
    if (m_plotter)
        m_plotter->viewport()->update();
}

void CursorLayer::snapToTrackedSet(int step)
{
    auto set = m_plotter ? m_plotter->cursorDataSet() : nullptr;
    if (!set || set->points().empty())
        return;
    const auto& pts = set->points();
    if (m_trackIndex < 0 || m_trackIndex >= long(pts.size())) {
        // Nearest point to the cursor's x.
        const double x = m_plotter->fromViewport(*set, m_plotter->fromNormalized(m_pos)).x();
        long best = 0;
        for (size_t i = 1; i < pts.size(); ++i)
            if (std::fabs(pts[i].x() - x) < std::fabs(pts[size_t(best)].x() - x))
                best = long(i);
        m_trackIndex = best;
    }
    // Stepping stops at the ends: with 5 points, index 4 and step 1 stays at 4.
    m_trackIndex = std::clamp(m_trackIndex + step, 0L, long(pts.size()) - 1);
    m_pos = m_plotter->normalized(m_plotter->toViewport(*set, pts[size_t(m_trackIndex)]));
}

bool CursorLayer::moveCursor(int direction)
{
    if (!m_plotter || direction < Left || direction > Down)
        return false;
    const QPointF before = m_pos;
    const long indexBefore = m_trackIndex;
    m_shown = true;
    if (m_plotter->cursorTracking() && m_plotter->cursorDataSet()) {
        if (direction == Left || direction == Right)
            snapToTrackedSet(direction == Left ? -1 : 1);
        else
            snapToTrackedSet(0);
    } else {
        QPointF p = m_pos;
        if (direction == Left)
            p.rx() -= kFreeStep;
        else if (direction == Right)
            p.rx() += kFreeStep;
        else if (direction == Up)
            p.ry() += kFreeStep;
        else
            p.ry() -= kFreeStep;
        m_pos = QPointF(std::clamp(p.x(), 0.0, 1.0), std::clamp(p.y(), 0.0, 1.0));
    }
    // moved() runs even when nothing changed, so the callback also hears of a step against the
    // edge; the return value tells the difference.
    const bool changed = m_pos != before || m_trackIndex != indexBefore;
    moved();
    return changed;
}

void CursorLayer::moved()
{
    if (!m_plotter)
        return;
    m_plotter->viewport()->update();
    if (m_callback) {
        // Copy first: the callback may install another one.
        Callback cb = m_callback;
        cb(*m_plotter, position(), pairs());
    }
}

} // namespace Plot
} // namespace Widgets
} // namespace Mivo
