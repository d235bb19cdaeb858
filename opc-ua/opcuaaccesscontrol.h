#pragma once
// Who may do what on the server: the panel's own access-control plug-in, set on the
// configuration before the server is made. A user name and password are checked against
// the panel's user manager (the users file):
// - anonymous sessions browse, read, subscribe and receive events;
// - a user name is offered and accepted only on SignAndEncrypt endpoints;
// - a user of at least the write level writes the writable job properties and calls the
//   methods that have behaviour; nobody else does (BadUserAccessDenied);
// - the server's diagnostics (sessions, their users, security modes and certificates) are
//   browsed and read only by a user of at least the write level;
// - nodes and references are never added or deleted by clients.
// The UserAccessLevel and UserExecutable attributes follow the same rules per session.
#include <open62541/server.h>

class OpcUaServerContext;

class OpcUaAccessControl {
public:
    // Sets the plug-in up on `config` (whose context is `context`).
    static UA_StatusCode install(UA_ServerConfig* config, OpcUaServerContext* context);
    // After the start-up: the endpoints that do not encrypt offer the anonymous login only.
    static void restrictEndpoints(UA_Server* server);
    // After the start-up: notes the diagnostics nodes that only the write level may see.
    static void restrictDiagnostics(UA_Server* server);
};
