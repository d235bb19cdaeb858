#include "mivo/widgets/progressbar.h"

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

} // namespace Widgets
} // namespace Mivo
