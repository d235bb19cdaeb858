#pragma once
// What one server keeps beside its nodes, reached by every callback through the server
// configuration's context: the level of each client session, the nodes and methods whose
// behaviour is attached, and the values of the nodes the server serves itself. Used in the
// server thread only (callbacks and the work handed over by the GUI thread).
#include <open62541/server.h>

#include <QString>

#include <map>
#include <set>
#include <utility>
#include <vector>

class OpcUaServerContext {
public:
    OpcUaServerContext() = default;
    ~OpcUaServerContext();
    OpcUaServerContext(const OpcUaServerContext&) = delete;
    OpcUaServerContext& operator=(const OpcUaServerContext&) = delete;

    // The context of a server, null when it has none.
    static OpcUaServerContext* of(UA_Server* server);

    // Lowest user level that may write and call methods.
    int writeLevel = 3;
    // Folder of the mould recipes (GetProductionDatasetList).
    QString recipesFolder;

    // Client sessions: the level of the user who activated it, -1 for anonymous.
    void setSessionLevel(const UA_NodeId& session, int level);
    void forgetSession(const UA_NodeId& session);
    // A session a client opened (the server's own calls have none).
    bool isClientSession(const UA_NodeId* session) const;
    // A client session of a user of at least writeLevel.
    bool mayChange(const UA_NodeId* session) const;
    // The user name and level of a client session ("" and -1 for anonymous or unknown).
    void setSessionUser(const UA_NodeId& session, const QString& user);
    QString sessionUser(const UA_NodeId* session) const;
    int sessionLevel(const UA_NodeId* session) const;

    // Instance nodes (namespace 5) whose write reaches the panel, and methods with behaviour;
    // filled when the callbacks are registered.
    std::set<UA_UInt32> writableNodes;
    std::set<UA_UInt32> callableMethods;
    bool isWritable(const UA_NodeId* node) const;
    bool isCallable(const UA_NodeId* node) const;

    // Values of the nodes served by the server's own data source, by numeric id.
    const UA_Variant* heldValue(UA_UInt32 id) const;
    void setHeldValue(UA_UInt32 id, const UA_Variant& value);

    // Set while the panel writes a node itself (values pushed from the panel, the active
    // job method): those values come from the store, not from a client.
    bool internalWrite = false;

    // The access-control plug-in's own session callbacks, called by the wrappers.
    UA_StatusCode (*defaultActivateSession)(UA_Server*, UA_AccessControl*, const UA_EndpointDescription*,
                                            const UA_ByteString*, const UA_NodeId*, const UA_ExtensionObject*,
                                            void**) = nullptr;
    void (*defaultCloseSession)(UA_Server*, UA_AccessControl*, const UA_NodeId*, void*) = nullptr;
    // Level and name of the user the login callback has just accepted.
    int acceptedLevel = -1;
    QString acceptedUser;

private:
    std::vector<std::pair<UA_NodeId, int>> m_sessions;
    std::vector<std::pair<UA_NodeId, QString>> m_sessionUsers;
    std::map<UA_UInt32, UA_Variant> m_held;
};
