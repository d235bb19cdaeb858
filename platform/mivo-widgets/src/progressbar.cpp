#include "mivo/widgets/progressbar.h"

#include <algorithm>

namespace Mivo {
namespace Widgets {

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent), BoundWidget(this) {}

ProgressBar::~ProgressBar() = default;

QString ProgressBar::text() const
{
    if (!isBound() || raw() || !format().contains(QLatin1String("%v")))
        return QProgressBar::text();
    // Bounded like QProgressBar's own text: nothing below the minimum or with no range.
    if (minimum() == maximum() || value() < minimum())
        return QString();
    QString shown = format();
    shown.replace(QLatin1String("%v"), decimalText());
    const qint64 range = qint64(maximum()) - minimum();
    shown.replace(QLatin1String("%p"), QString::number(qint64(value() - minimum()) * 100 / range));
    shown.replace(QLatin1String("%m"), QString::number(range));
    return shown;
}

void ProgressBar::display(Refresh, bool changed)
{
    if (!isBound())
        return;
    const int raw = currentInt();
    // QProgressBar ignores a value outside its range; show the nearest end instead.
    setValue(minimum() <= maximum() ? std::clamp(raw, minimum(), maximum()) : raw);
    if (changed)
        traceValue(QString::number(raw));
}

} // namespace Widgets
} // namespace Mivo
