/*
 * Decides for an open62541 server who may log in and what a session may see, write and call.
 * install() puts the hooks into the server configuration; activateSession() checks the login and
 * notes the session's level and user name in the OpcUaServerContext. The later hooks fetch that
 * context again and answer from it, so the rules rest on what was noted at login. The two restrict
 * functions work on a server that already has its endpoints and nodes: one trims the offered
 * logins, the other fills the context's set of diagnostics nodes.
 */
#include "opcuaaccesscontrol.h"

#include "opcuaservercontext.h"
#include "opcuavalues.h"

#include "datastore.h"

#include <open62541/plugin/log.h>

#include <QDebug>

#include <cstring>
#include <set>
#include <vector>

namespace {

const char* const kUserTokenSecurityPolicy = "http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha256";
const char* const kAnonymousPolicyId = "open62541-anonymous-policy";
const char* const kUserNamePolicyId = "open62541-username-policy";

// The length is checked first because an empty UA_String may carry no usable data pointer; it
// gives an empty QString.
QString uaText(const UA_String& s)
{
    return s.length ? QString::fromUtf8(reinterpret_cast<const char*>(s.data), int(s.length)) : QString();
}

// The panel's users: name and password against the store's user manager. The level of an
// accepted user, or -1.
int checkLogin(const UA_String& userName, const UA_ByteString& password)
{
    // Without a data store there is nobody to check against, so the login is refused.
    auto store = PanelState::opcUaDataStore;
    if (!store)
        return -1;
    const QString name = uaText(userName);
    const std::string secret(reinterpret_cast<const char*>(password.data), password.length);
    const boost::optional<Mivo::User> user = store->userManager().findUser(name.toStdString());
    // An unknown name and a wrong password end the same way, in the log as well as for the client.
    if (!user || !user->checkPassword(secret)) {
        qDebug().noquote() << QStringLiteral("OPC UA: login refused for user \"%1\"").arg(name);
        return -1;
    }
    qDebug().noquote() << QStringLiteral("OPC UA: user \"%1\" (level %2) logged in").arg(name).arg(user->accessLevel());
    return user->accessLevel();
}

// Gives the kind of login token, or null for one that was not decoded; activateSession() then
// refuses it as invalid.
const UA_DataType* tokenType(const UA_ExtensionObject* token)
{
    // A missing token counts as an anonymous login, as in the OPC UA standard.
    if (!token || token->encoding == UA_EXTENSIONOBJECT_ENCODED_NOBODY)
        return &UA_TYPES[UA_TYPES_ANONYMOUSIDENTITYTOKEN];
    // Encodings below DECODED still hold raw bytes, so content.decoded must not be read for them.
    if (token->encoding < UA_EXTENSIONOBJECT_DECODED)
        return nullptr;
    return token->content.decoded.type;
}

// The session is noted in the context only after the checks have passed, so a refused login
// changes nothing there. Anonymous sessions are noted with level -1 and an empty user name.
UA_StatusCode activateSession(UA_Server* server, UA_AccessControl*, const UA_EndpointDescription* endpoint,
                              const UA_ByteString*, const UA_NodeId* sessionId, const UA_ExtensionObject* token,
                              void**)
{
    OpcUaServerContext* context = OpcUaServerContext::of(server);
    if (!context || !sessionId)
        return UA_STATUSCODE_BADINTERNALERROR;
    const UA_DataType* type = tokenType(token);
    if (type == &UA_TYPES[UA_TYPES_ANONYMOUSIDENTITYTOKEN]) {
        context->setSession(*sessionId, -1, QString());
        return UA_STATUSCODE_GOOD;
    }
    // Catches the other token kinds, such as certificates, and the null type of an undecoded
    // token. Past this line the token is a decoded user name, which makes the cast below valid.
    if (type != &UA_TYPES[UA_TYPES_USERNAMEIDENTITYTOKEN])
        return UA_STATUSCODE_BADIDENTITYTOKENINVALID;
    // A password travels only inside an encrypted channel.
    if (!endpoint || endpoint->securityMode != UA_MESSAGESECURITYMODE_SIGNANDENCRYPT) {
        qDebug() << "OPC UA: a user name is refused on a channel that is not encrypted";
        return UA_STATUSCODE_BADIDENTITYTOKENREJECTED;
    }
    const auto* user = static_cast<const UA_UserNameIdentityToken*>(token->content.decoded.data);
    // A token with neither name nor password is treated as malformed and does not reach the user
    // manager.
    if (user->userName.length == 0 && user->password.length == 0)
        return UA_STATUSCODE_BADIDENTITYTOKENINVALID;
    const int level = checkLogin(user->userName, user->password);
    if (level < 0)
        return UA_STATUSCODE_BADUSERACCESSDENIED;
    context->setSession(*sessionId, level, uaText(user->userName));
    return UA_STATUSCODE_GOOD;
}

// Drops what activateSession() noted about the session, so the context does not go on answering
// for one that has ended.
void closeSession(UA_Server* server, UA_AccessControl*, const UA_NodeId* sessionId, void*)
{
    OpcUaServerContext* context = OpcUaServerContext::of(server);
    if (context && sessionId)
        context->forgetSession(*sessionId);
}

UA_UInt32 userRightsMask(UA_Server*, UA_AccessControl*, const UA_NodeId*, void*, const UA_NodeId*, void*)
{
    return 0; // no client changes the attributes of a node
}

// The result is a bit mask for one session and one node. A diagnostics node gives 0 to a session
// that may not change things; a writable node adds the write bit for one that may; other cases are
// readable, history included. Without a context the answer is 0, so nothing can be read.
UA_Byte userAccessLevel(UA_Server* server, UA_AccessControl*, const UA_NodeId* sessionId, void*,
                        const UA_NodeId* nodeId, void*)
{
    const OpcUaServerContext* context = OpcUaServerContext::of(server);
    const UA_Byte readOnly = UA_ACCESSLEVELMASK_READ | UA_ACCESSLEVELMASK_HISTORYREAD;
    if (!context || (context->isDiagnostics(nodeId) && !context->mayChange(sessionId)))
        return 0;
    if (context && context->isWritable(nodeId) && context->mayChange(sessionId))
        return readOnly | UA_ACCESSLEVELMASK_WRITE;
    return readOnly;
}

// Unlike userExecutableOnObject() below, this one also asks for the session's right, so a session
// without it sees the method as not executable.
UA_Boolean userExecutable(UA_Server* server, UA_AccessControl*, const UA_NodeId* sessionId, void*,
                          const UA_NodeId* methodId, void*)
{
    const OpcUaServerContext* context = OpcUaServerContext::of(server);
    return context && context->isCallable(methodId) && context->mayChange(sessionId);
}

// Asked by the call service: a method with behaviour reaches its callback, which answers a
// session without the right with BadUserAccessDenied (this service would answer
// BadNotExecutable).
UA_Boolean userExecutableOnObject(UA_Server* server, UA_AccessControl*, const UA_NodeId*, void*,
                                  const UA_NodeId* methodId, void*, const UA_NodeId*, void*)
{
    const OpcUaServerContext* context = OpcUaServerContext::of(server);
    return context && context->isCallable(methodId);
}

// Hides diagnostics nodes from browsing under the same condition as userAccessLevel() hides their
// values.
UA_Boolean allowBrowseNode(UA_Server* server, UA_AccessControl*, const UA_NodeId* sessionId, void*,
                           const UA_NodeId* nodeId, void*)
{
    const OpcUaServerContext* context = OpcUaServerContext::of(server);
    return context && (!context->isDiagnostics(nodeId) || context->mayChange(sessionId));
}

// A subscription moves only to a session of the same user (anonymous to anonymous).
UA_Boolean allowTransferSubscription(UA_Server* server, UA_AccessControl*, const UA_NodeId* oldSession, void*,
                                     const UA_NodeId* newSession, void*)
{
    const OpcUaServerContext* context = OpcUaServerContext::of(server);
    // Anonymous sessions carry an empty user name, so two of them compare equal. Both ids must
    // belong to client sessions, otherwise the transfer is refused.
    return context && context->isClientSession(oldSession) && context->isClientSession(newSession)
        && context->sessionUser(oldSession) == context->sessionUser(newSession);
}

// The server's own calls (no client session) may change the address space; clients may not.
bool serverItself(UA_Server* server, const UA_NodeId* sessionId)
{
    const OpcUaServerContext* context = OpcUaServerContext::of(server);
    // With no context the answer is no even for the server's own calls, so the context must be in
    // place before nodes are added.
    return context && !context->isClientSession(sessionId);
}

UA_Boolean allowAddNode(UA_Server* server, UA_AccessControl*, const UA_NodeId* sessionId, void*,
                        const UA_AddNodesItem*)
{
    return serverItself(server, sessionId);
}

UA_Boolean allowAddReference(UA_Server* server, UA_AccessControl*, const UA_NodeId* sessionId, void*,
                             const UA_AddReferencesItem*)
{
    return serverItself(server, sessionId);
}

UA_Boolean allowDeleteNode(UA_Server* server, UA_AccessControl*, const UA_NodeId* sessionId, void*,
                           const UA_DeleteNodesItem*)
{
    return serverItself(server, sessionId);
}

UA_Boolean allowDeleteReference(UA_Server* server, UA_AccessControl*, const UA_NodeId* sessionId, void*,
                                const UA_DeleteReferencesItem*)
{
    return serverItself(server, sessionId);
}

#ifdef UA_ENABLE_HISTORIZING
// Clients may read history through their access level, but inserting and deleting values is left
// to the server itself.
UA_Boolean allowHistoryUpdate(UA_Server* server, UA_AccessControl*, const UA_NodeId* sessionId, void*,
                              const UA_NodeId*, UA_PerformUpdateType, const UA_DataValue*)
{
    return serverItself(server, sessionId);
}

UA_Boolean allowHistoryDelete(UA_Server* server, UA_AccessControl*, const UA_NodeId* sessionId, void*,
                              const UA_NodeId*, UA_DateTime, UA_DateTime, bool)
{
    return serverItself(server, sessionId);
}
#endif

// The new array is copied before the old one is freed, so a failed copy leaves array and size as
// they were. The copy is deep, which lets callers pass policies whose strings they only borrow.
UA_StatusCode setPolicies(UA_UserTokenPolicy*& array, size_t& size, const std::vector<UA_UserTokenPolicy>& policies)
{
    UA_UserTokenPolicy* copy = nullptr;
    const UA_StatusCode rc = UA_Array_copy(policies.data(), policies.size(), reinterpret_cast<void**>(&copy),
                                           &UA_TYPES[UA_TYPES_USERTOKENPOLICY]);
    if (rc != UA_STATUSCODE_GOOD)
        return rc;
    UA_Array_delete(array, size, &UA_TYPES[UA_TYPES_USERTOKENPOLICY]);
    array = copy;
    size = policies.size();
    return UA_STATUSCODE_GOOD;
}

// The plug-in owns its login kinds only; the context belongs to the worker.
void clearPlugin(UA_AccessControl* ac)
{
    UA_Array_delete(ac->userTokenPolicies, ac->userTokenPoliciesSize, &UA_TYPES[UA_TYPES_USERTOKENPOLICY]);
    ac->userTokenPolicies = nullptr;
    ac->userTokenPoliciesSize = 0;
    ac->context = nullptr;
}

// Walks down from the node, depth first, and adds the numbers of the nodes it finds; the caller
// adds the starting node.
void collectBelow(UA_Server* server, const UA_NodeId& node, std::set<UA_UInt32>& into)
{
    UA_BrowseDescription bd;
    UA_BrowseDescription_init(&bd);
    bd.nodeId = node;
    bd.browseDirection = UA_BROWSEDIRECTION_FORWARD;
    bd.referenceTypeId = UA_NODEID_NUMERIC(0, UA_NS0ID_HIERARCHICALREFERENCES);
    // Components and properties hang on subtypes of the hierarchical reference, so they would be
    // missed without this.
    bd.includeSubtypes = true;
    bd.resultMask = UA_BROWSERESULTMASK_NONE;
    // A limit of 0 asks for all references in one go, so there is no continuation point to follow
    // up.
    UA_BrowseResult result = UA_Server_browse(server, 0, &bd);
    for (size_t i = 0; i < result.referencesSize; ++i) {
        const UA_NodeId& target = result.references[i].nodeId.nodeId;
        // The set holds bare numbers, so only numeric ids of namespace 0 fit; an id from another
        // namespace could have the same number as a standard node.
        if (target.namespaceIndex != 0 || target.identifierType != UA_NODEIDTYPE_NUMERIC)
            continue;
        // insert() tells whether the number was new; going down only then keeps shared nodes from
        // being walked twice and ends loops.
        if (into.insert(target.identifier.numeric).second)
            collectBelow(server, target, into);
    }
    UA_BrowseResult_clear(&result);
}

} // namespace

