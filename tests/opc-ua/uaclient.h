/*
 * Wraps one open62541 client handle and turns the server's answers into Qt values that outlive the
 * library's memory. A constructor fills the handle's configuration, connect() then opens the
 * session, and the read, write, call and browse methods need that session. Reads and browses block
 * the calling thread, writes go through meanwhile(), and call() can go either way. Except in
 * read(), which hands out the raw variant, results are copied by toQt() and text() before the
 * library's memory is cleared.
 */
#pragma once
// A small OPC UA client for the tests (open62541's client API on loopback): plain and
// anonymous, or over an encrypted channel with its own certificate and a user name.
// Writes and calls are made from a thread of their own while the test's event loop runs, as
// a client in another process makes them: the server answers a write once the controller
// took it, which needs the panel's GUI thread.
#include <open62541/client.h>
#include <open62541/client_config_default.h>
#include <open62541/client_highlevel.h>
#include <open62541/plugin/create_certificate.h>
#include <open62541/plugin/log_stdout.h>
#include <open62541/types_plastics_generated.h>

#include <QByteArray>
#include <QCoreApplication>
#include <QEventLoop>

#include <QString>
#include <QStringList>
#include <QVariant>

#include <atomic>
#include <functional>
#include <thread>
#include <vector>

class UaClient {
public:
    // Also written out as the URI entry in makeCertificate(). The two must stay equal, because OPC
    // UA ties the application URI in a client's description to the one in its certificate.
    static constexpr const char* kApplicationUri = "urn:presscon:test-client";
    static constexpr const char* kNone = "http://opcfoundation.org/UA/SecurityPolicy#None";
    static constexpr const char* kBasic256Sha256 = "http://opcfoundation.org/UA/SecurityPolicy#Basic256Sha256";
    static constexpr const char* kAes128 = "http://opcfoundation.org/UA/SecurityPolicy#Aes128_Sha256_RsaOaep";

    // How a client connects: its certificate and key (DER), the server's certificate it
    // trusts, the channel's policy and mode, and a user name (empty: anonymous).
    struct Security {
        QByteArray certificate;
        QByteArray key;
        QByteArray serverCertificate;
        QString policy = kBasic256Sha256;
        UA_MessageSecurityMode mode = UA_MESSAGESECURITYMODE_SIGNANDENCRYPT;
        QString user;
        QString password;
    };

    UaClient()
    {
        m_client = UA_Client_new();
        UA_ClientConfig* config = UA_Client_getConfig(m_client);
        UA_ClientConfig_setDefault(config);
        // The configuration keeps a pointer to this object's own member, so m_types has to live as
        // long as the handle.
        config->customDataTypes = &m_types;
    }
    explicit UaClient(const Security& security)
    {
        m_client = UA_Client_new();
        UA_ClientConfig* config = UA_Client_getConfig(m_client);
        // A view into the caller's array, not a copy, so it must not be cleared. The count passed
        // below is 0 when no server certificate was given, which makes the trust list empty
        // instead of holding one empty entry.
        UA_ByteString trust = bytes(security.serverCertificate);
        UA_ClientConfig_setDefaultEncryption(config, bytes(security.certificate), bytes(security.key), &trust,
                                             security.serverCertificate.isEmpty() ? 0 : 1, nullptr, 0);
        // The configuration owns its strings: the default is freed before it is replaced, or it
        // would leak, and the new one is allocated because the configuration frees it later. The
        // same holds for the policy URI below.
        UA_String_clear(&config->clientDescription.applicationUri);
        config->clientDescription.applicationUri = UA_STRING_ALLOC(kApplicationUri);
        config->securityMode = security.mode;
        UA_String_clear(&config->securityPolicyUri);
        config->securityPolicyUri = UA_STRING_ALLOC(security.policy.toUtf8().constData());
        if (!security.user.isEmpty())
            UA_ClientConfig_setAuthenticationUsername(config, security.user.toUtf8().constData(),
                                                      security.password.toUtf8().constData());
        config->customDataTypes = &m_types;
    }

