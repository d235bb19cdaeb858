#pragma once
// A small OPC UA client for the tests (open62541's client API on loopback).
#include <open62541/client.h>
#include <open62541/client_config_default.h>
#include <open62541/client_highlevel.h>
#include <open62541/types_plastics_generated.h>

#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

class UaClient {
public:
    UaClient()
    {
        m_client = UA_Client_new();
        UA_ClientConfig* config = UA_Client_getConfig(m_client);
        UA_ClientConfig_setDefault(config);
        config->customDataTypes = &m_types;
    }
    ~UaClient()
    {
        UA_Client_disconnect(m_client);
        UA_Client_delete(m_client);
    }
    UaClient(const UaClient&) = delete;
    UaClient& operator=(const UaClient&) = delete;

    UA_StatusCode connect(int port)
    {
        const QByteArray url = QStringLiteral("opc.tcp://127.0.0.1:%1").arg(port).toUtf8();
        return UA_Client_connect(m_client, url.constData());
    }
    UA_Client* handle() const { return m_client; }

    // Reads a value; the variant is owned by the caller (clear it).
    UA_StatusCode read(const UA_NodeId& id, UA_Variant& out)
    {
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
    static QString text(const UA_String& s)
    {
        return s.length ? QString::fromUtf8(reinterpret_cast<const char*>(s.data), int(s.length)) : QString("");
    }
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
        if (v.type == &UA_TYPES[UA_TYPES_DATETIME])
            return qint64(*static_cast<const UA_DateTime*>(v.data));
        if (v.type == &UA_TYPES[UA_TYPES_LOCALIZEDTEXT]) {
            const auto* lt = static_cast<const UA_LocalizedText*>(v.data);
            return text(lt->locale) + "|" + text(lt->text);
        }
        return QVariant();
    }

    template <class T>
    UA_StatusCode write(const UA_NodeId& id, T value, int type)
    {
        UA_Variant v;
        UA_Variant_init(&v);
        UA_Variant_setScalar(&v, &value, &UA_TYPES[type]);
        return UA_Client_writeValueAttribute(m_client, id, &v);
    }
    UA_StatusCode writeString(const UA_NodeId& id, const QString& text)
    {
        QByteArray bytes = text.toUtf8();
        UA_String s{size_t(bytes.size()), reinterpret_cast<UA_Byte*>(bytes.data())};
        return write(id, s, UA_TYPES_STRING);
    }
    UA_StatusCode writeStrings(const UA_NodeId& id, const QStringList& texts)
    {
        std::vector<QByteArray> bytes;
        for (const QString& t : texts)
            bytes.push_back(t.toUtf8());
        std::vector<UA_String> strings;
        for (QByteArray& b : bytes)
            strings.push_back(UA_String{size_t(b.size()), reinterpret_cast<UA_Byte*>(b.data())});
        UA_Variant v;
        UA_Variant_init(&v);
        UA_Variant_setArray(&v, strings.data(), strings.size(), &UA_TYPES[UA_TYPES_STRING]);
        return UA_Client_writeValueAttribute(m_client, id, &v);
    }

    // Calls a method; outputs are copied to `outputs` (cleared by the caller through clear()).
    UA_StatusCode call(const UA_NodeId& object, const UA_NodeId& method, const std::vector<UA_Variant>& inputs,
                       QVariantList* outputs = nullptr)
    {
        size_t outSize = 0;
        UA_Variant* out = nullptr;
        const UA_StatusCode rc =
            UA_Client_call(m_client, object, method, inputs.size(), inputs.data(), &outSize, &out);
        if (outputs)
            for (size_t i = 0; i < outSize; ++i)
                *outputs << toQt(out[i]);
        UA_Array_delete(out, outSize, &UA_TYPES[UA_TYPES_VARIANT]);
        return rc;
    }

    struct Ref {
        UA_UInt32 referenceType;
        UA_UInt16 ns;
        UA_UInt32 id;
        QString browseName;
        QString displayName;
    };
    // Forward references of a node (all reference types).
    std::vector<Ref> browse(const UA_NodeId& node)
    {
        std::vector<Ref> refs;
        UA_BrowseRequest req;
        UA_BrowseRequest_init(&req);
        req.requestedMaxReferencesPerNode = 0;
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
                                text(r.displayName.text)});
            }
        UA_BrowseRequest_clear(&req);
        UA_BrowseResponse_clear(&resp);
        return refs;
    }

private:
    UA_Client* m_client = nullptr;
    UA_DataTypeArray m_types = {nullptr, UA_TYPES_PLASTICS_COUNT, UA_TYPES_PLASTICS, false};
};
