/*
 * Paints a scale beside a plot: a base line, minor and major ticks, and number labels. Setters
 * store a value and request a repaint of the viewport, some only when asked to; all geometry is
 * worked out afresh in paintEvent. The values shown come from the attached data set if there is
 * one, otherwise from the scene range last taken from the plotter or handed to updateSceneRect.
 */
#include "mivo/widgets/plot/ruler.h"

#include "mivo/widgets/plot/graphplotter.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Mivo {
namespace Widgets {
namespace Plot {

Ruler::Ruler(QWidget* parent) : QGraphicsView(parent)
{
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
}

Ruler::~Ruler() = default;

// Takes no share in ownership, so the caller has to keep the plotter alive. The visible range is
// copied once here; later changes arrive through updateSceneRect.
void Ruler::attachPlotter(std::shared_ptr<GraphPlotter> plotter)
{
    m_plotter = plotter.get();
    if (m_plotter)
        m_sceneRange = m_plotter->visibleRange();
    viewport()->update();
}

void Ruler::attachDataSet(std::shared_ptr<DataSet> set, bool redraw)
{
    // Dropped before m_set changes, or the previous set would go on triggering repaints. A null
    // set leaves no connection and puts the ruler back on the scene range.
    QObject::disconnect(m_setConnection);
    m_set = std::move(set);
    if (m_set)
        m_setConnection = connect(m_set.get(), &DataSet::changed, viewport(), [this] { viewport()->update(); });
    if (redraw)
        viewport()->update();
}

void Ruler::setPlacement(int placement, bool redraw)
{
    // A value outside Right..Bottom is ignored and the old placement stays, though a requested
    // repaint still happens.
    if (placement >= Right && placement <= Bottom)
        m_placement = placement;
    if (redraw)
        viewport()->update();
}

void Ruler::setMajorStep(double step, bool redraw)
{
    // Stored unchecked; paintEvent leaves out a step that is not positive or is too dense.
    m_major = step;
    if (redraw)
        viewport()->update();
}

void Ruler::setMinorStep(double step, bool redraw)
{
    m_minor = step;
    if (redraw)
        viewport()->update();
}

void Ruler::setLabelsSetting(int setting, bool redraw)
{
    m_labelSetting = setting;
    if (redraw)
        viewport()->update();
}

void Ruler::setTicsColor(const QColor& c)
{
    m_ticsColor = c;
    viewport()->update();
}

void Ruler::setBgColor(const QColor& c)
{
    m_bgColor = c;
    viewport()->update();
}

void Ruler::setLabelsFontSize(int size)
{
    m_fontSize = size;
    viewport()->update();
}

void Ruler::setLabelsOffset(int offset)
{
    m_offset = offset;
    viewport()->update();
}

void Ruler::updateSceneRect(const QRectF& range)
{
    m_sceneRange = range;
    viewport()->update();
}

Range Ruler::labelledRange() const
{
    if (m_set) {
        const Range2D r = GraphPlotter::drawRange(*m_set);
        return vertical() ? r.y() : r.x();
    }
    if (vertical())
        return Range(m_sceneRange.top(), m_sceneRange.top() + m_sceneRange.height());
    return Range(m_sceneRange.left(), m_sceneRange.left() + m_sceneRange.width());
}

QString Ruler::labelText(double v) const
{
    // Zero or more means fixed decimals, a negative setting significant digits: 1234.5 gives
    // "1234.50" with 2 and "1.23e+03" with -3.
    if (m_labelSetting >= 0)
        return QString::number(v, 'f', std::min(m_labelSetting, 9));
    return QString::number(v, 'g', std::max(1, std::min(-m_labelSetting, 15)));
}

QSize Ruler::sizeHint() const
{
    return vertical() ? QSize(40, 300) : QSize(400, 31);
}

void Ruler::paintEvent(QPaintEvent*)
{
    // A scroll area's paint events are for its viewport, so the painter must open there. The base
    // class is not called, so no scene items are drawn.
    QPainter p(viewport());
    const QRectF all = viewport()->rect();
    p.fillRect(all, m_bgColor);
    // Both ends give up the plot's margin, so that the scale covers the same length as the plot
    // area.
    const int inset = m_plotter ? m_plotter->plotMargin() : 0;
    const double len = (vertical() ? all.height() : all.width()) - 2.0 * inset;
    const Range r = labelledRange();
    const double span = r.hi() - r.lo();
    // Written as !(span > 0) so that NaN is refused too; along() divides by span.
    if (len <= 0 || !(span > 0) || !std::isfinite(span))
        return;
    // Position along the ruler: left to right, or bottom to top.
    auto along = [&](double v) { return inset + (v - r.lo()) / span * len; };
    // Plot-side edge and the direction away from it.
    double edge = 0;
    double away = 1;
    switch (m_placement) {
    case Left: edge = all.width() - 1; away = -1; break;
    case Right: edge = 0; away = 1; break;
    case Top: edge = all.height() - 1; away = -1; break;
    default: edge = 0; away = 1; break;
    }
    auto tick = [&](double v, double size) {
        const double a = along(v);
        if (vertical()) {
            const double y = all.height() - a;
            p.drawLine(QPointF(edge, y), QPointF(edge + away * size, y));
        } else {
            p.drawLine(QPointF(a, edge), QPointF(a, edge + away * size));
        }
    };
    p.setPen(QPen(m_ticsColor, 1));
    if (vertical())
        p.drawLine(QPointF(edge, 0), QPointF(edge, all.height()));
    else
        p.drawLine(QPointF(0, edge), QPointF(all.width(), edge));
    // At most one step per pixel of length, which also bounds the loops below: with span 100 and
    // len 200, step 0.5 passes and 0.4 does not.
    auto usable = [&](double step) { return step > 0 && std::isfinite(step) && span / step <= len; };
    if (usable(m_minor)) {
        // Starts at the first multiple of the step inside the range: lo 0.3 with step 0.25 starts
        // at 0.5. The small tolerance keeps a last tick that summing has pushed just past hi.
        for (double v = std::ceil(r.lo() / m_minor) * m_minor; v <= r.hi() + m_minor * 1e-9; v += m_minor)
            tick(v, 3);
    }
    if (!usable(m_major))
        return;
    std::vector<double> majors;
    // A value within rounding of zero becomes exactly 0, or its label could read like "1e-17" or
    // "-0".
    for (double v = std::ceil(r.lo() / m_major) * m_major; v <= r.hi() + m_major * 1e-9; v += m_major)
        majors.push_back(std::fabs(v) < m_major * 1e-9 ? 0.0 : v);
    QFont f = font();
    f.setPointSize(std::max(1, m_fontSize));
    if (vertical()) {
        // Labels beside a narrow scale get a smaller font rather than being cut.
        const double room = std::max(8.0, (m_placement == Left ? edge : all.width() - edge) - 9.0);
        // Shrinks a point at a time until the widest label fits; 6 is the smallest size tried, and
        // it stays even if too wide.
        for (int size = f.pointSize(); size > 5; --size) {
            f.setPointSize(size);
            const QFontMetrics fm(f);
            int widest = 0;
            for (double v : majors)
                widest = std::max(widest, fm.horizontalAdvance(labelText(v)));
            if (widest <= room)
                break;
        }
    }
    p.setFont(f);
    // Only the distance counts, not the sign; vertical rulers do not use it.
    const double dist = std::abs(m_offset);
    for (const double shown : majors) {
        tick(shown, 7);
        const QString text = labelText(shown);
        const double a = along(shown);
        QRectF box;
        if (vertical()) {
            const double y = all.height() - a;
            if (m_placement == Left) {
                box = QRectF(0, y - 8, std::max(0.0, edge - 8), 16);
                p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, text);
            } else {
                box = QRectF(edge + 9, y - 8, std::max(0.0, all.width() - edge - 9), 16);
                p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, text);
            }
        } else {
            const double y = m_placement == Top ? edge - dist : edge + dist;
            // Centred on its tick, but kept inside the ruler at both ends.
            const double w = QFontMetricsF(f).horizontalAdvance(text) + 2;
            // The inner max keeps the upper bound from going below 0, which std::clamp requires,
            // when a label is wider than the ruler.
            const double x = std::clamp(a - w / 2, 0.0, std::max(0.0, all.width() - w));
            box = QRectF(x, y - 8, w, 16);
            p.drawText(box, Qt::AlignCenter, text);
        }
    }
}

} // namespace Plot
} // namespace Widgets
} // namespace Mivo
