#include "mivo/widgets/valuefit.h"

#include <QFontMetrics>
#include <QPainter>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace Mivo {
namespace Widgets {

namespace {
const double kFloorPoints = 7.0;
}

QString ValueFit::marker()
{
    return QStringLiteral("###");
}

void ValueFit::apply(QWidget* w, const QString& text, int room, bool number)
{
    // A font the page or the form set since the last fit is the designed one.
    if (!m_known || w->font() != m_given) {
        m_designed = w->font();
        m_known = true;
    }
    const QString shown = text.trimmed();
    auto fits = [&](const QFont& f) { return QFontMetrics(f).horizontalAdvance(shown) <= room; };
    QFont chosen = m_designed;
    bool fit = fits(chosen);
    const bool points = m_designed.pointSizeF() > 0;
    const double perPoint = w->logicalDpiY() / 72.0;
    for (int step = 1; !fit; ++step) {
        QFont f = m_designed;
        bool floor = false;
        if (points) {
            const double size = std::max(kFloorPoints, m_designed.pointSizeF() - 0.5 * step);
            f.setPointSizeF(size);
            floor = size <= kFloorPoints;
        } else {
            const int floorPx = int(std::ceil(kFloorPoints * perPoint));
            const int size = std::max(floorPx, m_designed.pixelSize() - int(std::lround(0.5 * step * perPoint)));
            f.setPixelSize(size);
            floor = size <= floorPx;
        }
        chosen = f;
        fit = fits(f);
        if (floor)
            break;
    }
    if (w->font() != chosen)
        w->setFont(chosen);
    m_given = w->font();
    const bool marked = !fit && number;
    if (marked != m_marked) {
        m_marked = marked;
        w->setToolTip(marked ? shown : QString());
        w->update();
    } else if (marked) {
        w->setToolTip(shown);
    }
}

void ValueFit::drawMarker(QPainter& painter, QWidget* w, const QRect& rect, int alignment)
{
    painter.setFont(w->font());
    painter.setPen(w->palette().color(w->foregroundRole()));
    painter.drawText(rect, alignment, marker());
}

} // namespace Widgets
} // namespace Mivo
