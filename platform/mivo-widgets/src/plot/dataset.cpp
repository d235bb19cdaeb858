/*
 * Holds one curve's points together with the range to show them in. New points go through
 * updateBounds(), which measures them, and then fit(), which copies the bounds plus margin into
 * m_range on axes that still scale automatically. Setting a range by hand switches automatic
 * scaling off for the axes concerned. The redraw flags decide whether changed() is emitted, so
 * several settings can be made with one repaint at the end.
 */
#include "mivo/widgets/plot/dataset.h"

#include <QFile>
#include "fileoutput.h"
#include <QTextStream>

#include <algorithm>
#include <cmath>

namespace Mivo {
namespace Widgets {
namespace Plot {

DataSet::DataSet(std::string name, QColor colour, Kind kind, InterpolatorParameters params)
    : QObject(nullptr), m_name(std::move(name)), m_kind(kind), m_colour(colour), m_params(params)
{
}

DataSet::~DataSet() = default;

Range2D DataSet::extent() const
{
    const double m = m_margin;
    // The margin is kept in percent and passed on as a fraction: 5 becomes 0.05.
    if (m != 0.0 || std::isnan(m))
        return m_bounds.Margin(m / 100.0);
    return m_bounds;
}

bool DataSet::empty() const
{
    if (m_points.empty())
        return true;
    return extent().empty();
}

// Must run after a change to m_points and before fit(), which reads m_bounds through extent().
void DataSet::updateBounds()
{
    if (m_points.empty()) {
        m_bounds = Range2D();
        return;
    }
    double x0 = m_points.front().x(), x1 = x0, y0 = m_points.front().y(), y1 = y0;
    for (const Point& p : m_points) {
        const double x = p.x(), y = p.y();
        if (!std::isfinite(x) || !std::isfinite(y))
            continue;
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    m_bounds = Range2D(Range(x0, x1), Range(y0, y1));
}

void DataSet::fit()
{
    const Range2D e = extent();
    // An empty extent leaves the old range standing, so clearing the points does not lose the
    // view.
    if (m_autoScaleX && !e.x().empty())
        m_range.setX(e.x());
    if (m_autoScaleY && !e.y().empty())
        m_range.setY(e.y());
}

void DataSet::notify(bool redraw)
{
    if (redraw)
        emit changed();
}

Range2D DataSet::range()
{
    return m_range;
}

Range2D DataSet::setRange(Range2D range, bool redraw)
{
    const Range2D old = m_range;
    m_range = range;
    // A range set by hand must not be overwritten by the next fit(), for example after
    // setPoints().
    m_autoScaleX = false;
    m_autoScaleY = false;
    notify(redraw);
    return old;
}

Range DataSet::xRange()
{
    return range().x();
}

Range2D DataSet::setXRange(Range range, bool redraw)
{
    const Range2D old = m_range;
    m_range.setX(range);
    m_autoScaleX = false;
    notify(redraw);
    return old;
}

Range DataSet::yRange()
{
    return range().y();
}

Range2D DataSet::setYRange(Range range, bool redraw)
{
    const Range2D old = m_range;
    m_range.setY(range);
    m_autoScaleY = false;
    notify(redraw);
    return old;
}

void DataSet::setVisible(bool shown, bool redraw)
{
    m_visible = shown;
    notify(redraw);
}

void DataSet::redraw()
{
    updateBounds();
    fit();
    emit changed();
}

void DataSet::setAutoScale(bool on, bool redraw)
{
    // Switching off keeps the present range, since fit() then touches neither axis.
    m_autoScaleX = on;
    m_autoScaleY = on;
    fit();
    notify(redraw);
}

void DataSet::setAutoScaleX(bool on, bool redraw)
{
    m_autoScaleX = on;
    fit();
    notify(redraw);
}

void DataSet::setAutoScaleY(bool on, bool redraw)
{
    m_autoScaleY = on;
    fit();
    notify(redraw);
}

double DataSet::margin()
{
    return m_margin;
}

double DataSet::setMargin(double percent, bool redraw)
{
    const double old = m_margin;
    m_margin = percent;
    // A new margin reaches m_range only on automatic axes; elsewhere just extent() changes.
    fit();
    notify(redraw);
    return old;
}

bool DataSet::load(const QString& path, bool redraw, bool autoScale)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // Lines are collected apart from m_points, so a failed load leaves the curve as it was.
    std::vector<Point> points;
    QTextStream in(&file);
    bool first = true;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty())
            continue;
        // Commas separate the columns and numbers use a decimal point: "1,5" is x = 1 and y = 5,
        // not 1.5.
        const QStringList parts = line.split(QLatin1Char(','));
        bool okX = false, okY = false;
        double x = 0, y = 0;
        if (parts.size() == 2) {
            x = parts.at(0).trimmed().toDouble(&okX);
            y = parts.at(1).trimmed().toDouble(&okY);
        }
        if (!okX || !okY) {
            // Only the first non-blank line may fail to parse; a later one, such as "3;4", makes
            // the load fail.
            if (first) {
                first = false;
                continue; // header
            }
            return false;
        }
        first = false;
        points.emplace_back(x, y);
    }
    m_points = std::move(points);
    updateBounds();
    if (autoScale) {
        m_autoScaleX = true;
        m_autoScaleY = true;
    }
    fit();
    notify(redraw);
    return true;
}

bool DataSet::save(const QString& path, bool, bool, bool, size_t count, double)
{
    // A count beyond the number of points writes them all.
    const size_t n = std::min(count, m_points.size());
    QByteArray out;
    for (size_t i = 0; i < n; ++i) {
        out += QByteArray::number(m_points[i].x(), 'g', 15);
        out += ',';
        out += QByteArray::number(m_points[i].y(), 'g', 15);
        out += '\n';
    }
    // Through the engine's file output: the program's own writer, flush checked.
    std::string why;
    return Mivo::writeFile(path.toStdString(), out.toStdString(), false, why);
}

void DataSet::setPoints(const std::vector<Point>& points, bool redraw)
{
    m_points = points;
    updateBounds();
    fit();
    notify(redraw);
}

void DataSet::setPoints(const std::vector<double>& x, const std::vector<double>& y, bool redraw)
{
    // Surplus values are dropped: 3 x values and 2 y values give two points.
    const size_t n = std::min(x.size(), y.size());
    std::vector<Point> points;
    points.reserve(n);
    for (size_t i = 0; i < n; ++i)
        points.emplace_back(x[i], y[i]);
    setPoints(points, redraw);
}

void DataSet::setEditable(bool on, bool redraw)
{
    m_editable = on;
    notify(redraw);
}

void DataSet::setSelected(bool on, bool redraw)
{
    // Selection is bit 0 of m_state; the other bits are kept.
    m_state = on ? (m_state | 1) : (m_state & ~1);
    notify(redraw);
}

void DataSet::movePoint(size_t index, const Point& to)
{
    if (index >= m_points.size())
        return;
    m_points[index] = to;
    updateBounds(); // the range stays put while the operator drags
    // pointsEdited() is emitted here and not by setPoints(), so listeners can tell an edit from
    // new data.
    emit pointsEdited();
    emit changed();
}

} // namespace Plot
} // namespace Widgets
} // namespace Mivo
