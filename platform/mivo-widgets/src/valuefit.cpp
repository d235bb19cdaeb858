/*
 * Fits a one-line text into a label or line edit by lowering the font from its designed size, and
 * paints a marker in place of a number that is too wide even at the smallest size. fit() does the
 * measuring and leaves its result in m_given and m_marked; the event filter runs it again on a
 * resize and hands painting to paintMarker() while the mark is set. of() finds or creates the
 * ValueFit of a widget, and fit() has to run once before the filter changes anything.
 */
#include "mivo/widgets/valuefit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>
#include <cmath>

namespace Mivo {
namespace Widgets {

namespace {
const double kFloorPoints = 7.0;
const char* const kObjectName = "mivo_valueFit";
} // namespace

ValueFit::ValueFit(QWidget* widget) : QObject(widget), m_widget(widget)
{
    setObjectName(QLatin1String(kObjectName));
    widget->installEventFilter(this);
}

ValueFit* ValueFit::of(QWidget* widget)
{
    // The object is a child of the widget, so it is found again here and Qt deletes it with the
    // widget; a second one would mean two filters changing the same font.
    for (QObject* child : widget->children())
        if (child->objectName() == QLatin1String(kObjectName))
            if (auto* fit = qobject_cast<ValueFit*>(child))
                return fit;
    return new ValueFit(widget);
}

QString ValueFit::text() const
{
    if (auto* label = qobject_cast<QLabel*>(m_widget))
        return label->text();
    if (auto* edit = qobject_cast<QLineEdit*>(m_widget))
        return edit->text();
    return QString();
}

// The room of a one-line text: a label's contents less margin and indent, a field's text
// rectangle less the two pixels QLineEdit keeps on either side.
int ValueFit::room() const
{
    if (auto* label = qobject_cast<QLabel*>(m_widget)) {
        int room = label->contentsRect().width() - 2 * label->margin();
        // A negative indent means none was set, and QLabel then uses half the width of an x if the
        // label has a frame.
        const int indent = label->indent() < 0 && label->frameWidth() > 0
            ? label->fontMetrics().horizontalAdvance(QLatin1Char('x')) / 2
            : label->indent();
        if (indent > 0 && (label->alignment() & (Qt::AlignLeft | Qt::AlignRight)))
            room -= indent;
        return room;
    }
    if (auto* edit = qobject_cast<QLineEdit*>(m_widget)) {
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
        const QRect r = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
        const QMargins m = edit->textMargins();
        return r.width() - m.left() - m.right() - 4;
    }
    return m_widget->width();
}

void ValueFit::fit(bool number)
{
    m_number = number;
    auto* label = qobject_cast<QLabel*>(m_widget);
    if (label && (label->wordWrap() || label->text().contains(QLatin1Char('\n'))))
        return;
    // A font the page or the form set since the last fit is the designed one.
    if (!m_known || m_widget->font() != m_given) {
        m_designed = m_widget->font();
        m_known = true;
    }
    const QString shown = text().trimmed();
    const int room = this->room();
    auto fits = [&](const QFont& f) { return QFontMetrics(f).horizontalAdvance(shown) <= room; };
    QFont chosen = m_designed;
    bool fit = fits(chosen);
    const bool points = m_designed.pointSizeF() > 0;
    const double perPoint = m_widget->logicalDpiY() / 72.0;
    // Sizes count down from the designed font, not from the last one tried: 12 points tries 11.5,
    // 11 and so on to 7 at step 10, where the loop ends whether the text fits or not.
    for (int step = 1; !fit; ++step) {
        QFont f = m_designed;
        bool floor = false;
        if (points) {
            const double size = std::max(kFloorPoints, m_designed.pointSizeF() - 0.5 * step);
            f.setPointSizeF(size);
            floor = size <= kFloorPoints;
        } else {
            const int floorPx = int(std::ceil(kFloorPoints * perPoint));
            // At 96 dpi a point is 1.33 pixels, so the floor is 10 pixels and steps 1, 2 and 3
            // take off 1, 1 and 2 pixels.
            const int size = std::max(floorPx, m_designed.pixelSize() - int(std::lround(0.5 * step * perPoint)));
            f.setPixelSize(size);
            floor = size <= floorPx;
        }
        chosen = f;
        fit = fits(f);
        if (floor)
            break;
    }
    if (m_widget->font() != chosen)
        m_widget->setFont(chosen);
    // Read back instead of copied from chosen, since a widget merges a set font with its inherited
    // one; otherwise the next fit could take its own result for a new designed font.
    m_given = m_widget->font();
    const bool marked = !fit && number;
    // While marked, the tool tip carries the full number and follows it when it changes; a widget
    // that stays unmarked keeps the tool tip it has.
    if (marked != m_marked || (marked && m_widget->toolTip() != shown)) {
        m_marked = marked;
        m_widget->setToolTip(marked ? shown : QString());
        m_widget->update();
    }
}

bool ValueFit::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_widget)
        return false;
    if (event->type() == QEvent::Resize && m_known) {
        fit(m_number);
    } else if (event->type() == QEvent::Paint && m_marked && !m_widget->hasFocus()) {
        // Returning true keeps the widget from painting the cut number over the marker. With the
        // focus it paints itself, so a text being edited stays in view.
        paintMarker();
        return true;
    }
    return false;
}

// The widget's frame or field as it draws itself, the marker instead of the cut number.
void ValueFit::paintMarker()
{
    QPainter painter(m_widget);
    QRect r = m_widget->rect();
    Qt::Alignment align = Qt::AlignCenter;
    if (auto* label = qobject_cast<QLabel*>(m_widget)) {
        QStyleOptionFrame opt;
        opt.initFrom(label);
        opt.frameShape = QFrame::Shape(label->frameShape());
        opt.rect = label->frameRect();
        opt.lineWidth = label->lineWidth();
        opt.midLineWidth = label->midLineWidth();
        if (label->frameShape() != QFrame::NoFrame)
            label->style()->drawControl(QStyle::CE_ShapedFrame, &opt, &painter, label);
        r = label->contentsRect().adjusted(label->margin(), label->margin(), -label->margin(), -label->margin());
        align = label->alignment();
    } else if (auto* edit = qobject_cast<QLineEdit*>(m_widget)) {
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        opt.rect = edit->rect();
        opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
        opt.midLineWidth = 0;
        opt.state |= QStyle::State_Sunken;
        edit->style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &painter, edit);
        // Two pixels off each side, matching the four that room() takes off.
        r = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit).adjusted(2, 0, -2, 0);
        align = edit->alignment();
    }
    painter.setFont(m_widget->font());
    painter.setPen(m_widget->palette().color(m_widget->foregroundRole()));
    painter.drawText(r, int(QStyle::visualAlignment(m_widget->layoutDirection(), align)), marker());
}

} // namespace Widgets
} // namespace Mivo
