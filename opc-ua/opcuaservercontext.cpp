/*
 * Keeps the client sessions with their level, user and connection, and the values held for nodes,
 * and answers from them who may do what. Callbacks reach it through of(). setSession() notes the
 * connection being handled, which later lets sessionOfCurrentConnection() get from a connection
 * back to its session. Session ids and held values are deep copies owned here, so each removal or
 * replacement must clear them.
 */
#include "opcuaservercontext.h"

#include "opcuaasynccalls.h"
#include "opcuaconnectiontrace.h"

#include <algorithm>

namespace {

bool instanceNode(const UA_NodeId* node)
{
    // The identifier is a union, so its type is tested before callers read the numeric member.
    return node && node->namespaceIndex == 5 && node->identifierType == UA_NODEIDTYPE_NUMERIC;
}

} // namespace

OpcUaServerContext::~OpcUaServerContext()
{
    OpcUaConnectionTrace::remove(connectionRelay);
    for (auto& s : m_sessions)
        UA_NodeId_clear(&s.id);
    for (auto& h : m_held)
        UA_Variant_clear(&h.second);
}

// The cast is unchecked: the configuration's context must be null or point to an
// OpcUaServerContext.
OpcUaServerContext* OpcUaServerContext::of(UA_Server* server)
{
    return server ? static_cast<OpcUaServerContext*>(UA_Server_getConfig(server)->context) : nullptr;
}

// A repeated call for a known session updates its entry, so a session that moved to another
// connection is found there.
void OpcUaServerContext::setSession(const UA_NodeId& session, int level, const QString& user)
{
    const uint64_t connection = OpcUaConnectionTrace::current();
    for (auto& s : m_sessions) {
        if (UA_NodeId_equal(&s.id, &session)) {
            s.level = level;
            s.user = user;
            s.connection = connection;
            return;
        }
    }
    UA_NodeId copy;
    UA_NodeId_copy(&session, &copy);
    m_sessions.push_back({copy, level, user, connection});
}

// Succeeds only for exactly one match: two sessions on connection 7 give false, as does a call
// outside a connection event. The caller must clear the id it receives.
bool OpcUaServerContext::sessionOfCurrentConnection(UA_NodeId* session) const
{
    const uint64_t connection = OpcUaConnectionTrace::current();
    const Session* found = nullptr;
    for (const Session& s : m_sessions) {
        if (connection == 0 || s.connection != connection)
            continue;
        if (found)
            return false;
        found = &s;
    }
    return found && UA_NodeId_copy(&found->id, session) == UA_STATUSCODE_GOOD;
}

void OpcUaServerContext::forgetSession(const UA_NodeId& session)
{
    auto it = std::find_if(m_sessions.begin(), m_sessions.end(),
                           [&session](const Session& s) { return UA_NodeId_equal(&s.id, &session); });
    if (it == m_sessions.end())
        return;
    UA_NodeId_clear(&it->id);
    m_sessions.erase(it);
}

bool OpcUaServerContext::isClientSession(const UA_NodeId* session) const
{
    return session && std::any_of(m_sessions.begin(), m_sessions.end(),
                                  [session](const Session& s) { return UA_NodeId_equal(&s.id, session); });
}

QString OpcUaServerContext::sessionUser(const UA_NodeId* session) const
{
    if (session)
        for (const Session& s : m_sessions)
            if (UA_NodeId_equal(&s.id, session))
                return s.user;
    return QString();
}

int OpcUaServerContext::sessionLevel(const UA_NodeId* session) const
{
    if (session)
        for (const Session& s : m_sessions)
            if (UA_NodeId_equal(&s.id, session))
                return s.level;
    return -1;
}

// An unknown session is refused whatever writeLevel is; comparing the -1 of sessionLevel() would
// not ensure that.
bool OpcUaServerContext::mayChange(const UA_NodeId* session) const
{
    if (!session)
        return false;
    for (const Session& s : m_sessions)
        if (UA_NodeId_equal(&s.id, session))
            return s.level >= writeLevel;
    return false;
}

bool OpcUaServerContext::isWritable(const UA_NodeId* node) const
{
    return instanceNode(node) && writableNodes.count(node->identifier.numeric) != 0;
}

bool OpcUaServerContext::isCallable(const UA_NodeId* node) const
{
    return instanceNode(node) && callableMethods.count(node->identifier.numeric) != 0;
}

// Namespace 1 counts as a whole, namespace 0 only with the numeric ids listed in diagnosticNodes.
bool OpcUaServerContext::isDiagnostics(const UA_NodeId* node) const
{
    if (!node)
        return false;
    if (node->namespaceIndex == 1)
        return true;
    return node->namespaceIndex == 0 && node->identifierType == UA_NODEIDTYPE_NUMERIC
        && diagnosticNodes.count(node->identifier.numeric) != 0;
}

// The pointer stays owned here, and the next setHeldValue() for the same id replaces what it
// points to.
const UA_Variant* OpcUaServerContext::heldValue(UA_UInt32 id) const
{
    const auto it = m_held.find(id);
    return it == m_held.end() ? nullptr : &it->second;
}

void OpcUaServerContext::setHeldValue(UA_UInt32 id, const UA_Variant& value)
{
    UA_Variant copy;
    // Copied before the old value is cleared, so `value` may be the one heldValue() returned for
    // this id.
    UA_Variant_copy(&value, &copy);
    auto it = m_held.find(id);
    if (it != m_held.end()) {
        UA_Variant_clear(&it->second);
        it->second = copy;
    } else {
        m_held.emplace(id, copy);
    }
}
