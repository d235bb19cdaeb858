/*
 * Plots a list of shared DataSets over a grid and uses the mouse to move the cursor or drag
 * points. Each set is mapped to the plot area by its own range from drawRange(), so curves of
 * different scale share one picture, while the grid labels follow the reference set. A set's
 * changed() signal ends in redraw(), which reports a new reference range and schedules a repaint;
 * paintEvent() then computes the geometry afresh. Painting and mouse handling share the
 * conversions between data, normalized (0 to 1, y upwards) and viewport coordinates.
 */
#include "mivo/widgets/plot/graphplotter.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace Mivo {
namespace Widgets {
namespace Plot {

namespace {

constexpr double kHandleRadius = 4.0;
constexpr double kGrabDistance = 10.0;

// Makes a range that toViewport() can divide by. Empty or non-finite ranges become 0 to 1, and a
// single value is widened by a tenth of its size: 50 gives 45 to 55, while 0 gives -1 to 1.
Range fixRange(Range r)
{
    if (r.empty() || !std::isfinite(r.lo()) || !std::isfinite(r.hi()))
        return Range(0.0, 1.0);
    if (r.hi() == r.lo()) {
        const double d = r.lo() == 0.0 ? 1.0 : std::fabs(r.lo()) * 0.1;
        return Range(r.lo() - d, r.hi() + d);
    }
    return r;
}

// A grid value with as many decimals as the distance between grid lines needs.
QString tickLabel(double v, double step)
{
    // floor(log10(step)) is the step's decimal exponent: a step of 25 gives 1 and no decimals, 2
    // gives 0 and one decimal, 0.5 gives -1 and two.
    const int decimals = step > 0 ? std::clamp(1 - int(std::floor(std::log10(step))), 0, 6) : 2;
    // A value that would round to zero is set to zero, because rounding error could otherwise
    // print "-0.00".
    if (std::fabs(v) < std::pow(10.0, -decimals) / 2)
        v = 0.0;
    return QString::number(v, 'f', decimals);
}

} // namespace

GraphPlotter::GraphPlotter(QWidget* parent)
    : QGraphicsView(parent), m_cursor(std::make_shared<CursorLayer>(this))
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setMouseTracking(false);
}

GraphPlotter::~GraphPlotter()
{
    for (const auto& set : m_sets)
        disconnect(set.get(), nullptr, this, nullptr);
}

void GraphPlotter::attach(const std::shared_ptr<DataSet>& set)
{
    connect(set.get(), &DataSet::changed, this, &GraphPlotter::setChanged);
}

void GraphPlotter::detach(const std::shared_ptr<DataSet>& set)
{
    disconnect(set.get(), nullptr, this, nullptr);
    // A drag must end when its set is removed, or further mouse moves would go on editing a set
    // that is no longer plotted.
    if (m_dragSet.lock() == set) {
        m_dragSet.reset();
        m_dragIndex = -1;
    }
}

std::shared_ptr<DataSet> GraphPlotter::createDataSet(std::string name, QColor colour, DataSet::Kind kind,
                                                     InterpolatorParameters params)
{
    auto set = std::make_shared<DataSet>(std::move(name), colour, kind, params);
    addDataSet(set);
    return set;
}

void GraphPlotter::addDataSet(std::shared_ptr<DataSet> set)
{
    if (!set || std::find(m_sets.begin(), m_sets.end(), set) != m_sets.end())
        return;
    m_sets.push_back(set);
    attach(set);
    redraw();
}

std::shared_ptr<DataSet> GraphPlotter::findDataSet(const std::string& name) const
{
    for (const auto& set : m_sets)
        if (set->name() == name)
            return set;
    return nullptr;
}

void GraphPlotter::removeDataSet(std::shared_ptr<DataSet> set)
{
    auto it = std::find(m_sets.begin(), m_sets.end(), set);
    if (it == m_sets.end())
        return;
    detach(set);
    m_sets.erase(it);
    redraw();
}

void GraphPlotter::removeDataSet(const std::string& name)
{
    bool removed = false;
    for (auto it = m_sets.begin(); it != m_sets.end();) {
        if ((*it)->name() == name) {
            detach(*it);
            it = m_sets.erase(it);
            removed = true;
        } else {
            ++it;
        }
    }
    if (removed)
        redraw();
}

void GraphPlotter::removeAllDataSets()
{
    for (const auto& set : m_sets)
        detach(set);
    m_sets.clear();
    redraw();
}

void GraphPlotter::clear()
{
    removeAllDataSets();
}

void GraphPlotter::setCursorTracking(bool on, bool redrawNow)
{
    m_cursorTracking = on;
    if (redrawNow)
        redraw();
}

void GraphPlotter::setCursorDataSet(std::shared_ptr<DataSet> set)
{
    // Held as a weak reference, so the cursor does not keep a set alive; the set need not have
    // been added to the plot.
    m_cursorSet = set;
    redraw();
}

std::shared_ptr<DataSet> GraphPlotter::cursorDataSet() const
{
    return m_cursorSet.lock();
}

// The set that the grid labels, rangeChanged() and the cursor position refer to: the cursor's set
// if it is plotted, otherwise the first in the list, or null when the list is empty.
std::shared_ptr<DataSet> GraphPlotter::referenceDataSet() const
{
    auto c = m_cursorSet.lock();
    if (c && std::find(m_sets.begin(), m_sets.end(), c) != m_sets.end())
        return c;
    return m_sets.empty() ? nullptr : m_sets.front();
}

// The tic counts are stored as given; drawGrid() rounds and limits them. Pass r as false to set
// several and redraw once.
void GraphPlotter::setHMajorTics(double n, bool r)
{
    m_hMajor = n;
    if (r)
        redraw();
}

void GraphPlotter::setHMinorTics(double n, bool r)
{
    m_hMinor = n;
    if (r)
        redraw();
}

void GraphPlotter::setVMajorTics(double n, bool r)
{
    m_vMajor = n;
    if (r)
        redraw();
}

void GraphPlotter::setVMinorTics(double n, bool r)
{
    m_vMinor = n;
    if (r)
        redraw();
}

void GraphPlotter::redraw()
{
    checkRange();
    viewport()->update();
}

void GraphPlotter::setChanged()
{
    redraw();
}

// Packs the reference range into a rectangle in data units whose top is the low y: x from 0 to 10
// and y from -5 to 5 give (0, -5, 10, 10). Without sets it is the unit square.
void GraphPlotter::checkRange()
{
    auto ref = referenceDataSet();
    QRectF r(0, 0, 1, 1);
    if (ref) {
        const Range2D d = drawRange(*ref);
        r = QRectF(d.x().lo(), d.y().lo(), d.x().hi() - d.x().lo(), d.y().hi() - d.y().lo());
    }
    if (r != m_lastRange) {
        // Stored before the signal, so a listener that triggers another redraw does not set off
        // the same signal again.
        m_lastRange = r;
        emit rangeChanged(r);
    }
}

#define MIVO_COLOUR_SETTER(Name, member)                                                                     \
    void GraphPlotter::Name(const QColor& c)                                                                \
    {                                                                                                       \
        member = c;                                                                                         \
        viewport()->update();                                                                               \
    }
MIVO_COLOUR_SETTER(setBgColor, m_bgColor)
MIVO_COLOUR_SETTER(setAxisColor, m_axisColor)
MIVO_COLOUR_SETTER(setMinorAxisColor, m_minorAxisColor)
MIVO_COLOUR_SETTER(setMarginColor, m_marginColor)
MIVO_COLOUR_SETTER(setCursorColor, m_cursorColor)
#undef MIVO_COLOUR_SETTER

void GraphPlotter::setAxisEnable(bool on)
{
    m_axisEnable = on;
    viewport()->update();
}

QRectF GraphPlotter::plotRect() const
{
    const QRectF r = viewport()->rect();
    const QRectF inner = r.adjusted(m_plotMargin, m_plotMargin, -m_plotMargin, -m_plotMargin);
    // In a view too small for its margins the whole viewport serves as plot area: a width of 20
    // with a margin of 12 would leave -4.
    return inner.isValid() ? inner : r;
}

Range2D GraphPlotter::drawRange(DataSet& set)
{
    Range2D r = set.range();
    const Range2D e = set.extent();
    // Each axis falls back on its own: an empty range uses the extent of the points, and
    // fixRange() catches what is still empty or flat.
    Range x = r.x().empty() ? e.x() : r.x();
    Range y = r.y().empty() ? e.y() : r.y();
    return Range2D(fixRange(x), fixRange(y));
}

QPointF GraphPlotter::toViewport(DataSet& set, const Point& p) const
{
    const Range2D r = drawRange(set);
    const QRectF a = plotRect();
    const double nx = (p.x() - r.x().lo()) / (r.x().hi() - r.x().lo());
    const double ny = (p.y() - r.y().lo()) / (r.y().hi() - r.y().lo());
    // y grows downwards in the viewport, hence the subtraction from the bottom. With x from 0 to
    // 10 and an area starting at 20 and 200 wide, x = 5 lands at 120.
    return QPointF(a.left() + nx * a.width(), a.bottom() - ny * a.height());
}

Point GraphPlotter::fromViewport(DataSet& set, const QPointF& pos) const
{
    const Range2D r = drawRange(set);
    const QPointF n = normalized(pos);
    return Point(r.x().lo() + n.x() * (r.x().hi() - r.x().lo()), r.y().lo() + n.y() * (r.y().hi() - r.y().lo()));
}

QPointF GraphPlotter::normalized(const QPointF& pos) const
{
    const QRectF a = plotRect();
    return QPointF((pos.x() - a.left()) / a.width(), (a.bottom() - pos.y()) / a.height());
}

QPointF GraphPlotter::fromNormalized(const QPointF& n) const
{
    const QRectF a = plotRect();
    return QPointF(a.left() + n.x() * a.width(), a.bottom() - n.y() * a.height());
}

// Paints the viewport directly without QGraphicsView's own painting, so items of a scene would not
// appear. Later layers cover earlier ones: grid, curves, cursor.
void GraphPlotter::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), m_marginColor);
    const QRectF area = plotRect();
    p.fillRect(area, m_bgColor);
    p.setRenderHint(QPainter::Antialiasing, true);
    if (m_axisEnable)
        drawGrid(p, area);
    p.save();
    // Clipping keeps curves off the margin; the extra pixel leaves lines on the border uncut.
    p.setClipRect(area.adjusted(-1, -1, 1, 1));
    for (const auto& set : m_sets)
        if (set->isVisible())
            drawSet(p, *set);
    p.restore();
    if (m_cursor->isShown())
        drawCursor(p);
}

