/*
 * Paints up to kSlots curves over one shared x axis, each slot with its own y range, colour and
 * point list. paintEvent() draws scales, grid and curves anew into a pixmap, keeps it in m_kept
 * and puts it on the screen; UpdateGraph() adds newer segments to m_kept and schedules a paint.
 * Both use drawCurve(), where a slot's cursor tells which points are already joined. The setters
 * for colours, scales and curves only store values, so the caller requests the repaint that shows
 * them.
 */
#include "tgraph.h"

#include <QFontDialog>
#include <QPaintEvent>
#include <QPainter>
#include <QTransform>

#include <algorithm>
#include <cmath>

TGraph::TGraph(QWidget* parent, QRect geometry, int da_x)
    : QWidget(parent)
{
    setGeometry(geometry);
    m_widgetRect = QRect(0, 0, geometry.width(), geometry.height());
    // Leaves da_x pixels on the left, 20 on the right, 10 above and 40 below for the labels: 600 x
    // 300 with da_x 100 gives a 480 x 250 plot at (100, 10). setDrawingArea() repeats this
    // formula, and the two must agree.
    m_plotRect = QRect(da_x, 10, geometry.width() - da_x - 20, geometry.height() - 50);
}

TGraph::~TGraph()
{
    for (Slot& s : m_slots) {
        // Lists bound through setCurvePoints() belong to the caller and may already be destroyed.
        if (s.ownsPoints)
            delete s.points;
        s.points = nullptr;
    }
}

void TGraph::setColors(const QColor& background, const QColor& plotArea, const QColor& foreground)
{
    m_background = background;
    m_plotArea = plotArea;
    m_foreground = foreground;
}

void TGraph::setYDivisions(int divisions)
{
    // The divisions are divisors (less one) of every grid position.
    m_yDivisions = std::max(2, divisions);
}

// xMin may exceed xMax, which makes the axis fall to the right; equal limits suppress the curves.
// The divisions count grid positions, so 5 gives four intervals.
void TGraph::setXScale(float xMin, float xMax, int decimals, int divisions, bool showLabels)
{
    m_xMin = xMin;
    m_xMax = xMax;
    m_xDecimals = decimals;
    m_xDivisions = std::max(2, divisions);
    m_showXLabels = showLabels;
}

void TGraph::setCurve(int index, float yMin, float yMax, int decimals, const QColor& colour, bool showScale)
{
    if (index < 0 || index >= kSlots)
        return;
    Slot& s = m_slots[index];
    m_showYScale[index] = showScale;
    s.enabled = true;
    s.yMin = yMin;
    s.yMax = yMax;
    s.decimals = decimals;
    s.colour = colour;
    // Only the first call creates a list, so changing range or colour later keeps the points and
    // any list the caller has bound.
    if (!s.points) {
        s.points = new CurvePoints;
        s.ownsPoints = true;
    }
}

// The caller keeps ownership and must keep the list alive while it is bound. freeOld deletes the
// former list only if the slot created it.
void TGraph::setCurvePoints(int index, CurvePoints* points, bool freeOld)
{
    if (index < 0 || index >= kSlots)
        return;
    Slot& s = m_slots[index];
    if (freeOld && s.points && s.ownsPoints)
        delete s.points;
    s.points = points;
    s.ownsPoints = false;
    // The cursor is an index into the former list and means nothing in the new one.
    s.cursor = 0;
}

bool TGraph::curveEnabled(int index) const
{
    // The curve getters tolerate any index; outside the slots they give false, 0, an invalid
    // colour or null.
    return index >= 0 && index < kSlots && m_slots[index].enabled;
}

float TGraph::curveYMin(int index) const
{
    return index >= 0 && index < kSlots ? m_slots[index].yMin : 0.0f;
}

float TGraph::curveYMax(int index) const
{
    return index >= 0 && index < kSlots ? m_slots[index].yMax : 0.0f;
}

QColor TGraph::curveColour(int index) const
{
    return index >= 0 && index < kSlots ? m_slots[index].colour : QColor();
}

const CurvePoints* TGraph::curvePoints(int index) const
{
    return index >= 0 && index < kSlots ? m_slots[index].points : nullptr;
}

void TGraph::chooseFont()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, m_font, this);
    if (ok)
        m_font = font;
    update();
}

void TGraph::setDrawingArea(QRect geometry, int da_x)
{
    setGeometry(geometry);
    m_widgetRect = QRect(0, 0, geometry.width(), geometry.height());
    m_plotRect = QRect(da_x, 10, geometry.width() - da_x - 20, geometry.height() - 50);
    update();
}

