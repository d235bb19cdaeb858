/*
 * Gives the cloud and tunnel values their starting state and derives one tunnel port.
 */
#include "servicevalues.h"

namespace PanelState {

bool jsonReportBlocked = false;
bool clavoraEnabled = false;
int vncTunnelPort = 0;
int clavoraTunnelBase = 0;
int clavoraTunnelPort = 0;
int tunnelPid = -1;
int tunnelCheckCounter = 0;

int clavoraTunnelPortOf(int basePort, int machineId)
{
    // Base 20000 and machine 7 give 20007; a negative machine number adds nothing.
    return basePort > 0 ? basePort + (machineId > 0 ? machineId : 0) : 0;
}

} // namespace PanelState