void GraphPlotter::drawGrid(QPainter& p, const QRectF& area)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    // Rounded and bounded so that a huge setting cannot flood the painter with lines; a count of 0
    // or less turns the lines off.
    const int hMajor = std::clamp(int(std::lround(m_hMajor)), 0, 200);
    const int hMinor = std::clamp(int(std::lround(m_hMinor)), 0, 50);
    const int vMajor = std::clamp(int(std::lround(m_vMajor)), 0, 200);
    const int vMinor = std::clamp(int(std::lround(m_vMinor)), 0, 50);
    // Minor lines first, major lines over them.
    p.setPen(QPen(m_minorAxisColor, 1, Qt::DotLine));
    // With 4 major and 5 minor divisions there are 20 steps; multiples of 5 are skipped because
    // major lines go there.
    if (hMajor > 0 && hMinor > 1)
        for (int i = 0; i < hMajor * hMinor; ++i)
            if (i % hMinor) {
                const double x = area.left() + area.width() * i / (hMajor * hMinor);
                p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
            }
    if (vMajor > 0 && vMinor > 1)
        for (int i = 0; i < vMajor * vMinor; ++i)
            if (i % vMinor) {
                const double y = area.bottom() - area.height() * i / (vMajor * vMinor);
                p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
            }
    p.setPen(QPen(m_axisColor, 1));
    for (int i = 0; i <= hMajor && hMajor > 0; ++i) {
        const double x = area.left() + area.width() * i / hMajor;
        p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
    }
    for (int i = 0; i <= vMajor && vMajor > 0; ++i) {
        const double y = area.bottom() - area.height() * i / vMajor;
        p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
    }
    // Zero axes of the reference set, and the values of every second major line.
    auto ref = referenceDataSet();
    if (ref) {
        const Range2D r = drawRange(*ref);
        p.setPen(QPen(m_axisColor.lighter(150), 2));
        if (r.x().lo() < 0 && r.x().hi() > 0) {
            const double x = toViewport(*ref, Point(0.0, r.y().lo())).x();
            p.drawLine(QPointF(x, area.top()), QPointF(x, area.bottom()));
        }
        if (r.y().lo() < 0 && r.y().hi() > 0) {
            const double y = toViewport(*ref, Point(r.x().lo(), 0.0)).y();
            p.drawLine(QPointF(area.left(), y), QPointF(area.right(), y));
        }
        QFont f = font();
        f.setPixelSize(9);
        f.setBold(false);
        p.setFont(f);
        p.setPen(m_axisColor.lighter(170));
        const double xs = r.x().hi() - r.x().lo(), ys = r.y().hi() - r.y().lo();
        // Stops before the right border, where the text would run out of the area. A range of 0 to
        // 100 with 10 divisions is labelled 0, 20, 40, 60 and 80.
        for (int i = 0; i < hMajor && hMajor > 0; i += 2) {
            const double x = area.left() + area.width() * i / hMajor;
            p.drawText(QPointF(x + 2, area.bottom() - 2), tickLabel(r.x().lo() + xs * i / hMajor, xs / hMajor));
        }
        for (int i = 1; i <= vMajor && vMajor > 0; i += 2) {
            const double y = area.bottom() - area.height() * i / vMajor;
            p.drawText(QPointF(area.left() + 2, y + 10), tickLabel(r.y().lo() + ys * i / vMajor, ys / vMajor));
        }
    }
    p.restore();
}

