#pragma once
// Process-wide values kept by the production pages.
#include <QString>

namespace PanelState {

// Resin type chosen on the production page; the production reports carry it as "Material".
extern QString resinType;

} // namespace PanelState