void TGraph::setupCoordinates(QPainter& p) const
{
    // One logical unit per pixel, origin at the plot area's bottom-left corner, y upwards.
    QTransform t;
    t.translate(m_plotRect.x(), m_plotRect.y() + m_plotRect.height());
    t.scale(1.0, -1.0);
    p.setWorldTransform(t);
    p.setWorldMatrixEnabled(true);
}

void TGraph::UpdateGraph()
{
    // Before the first paint, or after a resize, the kept pixmap does not fit, and only a full
    // paint can supply one.
    if (m_kept.size() != size())
        return update();
    QPainter p(&m_kept);
    setupCoordinates(p);
    for (int k = 0; k < kSlots; ++k) {
        const Slot& s = m_slots[k];
        // An empty y range would mean dividing by zero when a value is scaled.
        if (s.enabled && !(s.yMin == s.yMax))
            drawCurve(p, k);
    }
    p.end();
    update();
}

void TGraph::drawCurve(QPainter& p, int k)
{
    Slot& s = m_slots[k];
    if (!s.points || m_xMin == m_xMax)
        return;
    // Segments of the former points cannot be taken out of a picture, so a cleared list calls for
    // a full repaint. The first slot that notices resets the flags and cursors of all slots.
    if (s.points->isCleared()) {
        for (Slot& other : m_slots) {
            if (other.points)
                other.points->resetCleared();
            other.cursor = 0;
        }
        update();
        return;
    }
    const int W = m_plotRect.width();
    const int H = m_plotRect.height();
    const double xLo = std::min(m_xMin, m_xMax);
    const double xHi = std::max(m_xMin, m_xMax);
    const double yLo = std::min(s.yMin, s.yMax);
    const double yHi = std::max(s.yMin, s.yMax);
    // An empty or non-finite range, or a non-finite value, puts the point on the axis:
    // nothing that is not a finite pixel position is converted to int.
    auto pixel = [](double offset, double span, int extent, double bias) {
        // With a falling axis both offset and span are negative and the signs cancel: for 70 to 15
        // over 480 pixels, x = 42.5 gives 480 * -27.5 / -55 = 240.
        const double v = extent * offset / span + bias;
        return std::isfinite(v) ? int(std::min(std::max(v, -1.0e6), 1.0e6)) : 0;
    };
    auto px = [&](double x) {
        // Values outside the range are moved to its edge, so the curve runs along the border and
        // does not leave the plot.
        x = std::min(std::max(x, xLo), xHi);
        return pixel(x - m_xMin, double(m_xMax) - m_xMin, W, 0.0);
    };
    auto py = [&](double y) {
        y = std::min(std::max(y, yLo), yHi);
        // The 0.5 rounds to the nearest pixel, as the conversion to int truncates: 138.9 becomes
        // 139.
        return pixel(y - s.yMin, double(s.yMax) - s.yMin, H, 0.5);
    };
    QPen pen(s.colour, 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    p.setPen(pen);
    const int n = int(s.points->size());
    bool drew = false;
    // The cursor is the index of the last joined point. Five points from cursor 0 give four
    // segments and cursor 4; after two more, drawing resumes with the segment from point 4 to
    // point 5. A single point draws nothing.
    for (int j = s.cursor + 1; j < n; ++j) {
        const CurvePoint& a = s.points->at(size_t(j - 1));
        const CurvePoint& b = s.points->at(size_t(j));
        p.drawLine(px(a.x), py(a.y), px(b.x), py(b.y));
        drew = true;
    }
    if (drew)
        s.cursor = n - 1;
}

void TGraph::paintEvent(QPaintEvent*)
{
    QPixmap pixmap(size());
    QPainter p(&pixmap);
    p.setFont(m_font);

    p.setPen(QPen(Qt::white));
    p.setBrush(m_background);
    // A new pixmap has undefined content, so this must cover it fully. The outline adds one pixel
    // to width and height, hence the -1.
    p.drawRect(m_widgetRect.adjusted(0, 0, -1, -1));
    p.setBrush(Qt::NoBrush);

    const int W = m_plotRect.width();
    const int H = m_plotRect.height();
    const int DY = m_yDivisions;
    const int DX = m_xDivisions;
    // Multiplying before dividing puts the last position exactly on the edge: with H = 255 and 11
    // divisions, i = 10 gives 255, where 10 steps of 25 would end at 250.
    auto yAt = [&](int i) { return H * i / (DY - 1); };
    auto xAt = [&](int i) { return W * i / (DX - 1); };
    setupCoordinates(p);

    // Y scales, side by side to the left of the plot area.
    int labelOffset = 7;
    for (int k = 0; k < kSlots; ++k) {
        const Slot& s = m_slots[k];
        if (s.enabled && m_showYScale[k]) {
            p.setPen(QPen(m_foreground));
            p.drawLine(0, 0, 0, H);
            for (int i = 0; i < DY; ++i)
                p.drawLine(-1, yAt(i), -11, yAt(i));
            p.setPen(QPen(s.colour));
            // Text drawn through the flipped transform would come out mirrored, so labels use
            // plain widget coordinates.
            p.setWorldMatrixEnabled(false);
            int widest = 0;
            for (int i = 0; i < DY; ++i) {
                const double v = double(s.yMin) + (double(s.yMax) - s.yMin) * i / (DY - 1);
                const QString text = QString::number(v, 'f', s.decimals);
                const QRect box = p.boundingRect(QRect(0, 0, 1000, 100), Qt::AlignLeft | Qt::AlignTop, text);
                const int right = labelOffset + 25;
                // Turns the upward position into a widget row; 10 is the plot's top margin. With H
                // = 250 the lowest label is centred on 260 and the highest on 10.
                const int centre = 10 + H - yAt(i);
                p.drawText(QRect(right - box.width(), centre - box.height() / 2, box.width(), box.height()),
                           Qt::AlignRight | Qt::AlignVCenter, text);
                widest = std::max(widest, box.width());
            }
            p.setWorldMatrixEnabled(true);
            labelOffset = widest;
        }
        // Hidden slots advance the column too. If slot 0 has labels 24 pixels wide, the offset
        // becomes 34, and a scale in slot 3 with two hidden slots between ends at 54 + 25 = 79.
        labelOffset += 10;
    }

    // X axis with its ticks and labels.
    p.setPen(QPen(m_foreground));
    p.drawLine(0, 0, W, 0);
    for (int i = 0; i < DX; ++i)
        p.drawLine(xAt(i), 0, xAt(i), -10);
    if (m_showXLabels) {
        p.setWorldMatrixEnabled(false);
        for (int i = 0; i < DX; ++i) {
            // For an axis from 70 to 15 with 5 divisions the labels stand for 70, 56.25, 42.5,
            // 28.75 and 15, before rounding to m_xDecimals.
            const double v = double(m_xMin) + (double(m_xMax) - m_xMin) * i / (DX - 1);
            const QString text = QString::number(v, 'f', m_xDecimals);
            const QRect box = p.boundingRect(QRect(0, 0, 1000, 100), Qt::AlignLeft | Qt::AlignTop, text);
            const int centre = m_plotRect.x() + xAt(i);
            p.drawText(QRect(centre - box.width() / 2, H + 20, box.width(), box.height()),
                       Qt::AlignHCenter | Qt::AlignTop, text);
        }
        p.setWorldMatrixEnabled(true);
    }

    // Plot area.
    p.setPen(QPen(m_foreground));
    p.setBrush(QBrush(m_plotArea, Qt::SolidPattern));
    // The far edges lie one pixel beyond W and H, so points at the maximum fall inside the frame.
    // The filled area must come before grid and curves, which it would otherwise cover.
    p.drawRect(0, 0, W + 1, H + 1);
    p.setBrush(Qt::NoBrush);

    // Grid.
    QPen dotted(m_foreground, 1, Qt::DotLine, Qt::SquareCap, Qt::BevelJoin);
    p.setPen(dotted);
    for (int i = 1; i < DX; ++i)
        p.drawLine(xAt(i), 0, xAt(i), H);
    for (int k = 0; k < kSlots; ++k) {
        // The pixmap is new, so each curve has to be drawn again from its first point.
        m_slots[k].cursor = 0;
        if (m_slots[k].enabled) {
            p.setPen(dotted);
            for (int i = 1; i < DY; ++i)
                p.drawLine(0, yAt(i), W, yAt(i));
        }
    }

    // Curves.
    for (int k = 0; k < kSlots; ++k) {
        const Slot& s = m_slots[k];
        if (s.enabled && !(s.yMin == s.yMax))
            drawCurve(p, k);
    }
    // The painter has to finish before the pixmap is shared with m_kept and drawn on the widget.
    p.end();

    m_kept = pixmap;
    QPainter out(this);
    out.drawPixmap(0, 0, pixmap);
}