void GraphPlotter::drawSet(QPainter& p, DataSet& set)
{
    const auto& pts = set.points();
    if (pts.empty())
        return;
    std::vector<QPointF> v;
    v.reserve(pts.size());
    for (const Point& pt : pts) {
        // A non-finite point is left out and its neighbours are joined directly, leaving no gap.
        if (std::isfinite(pt.x()) && std::isfinite(pt.y()))
            v.push_back(toViewport(set, pt));
    }
    if (v.empty())
        return;
    QPainterPath path(v.front());
    // t means something different by kind: x-units for Ramp, a share of the step for Rounded,
    // tension for Spline; the other kinds ignore it.
    const double t = set.interpolatorParameters().get("t", 0.1);
    switch (set.kind()) {
    case DataSet::Steps:
        for (size_t i = 1; i < v.size(); ++i) {
            path.lineTo(v[i].x(), v[i - 1].y());
            path.lineTo(v[i]);
        }
        break;
    case DataSet::Ramp: {
        // Each step's value holds from its point; the change to the next value takes t x-units.
        const Range2D r = drawRange(set);
        const double pxPerUnit = plotRect().width() / (r.x().hi() - r.x().lo());
        const double ramp = std::max(0.0, t) * pxPerUnit;
        for (size_t i = 1; i < v.size(); ++i) {
            // A ramp wider than the space between two points is cut to that space, so it does not
            // start before the previous point. At 20 pixels per unit, t = 0.1 gives 2 pixels.
            const double w = std::min(ramp, std::max(0.0, v[i].x() - v[i - 1].x()));
            path.lineTo(v[i].x() - w, v[i - 1].y());
            path.lineTo(v[i]);
        }
        break;
    }
    case DataSet::Rounded:
        for (size_t i = 1; i < v.size(); ++i) {
            // With f = 0.1 the line goes 90% of the way to the corner, curves to 10% of the
            // vertical part, then runs on to the point.
            const QPointF corner(v[i].x(), v[i - 1].y());
            const double f = std::clamp(t, 0.0, 0.5);
            const QPointF a = v[i - 1] + (corner - v[i - 1]) * (1.0 - f);
            const QPointF b = corner + (v[i] - corner) * f;
            path.lineTo(a);
            path.quadTo(corner, b);
            path.lineTo(v[i]);
        }
        break;
    case DataSet::Spline: {
        const double tension = std::clamp(t, 0.0, 1.0);
        for (size_t i = 0; i + 1 < v.size(); ++i) {
            const QPointF p0 = v[i ? i - 1 : i], p1 = v[i], p2 = v[i + 1], p3 = v[i + 2 < v.size() ? i + 2 : i + 1];
            // Tension 0 gives k = 1/6, a Catmull-Rom curve through the points; tension 1 gives 0,
            // which puts the control points on the ends and draws straight lines.
            const double k = (1.0 - tension) / 6.0;
            path.cubicTo(p1 + (p2 - p0) * k, p2 - (p3 - p1) * k, p2);
        }
        break;
    }
    default:
        for (size_t i = 1; i < v.size(); ++i)
            path.lineTo(v[i]);
        break;
    }
    QPen pen(set.colour(), set.lineWidth() + (set.isSelected() ? 2 : 0));
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    // A single point gives a path without a segment to stroke, so a small circle marks it.
    if (v.size() == 1)
        p.drawEllipse(v.front(), 2.0, 2.0);
    else
        p.drawPath(path);
    if (set.isEditable()) {
        p.setBrush(set.colour());
        p.setPen(QPen(m_bgColor.lightness() < 128 ? Qt::white : Qt::black, 1));
        for (const QPointF& q : v)
            p.drawEllipse(q, kHandleRadius, kHandleRadius);
        p.setBrush(Qt::NoBrush);
    }
}

