#include "opcuaservercontext.h"

#include <algorithm>

namespace {

bool instanceNode(const UA_NodeId* node)
{
    return node && node->namespaceIndex == 5 && node->identifierType == UA_NODEIDTYPE_NUMERIC;
}

} // namespace

OpcUaServerContext::~OpcUaServerContext()
{
    for (auto& s : m_sessions)
        UA_NodeId_clear(&s.first);
    for (auto& s : m_sessionUsers)
        UA_NodeId_clear(&s.first);
    for (auto& h : m_held)
        UA_Variant_clear(&h.second);
}

OpcUaServerContext* OpcUaServerContext::of(UA_Server* server)
{
    return server ? static_cast<OpcUaServerContext*>(UA_Server_getConfig(server)->context) : nullptr;
}

void OpcUaServerContext::setSessionLevel(const UA_NodeId& session, int level)
{
    for (auto& s : m_sessions) {
        if (UA_NodeId_equal(&s.first, &session)) {
            s.second = level;
            return;
        }
    }
    UA_NodeId copy;
    UA_NodeId_copy(&session, &copy);
    m_sessions.emplace_back(copy, level);
}

void OpcUaServerContext::setSessionUser(const UA_NodeId& session, const QString& user)
{
    for (auto& s : m_sessionUsers) {
        if (UA_NodeId_equal(&s.first, &session)) {
            s.second = user;
            return;
        }
    }
    UA_NodeId copy;
    UA_NodeId_copy(&session, &copy);
    m_sessionUsers.emplace_back(copy, user);
}

QString OpcUaServerContext::sessionUser(const UA_NodeId* session) const
{
    if (session)
        for (const auto& s : m_sessionUsers)
            if (UA_NodeId_equal(&s.first, session))
                return s.second;
    return QString();
}

int OpcUaServerContext::sessionLevel(const UA_NodeId* session) const
{
    if (session)
        for (const auto& s : m_sessions)
            if (UA_NodeId_equal(&s.first, session))
                return s.second;
    return -1;
}

void OpcUaServerContext::forgetSession(const UA_NodeId& session)
{
    const auto user = std::find_if(m_sessionUsers.begin(), m_sessionUsers.end(),
                                   [&session](const auto& s) { return UA_NodeId_equal(&s.first, &session); });
    if (user != m_sessionUsers.end()) {
        UA_NodeId_clear(&user->first);
        m_sessionUsers.erase(user);
    }
    auto it = std::find_if(m_sessions.begin(), m_sessions.end(),
                           [&session](const auto& s) { return UA_NodeId_equal(&s.first, &session); });
    if (it == m_sessions.end())
        return;
    UA_NodeId_clear(&it->first);
    m_sessions.erase(it);
}

bool OpcUaServerContext::isClientSession(const UA_NodeId* session) const
{
    return session && std::any_of(m_sessions.begin(), m_sessions.end(),
                                  [session](const auto& s) { return UA_NodeId_equal(&s.first, session); });
}

bool OpcUaServerContext::mayChange(const UA_NodeId* session) const
{
    if (!session)
        return false;
    for (const auto& s : m_sessions)
        if (UA_NodeId_equal(&s.first, session))
            return s.second >= writeLevel;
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

const UA_Variant* OpcUaServerContext::heldValue(UA_UInt32 id) const
{
    const auto it = m_held.find(id);
    return it == m_held.end() ? nullptr : &it->second;
}

void OpcUaServerContext::setHeldValue(UA_UInt32 id, const UA_Variant& value)
{
    UA_Variant copy;
    UA_Variant_copy(&value, &copy);
    auto it = m_held.find(id);
    if (it != m_held.end()) {
        UA_Variant_clear(&it->second);
        it->second = copy;
    } else {
        m_held.emplace(id, copy);
    }
}
