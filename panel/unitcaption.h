#pragma once
// A caption whose words name the unit of a bound field ("Actual (°C)"): its text is made
// from the unit the field shows, at once and again whenever the display units change.
#include <QString>

#include <functional>

class QLabel;

namespace Mivo {
namespace Widgets {
class BoundWidget;
}
} // namespace Mivo

namespace UnitCaption {

// Sets `caption` to text(unit) with the unit `field` shows now and at every change of the
// display units while the caption lives. The field lives as long as the caption (one form).
void follow(QLabel* caption, const Mivo::Widgets::BoundWidget* field,
            const std::function<QString(const QString& unit)>& text);

} // namespace UnitCaption
