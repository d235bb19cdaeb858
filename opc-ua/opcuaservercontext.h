#pragma once
// What one server keeps beside its nodes, reached by every callback through the server
// configuration's context: the level of each client session, the nodes and methods whose
// behaviour is attached, and the values of the nodes the server serves itself. Used in the
// server thread only (callbacks and the work handed over by the GUI thread); the worker of
// the asynchronous calls gets what it needs of it from the server thread.
#include <open62541/server.h>

#include <QString>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

class OpcUaAsyncCalls;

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

    // Client sessions: the level of the user who activated it, -1 for anonymous, and the
    // user's name (empty for anonymous). Set as the session is activated, together with the
    // connection it is activated over (OpcUaConnectionTrace).
    void setSession(const UA_NodeId& session, int level, const QString& user);
    // The session of the request the server thread handles now: the one session activated
    // over the connection it came on. False when none or more than one was.
    bool sessionOfCurrentConnection(UA_NodeId* session) const;
    QString sessionUser(const UA_NodeId* session) const;
    int sessionLevel(const UA_NodeId* session) const;
    void forgetSession(const UA_NodeId& session);
    // A session a client opened (the server's own calls have none).
    bool isClientSession(const UA_NodeId* session) const;
    // A client session of a user of at least writeLevel.
    bool mayChange(const UA_NodeId* session) const;

    // Instance nodes (namespace 5) whose write reaches the panel, and methods with behaviour;
    // filled when the callbacks are registered.
    std::set<UA_UInt32> writableNodes;
    std::set<UA_UInt32> callableMethods;
    bool isWritable(const UA_NodeId* node) const;
    bool isCallable(const UA_NodeId* node) const;

    // The server's diagnostics: the nodes below Server/ServerDiagnostics (namespace 0, noted
    // at the start) and the per-session diagnostics the server keeps in namespace 1, which
    // holds nothing else. They name other sessions' users, security modes and certificates.
    std::set<UA_UInt32> diagnosticNodes;
    bool isDiagnostics(const UA_NodeId* node) const;

    // Values of the nodes served by the server's own data source, by numeric id.
    const UA_Variant* heldValue(UA_UInt32 id) const;
    void setHeldValue(UA_UInt32 id, const UA_Variant& value);

    // Set while the panel writes a node itself (values pushed from the panel, the active
    // job method): those values come from the store, not from a client.
    bool internalWrite = false;

    // The method calls run outside the server thread (none before the server is made).
    std::unique_ptr<OpcUaAsyncCalls> asyncCalls;
    // The relay of the server's connections (OpcUaConnectionTrace), removed with the context.
    const void* connectionRelay = nullptr;

private:
    struct Session {
        UA_NodeId id;
        int level;
        QString user;
        uint64_t connection;
    };
    std::vector<Session> m_sessions;
    std::map<UA_UInt32, UA_Variant> m_held;
};
