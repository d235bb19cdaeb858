#include "opcuaaccesscontrol.h"

#include "opcuaservercontext.h"
#include "opcuavalues.h"

#include "datastore.h"

#include <open62541/plugin/accesscontrol_default.h>

#include <QDebug>
#include <QUuid>

#include <vector>

namespace {

const char* const kUserTokenSecurityPolicy = "http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha256";

QString uaText(const UA_String& s)
{
    return s.length ? QString::fromUtf8(reinterpret_cast<const char*>(s.data), int(s.length)) : QString();
}

// The panel's users: name and password against the store's user manager.
UA_StatusCode checkLogin(const UA_String* userName, const UA_ByteString* password, size_t,
                         const UA_UsernamePasswordLogin*, void**, void* loginContext)
{
    auto* context = static_cast<OpcUaServerContext*>(loginContext);
    auto store = PanelState::opcUaDataStore;
    if (!context || !store || !userName || !password)
        return UA_STATUSCODE_BADUSERACCESSDENIED;
    const QString name = uaText(*userName);
    const std::string secret(reinterpret_cast<const char*>(password->data), password->length);
    const boost::optional<Mivo::User> user = store->userManager().findUser(name.toStdString());
    if (!user || !user->checkPassword(secret)) {
        qDebug().noquote() << QStringLiteral("OPC UA: login refused for user \"%1\"").arg(name);
        return UA_STATUSCODE_BADUSERACCESSDENIED;
    }
    context->acceptedLevel = user->accessLevel();
    context->acceptedUser = name;
    qDebug().noquote() << QStringLiteral("OPC UA: user \"%1\" (level %2) logged in").arg(name).arg(user->accessLevel());
    return UA_STATUSCODE_GOOD;
}

const UA_DataType* tokenType(const UA_ExtensionObject* token)
{
    if (!token || token->encoding == UA_EXTENSIONOBJECT_ENCODED_NOBODY)
        return &UA_TYPES[UA_TYPES_ANONYMOUSIDENTITYTOKEN];
    if (token->encoding < UA_EXTENSIONOBJECT_DECODED)
        return nullptr;
    return token->content.decoded.type;
}

UA_StatusCode activateSession(UA_Server* server, UA_AccessControl* ac, const UA_EndpointDescription* endpoint,
                              const UA_ByteString* remoteCertificate, const UA_NodeId* sessionId,
                              const UA_ExtensionObject* token, void** sessionContext)
{
    OpcUaServerContext* context = OpcUaServerContext::of(server);
    if (!context || !context->defaultActivateSession || !sessionId)
        return UA_STATUSCODE_BADINTERNALERROR;
    const UA_DataType* type = tokenType(token);
    const bool user = type == &UA_TYPES[UA_TYPES_USERNAMEIDENTITYTOKEN];
    if (!user && type != &UA_TYPES[UA_TYPES_ANONYMOUSIDENTITYTOKEN])
        return UA_STATUSCODE_BADIDENTITYTOKENINVALID;
    // A password travels only inside an encrypted channel.
    if (user && (!endpoint || endpoint->securityMode != UA_MESSAGESECURITYMODE_SIGNANDENCRYPT)) {
        qDebug() << "OPC UA: a user name is refused on a channel that is not encrypted";
        return UA_STATUSCODE_BADIDENTITYTOKENREJECTED;
    }
    context->acceptedLevel = -1;
    context->acceptedUser.clear();
    const UA_StatusCode rc =
        context->defaultActivateSession(server, ac, endpoint, remoteCertificate, sessionId, token, sessionContext);
    if (rc != UA_STATUSCODE_GOOD)
        return rc;
    context->setSessionLevel(*sessionId, user ? context->acceptedLevel : -1);
    context->setSessionUser(*sessionId, user ? context->acceptedUser : QString());
    return UA_STATUSCODE_GOOD;
}

void closeSession(UA_Server* server, UA_AccessControl* ac, const UA_NodeId* sessionId, void* sessionContext)
{
    OpcUaServerContext* context = OpcUaServerContext::of(server);
    if (context && sessionId)
        context->forgetSession(*sessionId);
    if (context && context->defaultCloseSession)
        context->defaultCloseSession(server, ac, sessionId, sessionContext);
}

UA_UInt32 userRightsMask(UA_Server*, UA_AccessControl*, const UA_NodeId*, void*, const UA_NodeId*, void*)
{
    return 0; // no client changes the attributes of a node
}

UA_Byte userAccessLevel(UA_Server* server, UA_AccessControl*, const UA_NodeId* sessionId, void*,
                        const UA_NodeId* nodeId, void*)
{
    const OpcUaServerContext* context = OpcUaServerContext::of(server);
    const UA_Byte readOnly = UA_ACCESSLEVELMASK_READ | UA_ACCESSLEVELMASK_HISTORYREAD;
    if (context && context->isWritable(nodeId) && context->mayChange(sessionId))
        return readOnly | UA_ACCESSLEVELMASK_WRITE;
    return readOnly;
}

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

// The server's own calls (no client session) may change the address space; clients may not.
bool serverItself(UA_Server* server, const UA_NodeId* sessionId)
{
    const OpcUaServerContext* context = OpcUaServerContext::of(server);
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

// Copies of the plug-in's login kinds of the given token types.
std::vector<UA_UserTokenPolicy> policiesOf(const UA_AccessControl& ac, bool withUserName)
{
    std::vector<UA_UserTokenPolicy> out;
    for (size_t i = 0; i < ac.userTokenPoliciesSize; ++i) {
        const UA_UserTokenPolicy& p = ac.userTokenPolicies[i];
        if (p.tokenType == UA_USERTOKENTYPE_ANONYMOUS
            || (withUserName && p.tokenType == UA_USERTOKENTYPE_USERNAME))
            out.push_back(p);
    }
    return out;
}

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

} // namespace

UA_StatusCode OpcUaAccessControl::install(UA_ServerConfig* config, OpcUaServerContext* context)
{
    if (!config || !context)
        return UA_STATUSCODE_BADINVALIDARGUMENT;
    UA_ByteString policyUri = UA_STRING(const_cast<char*>(kUserTokenSecurityPolicy));
    // The plug-in offers the user-name login only with a list of logins; the login callback
    // decides alone and never looks at this one (a name no user has, a random password).
    const QByteArray unusedName = "\x01-" + QUuid::createUuid().toByteArray();
    const QByteArray unusedPassword = QUuid::createUuid().toByteArray() + QUuid::createUuid().toByteArray();
    UA_UsernamePasswordLogin unused;
    unused.username = UA_STRING(const_cast<char*>(unusedName.constData()));
    unused.password = UA_STRING(const_cast<char*>(unusedPassword.constData()));
    UA_StatusCode rc =
        UA_AccessControl_defaultWithLoginCallback(config, true, &policyUri, 1, &unused, checkLogin, context);
    if (rc != UA_STATUSCODE_GOOD)
        return rc;
    UA_AccessControl& ac = config->accessControl;
    // Only anonymous and user-name logins exist.
    rc = setPolicies(ac.userTokenPolicies, ac.userTokenPoliciesSize, policiesOf(ac, true));
    if (rc != UA_STATUSCODE_GOOD)
        return rc;

    qDebug().noquote() << QStringLiteral("OPC UA: anonymous sessions read only; writes and method calls need a "
                                         "user of level %1 or more on an encrypted channel")
                              .arg(context->writeLevel);
    context->defaultActivateSession = ac.activateSession;
    context->defaultCloseSession = ac.closeSession;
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
#ifdef UA_ENABLE_HISTORIZING
    ac.allowHistoryUpdateUpdateData = allowHistoryUpdate;
    ac.allowHistoryUpdateDeleteRawModified = allowHistoryDelete;
#endif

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
        if (e.securityMode == UA_MESSAGESECURITYMODE_SIGNANDENCRYPT || e.userIdentityTokensSize != 0)
            continue;
        for (size_t j = 0; j < config->accessControl.userTokenPoliciesSize; ++j) {
            const UA_UserTokenPolicy& p = config->accessControl.userTokenPolicies[j];
            if (p.tokenType != UA_USERTOKENTYPE_ANONYMOUS)
                continue;
            const QString mode = e.securityMode == UA_MESSAGESECURITYMODE_NONE ? QStringLiteral("none") : QStringLiteral("sign");
            const QByteArray id = (uaText(p.policyId) + QLatin1Char('-') + mode + QLatin1Char('#')
                                   + uaText(e.securityPolicyUri).section(QLatin1Char('#'), 1))
                                      .toUtf8();
            UA_UserTokenPolicy anonymous;
            UA_UserTokenPolicy_init(&anonymous);
            anonymous.tokenType = UA_USERTOKENTYPE_ANONYMOUS;
            anonymous.policyId = UA_STRING(const_cast<char*>(id.constData()));
            setPolicies(e.userIdentityTokens, e.userIdentityTokensSize, {anonymous});
            break;
        }
    }
}
