#pragma once
// Process-wide values of the OPC UA server and the values it shares with other pages.
// The server thread reads statusFlags, currentAccessLevel and the published cycle average
// as whole values; everything else here is written once before a server can start or is
// used in the GUI thread only (noted per value).
#include <open62541/types.h>

#include <QString>

#include <atomic>
#include <memory>

namespace Mivo {
class DataStore;
}

namespace PanelState {

// The one data store, set by the options page's constructor; the callbacks and value
// pushes reach the PLC variables through it (from both threads; the store guards itself).
extern std::shared_ptr<Mivo::DataStore> opcUaDataStore;
// Set while SetCyclicJobData on ActiveJob writes the ActiveJob properties itself.
extern std::atomic<bool> method_active;
// Industry 4.0 server address ("" or "no": upload off). GUI thread.
extern QString industryServerUrl;
// Published cycle average of the cycle history (cycle-record column 2); GUI writes.
extern std::atomic<float> spcCycleAverage;
// Node id of RequestCyclicJobListEventType, read when the callbacks are registered.
// Server thread, under its lock (OpcUa::copyJobListEventType reads it).
extern UA_NodeId jobListEventType;

} // namespace PanelState

namespace OpcUa {

// Settings of the server (group "opcua" of the settings store), read in the GUI thread.
struct ServerSettings {
    quint16 port = 4840;
    QString listenHost;          // "" = every interface
    QString instanceUriBase;     // scheme and host of the instance namespace URI
    int writeLevel = 3;          // lowest user level that may write and call methods
    bool trustOnFirstUse = false; // an unknown client certificate is trusted and kept
    QString instanceUri() const; // base + "/EuromapInstances/"
    static ServerSettings load();
    static const char* const kPort;
    static const char* const kListenHost;
    static const char* const kInstanceUriBase;
    static const char* const kWriteLevel;
    static const char* const kTrustOnFirstUse;
};

// Folder of the server's certificate, key and trust list, inside the working folder.
extern const char* const kSecurityFolder;

// MachineMode from the machine status bits: the first set bit of alarm (0), manual (3),
// setup (4), automatic (1), semi-automatic (2); none: 5 (SLEEP).
int machineModeFromStatus(int flags);
// The status bits as one whole value (the GUI thread rewrites them on its timer).
int currentStatusFlags();

// UTF-8 of `text`, cut at a character boundary to at most `maxBytes` bytes.
QByteArray utf8Limited(const QString& text, int maxBytes);

// The longest text (UTF-8 bytes) the server's text nodes hold: what the panel writes into
// them passes a 128-byte working buffer. A client's text for a node that reaches no
// controller variable (a production page label, the current mould) may be no longer.
constexpr int kNodeTextBytes = 127;

} // namespace OpcUa