UA_StatusCode OpcUaAccessControl::install(UA_ServerConfig* config, OpcUaServerContext* context)
{
    if (!config || !context)
        return UA_STATUSCODE_BADINVALIDARGUMENT;
    UA_AccessControl& ac = config->accessControl;
    // The configuration may already hold a plug-in, and its own clear function knows how to free
    // it.
    if (ac.clear)
        ac.clear(&ac);
    // Hooks not set below stay null, and the emptied policy list gives setPolicies() nothing to
    // free.
    std::memset(&ac, 0, sizeof(ac));

    // Two login kinds: anonymous, and a user name whose password is encrypted with the
    // server's key.
    UA_UserTokenPolicy policies[2];
    UA_UserTokenPolicy_init(&policies[0]);
    policies[0].tokenType = UA_USERTOKENTYPE_ANONYMOUS;
    // UA_STRING borrows the constant text and wants a non-const pointer; setPolicies() copies it,
    // so the constants are neither written nor freed.
    policies[0].policyId = UA_STRING(const_cast<char*>(kAnonymousPolicyId));
    UA_UserTokenPolicy_init(&policies[1]);
    policies[1].tokenType = UA_USERTOKENTYPE_USERNAME;
    policies[1].policyId = UA_STRING(const_cast<char*>(kUserNamePolicyId));
    policies[1].securityPolicyUri = UA_STRING(const_cast<char*>(kUserTokenSecurityPolicy));
    const UA_StatusCode rc = setPolicies(ac.userTokenPolicies, ac.userTokenPoliciesSize,
                                         {policies[0], policies[1]});
    // On failure the plug-in stays zeroed with no hooks set, so the status has to be checked
    // before the configuration is used.
    if (rc != UA_STATUSCODE_GOOD)
        return rc;

    ac.context = context;
    ac.clear = clearPlugin;
    ac.activateSession = activateSession;
    ac.closeSession = closeSession;
    ac.getUserRightsMask = userRightsMask;
    ac.getUserAccessLevel = userAccessLevel;
    ac.getUserExecutable = userExecutable;
    ac.getUserExecutableOnObject = userExecutableOnObject;
    ac.allowAddNode = allowAddNode;
    ac.allowAddReference = allowAddReference;
    ac.allowDeleteNode = allowDeleteNode;
    ac.allowDeleteReference = allowDeleteReference;
    ac.allowBrowseNode = allowBrowseNode;
#ifdef UA_ENABLE_SUBSCRIPTIONS
    ac.allowTransferSubscription = allowTransferSubscription;
#endif
#ifdef UA_ENABLE_HISTORIZING
    ac.allowHistoryUpdateUpdateData = allowHistoryUpdate;
    ac.allowHistoryUpdateDeleteRawModified = allowHistoryDelete;
#endif

    UA_LOG_INFO(config->logging, UA_LOGCATEGORY_SERVER,
                "AccessControl: the panel's users; anonymous sessions read only, writes, method calls and "
                "diagnostics need a user of level %d or more on an encrypted channel",
                context->writeLevel);
    qDebug().noquote() << QStringLiteral("OPC UA: anonymous sessions read only; writes and method calls need a "
                                         "user of level %1 or more on an encrypted channel")
                              .arg(context->writeLevel);
    return UA_STATUSCODE_GOOD;
}

