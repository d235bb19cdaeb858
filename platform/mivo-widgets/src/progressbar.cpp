#include "mivo/widgets/progressbar.h"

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
    if (changed)
        traceValue(QString::number(raw));
}

} // namespace Widgets
} // namespace Mivo