    // A self-signed client certificate and its key (DER) for kApplicationUri.
    static bool makeCertificate(QByteArray& certificate, QByteArray& key, UA_UInt16 bits = 2048)
    {
        UA_String subject[1] = {UA_STRING(const_cast<char*>("CN=presscon test client"))};
        UA_String altNames[2] = {UA_STRING(const_cast<char*>("DNS:localhost")),
                                 UA_STRING(const_cast<char*>("URI:urn:presscon:test-client"))};
        UA_KeyValueMap* params = UA_KeyValueMap_new();
        UA_KeyValueMap_setScalar(params, UA_QUALIFIEDNAME(0, const_cast<char*>("key-size-bits")), &bits,
                                 &UA_TYPES[UA_TYPES_UINT16]);
        // Starting from null strings makes the copies and clears below valid even when nothing was
        // generated; both arrays then come out empty.
        UA_ByteString k = UA_BYTESTRING_NULL;
        UA_ByteString c = UA_BYTESTRING_NULL;
        const UA_StatusCode rc =
            UA_CreateCertificate(UA_Log_Stdout, subject, 1, altNames, 2, UA_CERTIFICATEFORMAT_DER, params, &k, &c);
        UA_KeyValueMap_delete(params);
        certificate = QByteArray(reinterpret_cast<const char*>(c.data), int(c.length));
        key = QByteArray(reinterpret_cast<const char*>(k.data), int(k.length));
        UA_ByteString_clear(&k);
        UA_ByteString_clear(&c);
        return rc == UA_STATUSCODE_GOOD;
    }
    // Borrows the array's memory without copying. The result is valid only while b lives
    // unchanged, and it must never be passed to UA_ByteString_clear, which would free memory Qt
    // owns.
    static UA_ByteString bytes(const QByteArray& b)
    {
        return UA_ByteString{size_t(b.size()), reinterpret_cast<UA_Byte*>(const_cast<char*>(b.constData()))};
    }
    ~UaClient()
    {
        // The session is closed while the handle still exists. Members are destroyed after this
        // body, so the m_types the configuration points to is still there during both calls.
        UA_Client_disconnect(m_client);
        UA_Client_delete(m_client);
    }
    // A copy would delete the same handle twice, and its configuration would still point to the
    // m_types of the first object.
    UaClient(const UaClient&) = delete;
    UaClient& operator=(const UaClient&) = delete;

    UA_StatusCode connect(int port, const QString& host = QStringLiteral("127.0.0.1"))
    {
        const QByteArray url = QStringLiteral("opc.tcp://%1:%2").arg(host).arg(port).toUtf8();
        return UA_Client_connect(m_client, url.constData());
    }
    // The handle stays owned by this object; callers must not delete it.
    UA_Client* handle() const { return m_client; }

    // Reads a value; the variant is owned by the caller (clear it).
    UA_StatusCode read(const UA_NodeId& id, UA_Variant& out)
    {
        // Initialised before the request so that the caller can clear it after a failure too, as
        // value() does.
        UA_Variant_init(&out);
        return UA_Client_readValueAttribute(m_client, id, &out);
    }
    // Value as Qt types: numbers as double/quint64/qint64, strings as QString, string arrays as
    // QStringList, LocalizedText as "locale|text". Invalid when the read fails or is empty.
    QVariant value(const UA_NodeId& id, UA_StatusCode* status = nullptr)
    {
        UA_Variant v;
        const UA_StatusCode rc = read(id, v);
        if (status)
            *status = rc;
        QVariant r;
        if (rc == UA_STATUSCODE_GOOD && v.type)
            r = toQt(v);
        UA_Variant_clear(&v);
        return r;
    }
    // Copies the UTF-8 bytes; s.length counts bytes, not characters. An empty string gives an
    // empty but non-null QString.
    static QString text(const UA_String& s)
    {
        return s.length ? QString::fromUtf8(reinterpret_cast<const char*>(s.data), int(s.length)) : QString("");
    }
    // Picks the conversion by comparing the type pointer with the library's type table. Strings
    // come first because they are the only arrays converted; an array of another type, or a scalar
    // type not listed here, gives an invalid QVariant. Unsigned integers widen to quint64 and
    // signed ones to qint64, so a UInt16 of 7 becomes quint64 7.
    static QVariant toQt(const UA_Variant& v)
    {
        if (v.type == &UA_TYPES[UA_TYPES_STRING]) {
            const auto* s = static_cast<const UA_String*>(v.data);
            if (UA_Variant_isScalar(&v))
                return text(*s);
            QStringList list;
            for (size_t i = 0; i < v.arrayLength; ++i)
                list << text(s[i]);
            return list;
        }
        if (!UA_Variant_isScalar(&v))
            return QVariant();
        if (v.type == &UA_TYPES[UA_TYPES_DOUBLE])
            return *static_cast<const UA_Double*>(v.data);
        if (v.type == &UA_TYPES[UA_TYPES_UINT64])
            return quint64(*static_cast<const UA_UInt64*>(v.data));
        if (v.type == &UA_TYPES[UA_TYPES_UINT32])
            return quint64(*static_cast<const UA_UInt32*>(v.data));
        if (v.type == &UA_TYPES[UA_TYPES_INT32])
            return qint64(*static_cast<const UA_Int32*>(v.data));
        if (v.type == &UA_TYPES[UA_TYPES_UINT16])
            return quint64(*static_cast<const UA_UInt16*>(v.data));
        if (v.type == &UA_TYPES[UA_TYPES_BOOLEAN])
            return bool(*static_cast<const UA_Boolean*>(v.data));
        // Passed on as the raw UA_DateTime count, in 100-nanosecond steps since 1601, not as a
        // QDateTime.
        if (v.type == &UA_TYPES[UA_TYPES_DATETIME])
            return qint64(*static_cast<const UA_DateTime*>(v.data));
        if (v.type == &UA_TYPES[UA_TYPES_LOCALIZEDTEXT]) {
            const auto* lt = static_cast<const UA_LocalizedText*>(v.data);
            return text(lt->locale) + "|" + text(lt->text);
        }
        return QVariant();
    }

