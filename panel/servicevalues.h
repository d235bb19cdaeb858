#pragma once
// Process-wide values of the cyclic services that pages read or change without a pointer
// to the main window: the report block of the cloud upload and the remote-support tunnel's
// ports and state. They extend the namespace of panelstate.h / processvalues.h.

namespace PanelState {

// Set by the cloud upload while requests keep getting no answer with more than 10 reports
// waiting; while it is set no alarm document and no production document is written.
extern bool jsonReportBlocked;

// The production page's cloud upload switch; the refresh cycle moves the page's machine
// state only while it is set.
extern bool clavoraEnabled;

// Remote-support tunnel: the two forwarded remote ports (usable in 1025..60000; the
// production page edits them), the process id of the running tunnel (-1 at start, 0 while
// none runs) and the housekeeping runs since the last tunnel check. The Clavora port is
// derived from the port the operator sets (clavoraTunnelBase, setting "Clavora port") and
// the machine number, always by clavoraTunnelPortOf.
extern int vncTunnelPort;
extern int clavoraTunnelBase;
extern int clavoraTunnelPort;
extern int tunnelPid;
extern int tunnelCheckCounter;

// The Clavora port for a set port and a machine number (IDJsonApp): 0 (off) while no port
// is set, else the set port plus the machine number.
int clavoraTunnelPortOf(int basePort, int machineId);

} // namespace PanelState
