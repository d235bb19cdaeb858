#include "productionvalues.h"

namespace PanelState {

QString resinType;

} // namespace PanelState