    // The request made in another thread while this thread's events are served.
    static UA_StatusCode meanwhile(const std::function<UA_StatusCode()>& request)
    {
        std::atomic<bool> done{false};
        UA_StatusCode rc = UA_STATUSCODE_GOOD;
        std::thread t([&] {
            rc = request();
            // Stored after rc, so once the loop sees true the result is complete.
            done.store(true);
        });
        // Each pass serves events for at most about 5 ms and then looks at the flag again.
        while (!done.load())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        t.join();
        return rc;
    }

    // type is an index into UA_TYPES and must describe T exactly, as UA_TYPES_DOUBLE does for
    // UA_Double, because the library reads the value's memory by that description.
    template <class T>
    UA_StatusCode write(const UA_NodeId& id, T value, int type)
    {
        UA_Variant v;
        UA_Variant_init(&v);
        // The variant only points to the parameter, so it is not cleared. The parameter outlives
        // the request because meanwhile() joins its thread first.
        UA_Variant_setScalar(&v, &value, &UA_TYPES[type]);
        return meanwhile([&] { return UA_Client_writeValueAttribute(m_client, id, &v); });
    }
    UA_StatusCode writeString(const UA_NodeId& id, const QString& text)
    {
        // Holds the bytes s points to, so it has to stay in scope until write() returns.
        QByteArray bytes = text.toUtf8();
        UA_String s{size_t(bytes.size()), reinterpret_cast<UA_Byte*>(bytes.data())};
        return write(id, s, UA_TYPES_STRING);
    }
    UA_StatusCode writeStrings(const UA_NodeId& id, const QStringList& texts)
    {
        // Owns the UTF-8 data while the UA_String entries built below only point into it. The
        // lengths are byte counts: "a" and "é" give 1 and 2.
        std::vector<QByteArray> bytes;
        for (const QString& t : texts)
            bytes.push_back(t.toUtf8());
        std::vector<UA_String> strings;
        for (QByteArray& b : bytes)
            strings.push_back(UA_String{size_t(b.size()), reinterpret_cast<UA_Byte*>(b.data())});
        UA_Variant v;
        UA_Variant_init(&v);
        UA_Variant_setArray(&v, strings.data(), strings.size(), &UA_TYPES[UA_TYPES_STRING]);
        return meanwhile([&] { return UA_Client_writeValueAttribute(m_client, id, &v); });
    }

