// The active data set: one property per published PLC variable under ActiveJobValues,
// whose description carries the variable's store index and decimals for the before-read
// callback ("%05d-(<decimals>)-" and the translated description).
#include "topc_ua_eu77.h"

#include "euromapinstances.h"
#include "opcuacallbacks.h"
#include "opcuavalues.h"

#include "datastore.h"

#include <cmath>

namespace {

// For a variable whose isRemote() is true the first recipe type alone is tested; later types in
// the list are not looked at. The emptiness test must stay before front(), which is undefined on
// an empty vector.
bool published(const Mivo::VariableDescr& v)
{
    const QString name = QString::fromStdString(v.name);
    if (v.isRemote() && !v.recipeTypes.empty()
        && QString::fromStdString(v.recipeTypes.front()).contains(QLatin1String("MOULD")))
        return true;
    // Reached by other variables too, and by remote ones whose first type is not a mould type:
    // here the name decides. Matching is case-sensitive, hence both spellings of watt.
    return name.contains(QLatin1String("KWh")) || name.contains(QLatin1String("Watt"))
        || name.contains(QLatin1String("watt")) || name == QLatin1String("weight4hour")
        || name == QLatin1String("SWghSht") || name.contains(QLatin1String("RvPrd"));
}

} // namespace

void addActiveDataSet(UA_Server* server)
{
    auto store = PanelState::opcUaDataStore;
    const UA_NodeId objectId = UA_NODEID_NUMERIC(5, EuromapIds::ActiveDataSet);
    UA_ObjectAttributes oattr = UA_ObjectAttributes_default;
    oattr.displayName = UA_LOCALIZEDTEXT(const_cast<char*>(""), const_cast<char*>("ActiveDataSet"));
    oattr.description = UA_LOCALIZEDTEXT(const_cast<char*>(""),
        const_cast<char*>("Container for DataSet of all parameters currently active on the machine"));
    UA_Server_addNode_begin(server, UA_NODECLASS_OBJECT, objectId, UA_NODEID_NUMERIC(5, EuromapIds::ActiveJobValues),
                            UA_NODEID_NUMERIC(0, UA_NS0ID_HASCOMPONENT), UA_QUALIFIEDNAME(5, const_cast<char*>("ActiveDataSet")),
                            UA_NODEID_NUMERIC(0, UA_NS0ID_DATATYPEENCODINGTYPE), &oattr,
                            &UA_TYPES[UA_TYPES_OBJECTATTRIBUTES], nullptr, nullptr);
    UA_Server_addNode_finish(server, objectId);
    // Without a store the object node stays in the address space, finished but with no properties.
    if (!store)
        return;

    const std::vector<Mivo::VariableDescr> all = store->getDescriptions();
    for (const Mivo::VariableDescr& v : all) {
        if (!published(v))
            continue;
        // Each index gets an even id of its own: index 7 gives 10014, index 8 gives 10016.
        const UA_NodeId nodeId = UA_NODEID_NUMERIC(5, UA_UInt32(10000 + 2 * v.index));
        const QByteArray name = OpcUa::utf8Limited(QString::fromStdString(v.name), 127);
        // Index 42 with 2 decimals gives 00042-(2)- and then the description. The part to be
        // parsed comes first, so its position does not depend on the translated text.
        const QString descrText = QStringLiteral("%1-(%2)-").arg(v.index, 5, 10, QLatin1Char('0')).arg(v.decimals)
            + v.trDescription();
        const QByteArray descr = OpcUa::utf8Limited(descrText, 127);

        UA_VariableAttributes attr = UA_VariableAttributes_default;
        attr.minimumSamplingInterval = 500.0;
        attr.valueRank = UA_VALUERANK_ANY;
        // A client's write would not reach the variable: the properties are read-only.
        attr.accessLevel = UA_Byte(v.access & UA_ACCESSLEVELMASK_READ);
        attr.userAccessLevel = attr.accessLevel;
        attr.historizing = false;
        // UA_LOCALIZEDTEXT stores the pointers without copying, so name and descr must live until
        // the node has been added.
        attr.displayName = UA_LOCALIZEDTEXT(const_cast<char*>(""), const_cast<char*>(name.constData()));
        attr.description = UA_LOCALIZEDTEXT(const_cast<char*>(""), const_cast<char*>(descr.constData()));
        // UA_Variant_setScalar keeps the address it is given, so both values are declared outside
        // the branches and stay alive until UA_Server_addNode_begin copies the attributes.
        UA_Boolean b = false;
        UA_Double d = 0.0;
        if (v.kind == Mivo::PLC_BOOL) {
            attr.dataType = UA_TYPES[UA_TYPES_BOOLEAN].typeId;
            b = store->getValueAsBool(v.index);
            UA_Variant_setScalar(&attr.value, &b, &UA_TYPES[UA_TYPES_BOOLEAN]);
        } else {
            attr.dataType = UA_TYPES[UA_TYPES_DOUBLE].typeId;
            d = store->getValueAsFloat(v.index);
            // The store's number carries its decimals implicitly: 1234 with 2 decimals is
            // published as 12.34. With 0 decimals it is published as it is.
            if (v.decimals > 0)
                d /= std::pow(10.0, v.decimals);
            UA_Variant_setScalar(&attr.value, &d, &UA_TYPES[UA_TYPES_DOUBLE]);
        }
        UA_Server_addNode_begin(server, UA_NODECLASS_VARIABLE, nodeId, objectId,
                                UA_NODEID_NUMERIC(0, UA_NS0ID_HASPROPERTY),
                                UA_QUALIFIEDNAME(5, const_cast<char*>(name.constData())),
                                UA_NODEID_NUMERIC(0, UA_NS0ID_PROPERTYTYPE), &attr,
                                &UA_TYPES[UA_TYPES_VARIABLEATTRIBUTES], nullptr, nullptr);
        UA_Server_addNode_finish(server, nodeId);
        // The value set above is the starting one; the callback runs before a read is answered. It
        // is attached last because the node has to exist first.
        UA_ValueCallback callback;
        callback.onRead = beforeReadTime;
        callback.onWrite = nullptr;
        UA_Server_setVariableNode_valueCallback(server, nodeId, callback);
    }
}
