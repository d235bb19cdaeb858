#include "servicevalues.h"

namespace PanelState {

bool jsonReportBlocked = false;
bool clavoraEnabled = false;
int vncTunnelPort = 0;
int clavoraTunnelPort = 0;
int tunnelPid = -1;
int tunnelCheckCounter = 0;

} // namespace PanelState
