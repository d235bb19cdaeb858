#include "mivo/widgets/progressbar.h"

#include <QFontMetrics>
#include <QPainter>
#include <QStyleOptionProgressBar>
#include <QStylePainter>
#include <QVariant>

#include <algorithm>

namespace Mivo {
namespace Widgets {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent), BoundWidget(this) {}

ProgressBar::~ProgressBar() = default;

void ProgressBar::display(Refresh, bool changed)
{
    if (!isBound())
        return;
    const int raw = currentInt();
    // QProgressBar ignores a value outside its range; show the nearest end instead.
    setValue(minimum() <= maximum() ? std::clamp(raw, minimum(), maximum()) : raw);
    // The text shows "%v" as the value in the display unit with the variable's decimals
    // (the raw integer with raw set): a temperature bar filled in tenths reads in degrees.
    // The form's format is kept apart and the value put into a copy of it.
    QVariant designed = property("mivo_designedFormat");
    if (!designed.isValid() || format() != property("mivo_shownFormat").toString()) {
        designed = format();
        setProperty("mivo_designedFormat", designed);
    }
    QString shown = designed.toString();
    if (!BoundWidget::raw() && shown.contains(QLatin1String("%v")))
        shown.replace(QLatin1String("%v"), decimalText());
    setFormat(shown);
    setProperty("mivo_shownFormat", shown);
    if (changed)
        traceValue(QString::number(raw));
}

void ProgressBar::paintEvent(QPaintEvent* event)
{
    const QString shown = isTextVisible() ? text() : QString();
    if (shown.isEmpty()) {
        QProgressBar::paintEvent(event);
        return;
    }
    // The bar and its fill as the style draws them, without the text.
    QStylePainter painter(this);
    QStyleOptionProgressBar opt;
    initStyleOption(&opt);
    opt.textVisible = false;
    painter.drawControl(QStyle::CE_ProgressBar, opt);
    // The text where the style puts it, on a plate of the bar's empty colour: readable at any
    // fill, its edge passing behind the plate.
    opt.textVisible = true;
    const QRect label = style()->subElementRect(QStyle::SE_ProgressBarLabel, &opt, this);
    const QFontMetrics fm(font());
    const Qt::Alignment align = alignment() & Qt::AlignHorizontal_Mask ? alignment() : Qt::AlignCenter;
    const QRect ink = fm.boundingRect(label, int(align | Qt::AlignVCenter) | Qt::TextSingleLine, shown);
    const QRect plate = ink.adjusted(-2, -1, 2, 1) & rect().adjusted(1, 1, -1, -1);
    QColor ground = palette().color(QPalette::Base);
    if (palette().brush(QPalette::Base).style() != Qt::SolidPattern || ground.alpha() < 255)
        ground = Qt::white;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ground);
    painter.drawRoundedRect(QRectF(plate), 2.0, 2.0);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(plate, int(Qt::AlignCenter) | Qt::TextSingleLine, shown);
}

} // namespace Widgets
} // namespace Mivo