void GraphPlotter::drawCursor(QPainter& p)
{
    const QRectF area = plotRect();
    const QPointF c = fromNormalized(m_cursor->normalizedPosition());
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(m_cursorColor, 1));
    p.drawLine(QPointF(c.x(), area.top()), QPointF(c.x(), area.bottom()));
    p.drawLine(QPointF(area.left(), c.y()), QPointF(area.right(), c.y()));
    p.setRenderHint(QPainter::Antialiasing, true);
    // pairs() answers in data units, so each ring must be mapped with its own set's range.
    for (const auto& pair : m_cursor->pairs()) {
        const QPointF q = toViewport(*pair.first, pair.second);
        p.setPen(QPen(pair.first->colour(), 2));
        p.drawEllipse(q, 5.0, 5.0);
    }
    p.restore();
}

void GraphPlotter::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QGraphicsView::mousePressEvent(event);
        return;
    }
    const QPointF pos = event->localPos();
    // An editable set's point under the finger starts a drag; otherwise the cursor moves.
    double best = kGrabDistance;
    for (const auto& set : m_sets) {
        if (!set->isVisible() || !set->isEditable())
            continue;
        const auto& pts = set->points();
        for (size_t i = 0; i < pts.size(); ++i) {
            const QPointF q = toViewport(*set, pts[i]);
            const double d = std::hypot(q.x() - pos.x(), q.y() - pos.y());
            // best shrinks to the closest point so far; on a tie the later set wins, which is the
            // one drawn on top. Non-finite points fail the comparison.
            if (d <= best) {
                best = d;
                m_dragSet = set;
                m_dragIndex = long(i);
            }
        }
    }
    if (m_dragIndex < 0)
        m_cursor->placeAt(pos);
    event->accept();
}

void GraphPlotter::mouseMoveEvent(QMouseEvent* event)
{
    auto set = m_dragSet.lock();
    if (set && m_dragIndex >= 0) {
        const QRectF a = plotRect();
        // Held inside the plot area, so the dragged point stays within the visible range and can
        // be grabbed again.
        const QPointF pos(std::clamp(event->localPos().x(), a.left(), a.right()),
                          std::clamp(event->localPos().y(), a.top(), a.bottom()));
        set->movePoint(size_t(m_dragIndex), fromViewport(*set, pos));
    } else if (event->buttons() & Qt::LeftButton) {
        m_cursor->placeAt(event->localPos());
    }
    event->accept();
}

void GraphPlotter::mouseReleaseEvent(QMouseEvent* event)
{
    // The release of any button ends the drag; mousePressEvent() relies on m_dragIndex being -1 to
    // see that no point was hit.
    m_dragSet.reset();
    m_dragIndex = -1;
    event->accept();
}

void GraphPlotter::resizeEvent(QResizeEvent* event)
{
    QGraphicsView::resizeEvent(event);
    viewport()->update();
}

} // namespace Plot
} // namespace Widgets
} // namespace Mivo
