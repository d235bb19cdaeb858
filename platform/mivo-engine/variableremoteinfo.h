#pragma once
// Where a variable lives on the controller side.
#include <cstdint>
#include <string>

namespace Mivo {

class VariableRemoteInfo {
public:
    bool remote = false;
    std::string linkName;        // the db.cfg connection name; non-empty for a remote variable
    std::string host;            // controller host, dotted IPv4
    int32_t portNumber = -1;     // TCP port, -1 when not set
    int32_t unitId = -1;         // Modbus unit id, -1 when not set
    int32_t nRegisters = -1;     // registers the value occupies, -1 when not set
    int32_t reserved = -1;
    int32_t registerAddress = 0; // first holding register, 0 when not set
    bool writable = true;

    // Remote flag set and both the link name and the host non-empty.
    bool isRemote() const { return remote && !linkName.empty() && !host.empty(); }
    // The controller host; empty when not remote.
    const std::string& connection() const { return isRemote() ? host : emptyText(); }
    int port() const { return portNumber; }
    int32_t address() const { return registerAddress; }

private:
    static const std::string& emptyText();
};

} // namespace Mivo
