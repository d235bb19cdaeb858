/*
 * Paints a round gauge from state that the setters store. A setter only records its value and
 * calls update(), so drawing happens later, when Qt delivers the paint event. paintEvent() works
 * in a square of 200 units centred on the widget and layers face, zones, ticks, value text and
 * needle, later parts covering earlier ones. Zones and needle share one mapping from value to
 * angle, and the ticks use the same start and span. The range setters refuse a range of kEpsilon
 * or less, because that mapping divides by it.
 */
#include "manometer.h"

#include <QPainter>
#include <QtMath>

namespace {
const double kEpsilon = 0.00001;
const double kStartDeg = 225.0; // angle of the minimum, counter-clockwise from 3 o'clock
const double kSpanDeg = 270.0;
}

AbstractMeter::AbstractMeter(QWidget* parent) : QWidget(parent), m_valueFont(font()) {}

void AbstractMeter::setMinimum(double v)
{
    // To move 0..100 up to 200..300, set the maximum first: a minimum of 200 against a maximum of
    // 100 is ignored.
    if (m_max - v <= kEpsilon)
        return;
    m_min = v;
    update();
}

void AbstractMeter::setMaximum(double v)
{
    if (v - m_min <= kEpsilon)
        return;
    m_max = v;
    update();
}

void AbstractMeter::setNominal(double v)
{
    m_nominal = v;
    update();
}

void AbstractMeter::setCritical(double v)
{
    m_critical = v;
    update();
}

void AbstractMeter::setSuffix(const QString& s)
{
    m_suffix = s;
    update();
}

void AbstractMeter::setValueFont(const QFont& f)
{
    m_valueFont = f;
    update();
}

void AbstractMeter::setValue(double v)
{
    // Stored unclamped: the text shows the real number while the needle stops at the end of the
    // scale.
    m_value = v;
    update();
}

void AbstractMeter::setValue(int v)
{
    // The cast picks the double overload; without it this would call itself forever.
    setValue(double(v));
}

ManoMeter::ManoMeter(QWidget* parent) : AbstractMeter(parent) {}

void ManoMeter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const int side = qMin(width(), height());
    p.translate(width() / 2.0, height() / 2.0);
    // A 400 x 300 widget gives side 300 and scale 1.5, so the face radius of 97 becomes 145.5
    // pixels.
    p.scale(side / 200.0, side / 200.0);

    // Face.
    QRadialGradient face(0, 0, 100);
    face.setColorAt(0.0, QColor(255, 255, 255));
    face.setColorAt(0.9, QColor(235, 236, 238));
    face.setColorAt(1.0, QColor(160, 162, 165));
    p.setPen(QPen(QColor(120, 120, 120), 2));
    p.setBrush(face);
    p.drawEllipse(QPointF(0, 0), 97, 97);

    const double span = m_max - m_min;
    auto angleOf = [&](double v) {
        // On 0..100 a value of 25 gives f = 0.25 and the angle 225 - 67.5 = 157.5.
        const double f = qBound(0.0, (v - m_min) / span, 1.0);
        return kStartDeg - f * kSpanDeg;
    };

    // Zones: normal up to nominal, warning up to critical, danger above.
    const QRectF arc(-82, -82, 164, 164);
    auto zone = [&](double from, double to, const QColor& c) {
        const double a = angleOf(from), b = angleOf(to);
        // Larger values have smaller angles, so an empty zone, or one whose marks are in reverse
        // order, ends here.
        if (a - b <= 0)
            return;
        p.setPen(QPen(c, 8, Qt::SolidLine, Qt::FlatCap));
        // Qt counts arcs in sixteenths of a degree, counter-clockwise, so the arc starts at its
        // high end b. 0 to 25 of 100 starts at 2520 and spans 1080.
        p.drawArc(arc, int(b * 16), int((a - b) * 16));
    };
    zone(m_min, m_nominal, QColor(64, 161, 198));
    zone(m_nominal, m_critical, QColor(240, 180, 40));
    zone(m_critical, m_max, QColor(220, 50, 50));

    // Ticks and scale numbers.
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    QFont numbers(QStringLiteral("NanumGothic"));
    numbers.setPixelSize(11);
    p.setFont(numbers);
    for (int i = 0; i <= 10; ++i) {
        const double a = qDegreesToRadians(kStartDeg - i * kSpanDeg / 10);
        // The sine is negated because y grows downwards on the widget.
        const QPointF dir(qCos(a), -qSin(a));
        p.drawLine(dir * 70, dir * 78);
        if (i % 2 == 0) {
            const QString t = QString::number(m_min + span * i / 10, 'f', span < 10 ? 1 : 0);
            p.drawText(QRectF(dir.x() * 56 - 20, dir.y() * 56 - 8, 40, 16), Qt::AlignCenter, t);
        }
    }

    // Value text.
    QFont vf = font();
    // pointSizeF() is -1 for a font sized in pixels, which then takes 20; 30 points give 18.
    vf.setPixelSize(qMax(10, int(vf.pointSizeF() > 0 ? vf.pointSizeF() * 0.6 : 20)));
    p.setFont(vf);
    p.setPen(QColor(0, 160, 232));
    p.drawText(QRectF(-60, 30, 120, 40), Qt::AlignCenter, QString::number(m_value) + m_suffix);

    // Needle.
    const double a = qDegreesToRadians(angleOf(m_value));
    const QPointF dir(qCos(a), -qSin(a));
    p.setPen(QPen(QColor(200, 30, 30), 3, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(0, 0) - dir * 10, dir * 72);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 60, 60));
    p.drawEllipse(QPointF(0, 0), 6, 6);
}
