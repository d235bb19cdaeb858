#pragma once
// Who may do what on the server. open62541's access-control plug-in with a login callback
// that checks a user name and password against the panel's user manager (the users file):
// - anonymous sessions browse, read, subscribe and receive events;
// - a user name is offered and accepted only on SignAndEncrypt endpoints;
// - a user of at least the write level writes the writable job properties and calls the
//   methods that have behaviour; nobody else does (BadUserAccessDenied);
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
};