    // An attribute of a node as a Qt value (UserAccessLevel, UserExecutable ...).
    QVariant attribute(const UA_NodeId& id, UA_AttributeId attribute, UA_StatusCode* status = nullptr)
    {
        UA_ReadValueId item;
        UA_ReadValueId_init(&item);
        // A shallow copy that shares any memory of the caller's id. The request also points to
        // this local item, so only the response is cleared at the end.
        item.nodeId = id;
        item.attributeId = attribute;
        UA_ReadRequest request;
        UA_ReadRequest_init(&request);
        request.nodesToRead = &item;
        request.nodesToReadSize = 1;
        UA_ReadResponse response = UA_Client_Service_read(m_client, request);
        UA_StatusCode rc = response.responseHeader.serviceResult;
        QVariant r;
        if (rc == UA_STATUSCODE_GOOD && response.resultsSize == 1) {
            // The service as a whole can succeed while this one item fails, so the item's own
            // status replaces the service result.
            rc = response.results[0].status;
            const UA_Variant& v = response.results[0].value;
            // Access levels arrive as a Byte, which toQt() does not convert, so it is widened
            // here.
            if (v.type == &UA_TYPES[UA_TYPES_BYTE])
                r = quint64(*static_cast<const UA_Byte*>(v.data));
            else if (v.type)
                r = toQt(v);
        }
        UA_ReadResponse_clear(&response);
        if (status)
            *status = rc;
        return r;
    }

    // Whether the test's events are served while a call waits for its answer.
    enum class Events { Served, Held };
    // Calls a method; outputs are copied to `outputs` (cleared by the caller through clear()).
    UA_StatusCode call(const UA_NodeId& object, const UA_NodeId& method, const std::vector<UA_Variant>& inputs,
                       QVariantList* outputs = nullptr, Events events = Events::Served)
    {
        size_t outSize = 0;
        UA_Variant* out = nullptr;
        // Shared by both modes. Held runs it directly in the calling thread, so a method whose
        // answer depends on that thread's events must be called with Served.
        auto request = [&] {
            return UA_Client_call(m_client, object, method, inputs.size(), inputs.data(), &outSize, &out);
        };
        const UA_StatusCode rc = events == Events::Served ? meanwhile(request) : request();
        // Appends to the list without emptying it first. A type toQt() does not know adds an
        // invalid QVariant, so later outputs keep their positions.
        if (outputs)
            for (size_t i = 0; i < outSize; ++i)
                *outputs << toQt(out[i]);
        UA_Array_delete(out, outSize, &UA_TYPES[UA_TYPES_VARIANT]);
        return rc;
    }

    // A target in flat form. ns and id belong to the target node, and id is 0 when its identifier
    // is not numeric. browseName carries its namespace index in front, as in "2:Speed".
    struct Ref {
        UA_UInt32 referenceType;
        UA_UInt16 ns;
        UA_UInt32 id;
        QString browseName;
        QString displayName;
        UA_NodeClass nodeClass;
    };
    // Forward references of a node (all reference types).
    std::vector<Ref> browse(const UA_NodeId& node)
    {
        std::vector<Ref> refs;
        UA_BrowseRequest req;
        UA_BrowseRequest_init(&req);
        // Zero means that the client sets no limit on the number of references.
        req.requestedMaxReferencesPerNode = 0;
        // Allocated, with the node id copied in, because UA_BrowseRequest_clear below frees both.
        // A pointer to a local or to the caller's id would break there.
        req.nodesToBrowse = UA_BrowseDescription_new();
        req.nodesToBrowseSize = 1;
        UA_NodeId_copy(&node, &req.nodesToBrowse[0].nodeId);
        req.nodesToBrowse[0].browseDirection = UA_BROWSEDIRECTION_FORWARD;
        req.nodesToBrowse[0].includeSubtypes = true;
        req.nodesToBrowse[0].resultMask = UA_BROWSERESULTMASK_ALL;
        UA_BrowseResponse resp = UA_Client_Service_browse(m_client, req);
        for (size_t i = 0; i < resp.resultsSize; ++i)
            for (size_t j = 0; j < resp.results[i].referencesSize; ++j) {
                const UA_ReferenceDescription& r = resp.results[i].references[j];
                refs.push_back({r.referenceTypeId.identifier.numeric, r.nodeId.nodeId.namespaceIndex,
                                r.nodeId.nodeId.identifierType == UA_NODEIDTYPE_NUMERIC ? r.nodeId.nodeId.identifier.numeric : 0,
                                QString::number(r.browseName.namespaceIndex) + ":" + text(r.browseName.name),
                                text(r.displayName.text), r.nodeClass});
            }
        UA_BrowseRequest_clear(&req);
        UA_BrowseResponse_clear(&resp);
        return refs;
    }

private:
    UA_Client* m_client = nullptr;
    // Describes the static PLASTICS type table to the library. The final false says the table is
    // not the library's to free.
    UA_DataTypeArray m_types = {nullptr, UA_TYPES_PLASTICS_COUNT, UA_TYPES_PLASTICS, false};
};