void OpcUaAccessControl::restrictEndpoints(UA_Server* server)
{
    // Endpoints without a list of their own offer every login kind of the plug-in, under
    // names the server makes per endpoint ("<policy id>-<mode>#<security policy>"). The
    // endpoints that do not encrypt get the anonymous login alone, under the same name.
    UA_ServerConfig* config = UA_Server_getConfig(server);
    for (size_t i = 0; i < config->endpointsSize; ++i) {
        UA_EndpointDescription& e = config->endpoints[i];
        // An endpoint that was given its list here is skipped by a second run, as the list is no
        // longer empty.
        if (e.securityMode == UA_MESSAGESECURITYMODE_SIGNANDENCRYPT || e.userIdentityTokensSize != 0)
            continue;
        for (size_t j = 0; j < config->accessControl.userTokenPoliciesSize; ++j) {
            const UA_UserTokenPolicy& p = config->accessControl.userTokenPolicies[j];
            if (p.tokenType != UA_USERTOKENTYPE_ANONYMOUS)
                continue;
            const QString mode = e.securityMode == UA_MESSAGESECURITYMODE_NONE ? QStringLiteral("none") : QStringLiteral("sign");
            // Policy id open62541-anonymous-policy, mode none and a security policy URI ending in
            // #None give open62541-anonymous-policy-none#None; section() takes what follows the
            // first "#".
            const QByteArray id = (uaText(p.policyId) + QLatin1Char('-') + mode + QLatin1Char('#')
                                   + uaText(e.securityPolicyUri).section(QLatin1Char('#'), 1))
                                      .toUtf8();
            UA_UserTokenPolicy anonymous;
            UA_UserTokenPolicy_init(&anonymous);
            anonymous.tokenType = UA_USERTOKENTYPE_ANONYMOUS;
            // The policy borrows the buffer of id, which lives until setPolicies() has copied it.
            anonymous.policyId = UA_STRING(const_cast<char*>(id.constData()));
            setPolicies(e.userIdentityTokens, e.userIdentityTokensSize, {anonymous});
            break;
        }
    }
}

void OpcUaAccessControl::restrictDiagnostics(UA_Server* server)
{
    OpcUaServerContext* context = OpcUaServerContext::of(server);
    if (!context)
        return;
    const UA_NodeId diagnostics = UA_NODEID_NUMERIC(0, UA_NS0ID_SERVER_SERVERDIAGNOSTICS);
    // collectBelow() records what it finds below its start, so the top node is put in here.
    context->diagnosticNodes.insert(UA_NS0ID_SERVER_SERVERDIAGNOSTICS);
    collectBelow(server, diagnostics, context->diagnosticNodes);
}
