/*
 * Turns a job written in plain Qt types into the argument list of an OPC UA method call. jobArgs()
 * passes each field of a Job to the helper for its kind (text, list of texts or scalar), and each
 * helper returns a variant that holds its own copy of the data. The caller therefore owns the
 * whole list and releases it with clearArgs() once the call is done.
 */
#pragma once
// The arguments of the job methods (SetCyclicJobData: the 14 job data) as a client sends
// them, and the variants they are made of.
#include <open62541/types.h>

#include <QString>
#include <QStringList>

#include <vector>

inline UA_Variant stringVar(const QString& text)
{
    UA_Variant v;
    UA_Variant_init(&v);
    UA_String s = UA_STRING_ALLOC(text.toUtf8().constData());
    UA_Variant_setScalarCopy(&v, &s, &UA_TYPES[UA_TYPES_STRING]);
    // The variant was given a deep copy, so the string allocated here is still ours to release.
    UA_String_clear(&s);
    return v;
}

inline UA_Variant stringsVar(const QStringList& texts)
{
    std::vector<UA_String> items;
    for (const QString& t : texts)
        items.push_back(UA_STRING_ALLOC(t.toUtf8().constData()));
    UA_Variant v;
    UA_Variant_init(&v);
    UA_Variant_setArrayCopy(&v, items.data(), items.size(), &UA_TYPES[UA_TYPES_STRING]);
    for (UA_String& s : items)
        UA_String_clear(&s);
    return v;
}

// T has to be the C type of UA_TYPES[type]: the copy reads as many bytes as the type table says,
// and the compiler cannot notice a mismatch.
template <class T>
UA_Variant scalarVar(T value, int type)
{
    UA_Variant v;
    UA_Variant_init(&v);
    UA_Variant_setScalarCopy(&v, &value, &UA_TYPES[type]);
    return v;
}

struct Job {
    QString name, description, customer, dataset, datasetDescription;
    QStringList material, product, productDescription;
    bool continueAtEnd = false;
    quint64 parts = 0, boxParts = 0;
    double cycleTime = 0;
    QString mould;
    quint32 cavities = 0;
};

// Method arguments are matched by position, so the order and the exact types count: five strings,
// three string arrays, a Boolean, two UInt64, a Double, a string and a UInt32.
inline std::vector<UA_Variant> jobArgs(const Job& j)
{
    return {stringVar(j.name), stringVar(j.description), stringVar(j.customer), stringVar(j.dataset),
            stringVar(j.datasetDescription), stringsVar(j.material), stringsVar(j.product),
            stringsVar(j.productDescription), scalarVar<UA_Boolean>(j.continueAtEnd, UA_TYPES_BOOLEAN),
            scalarVar<UA_UInt64>(j.parts, UA_TYPES_UINT64), scalarVar<UA_UInt64>(j.boxParts, UA_TYPES_UINT64),
            scalarVar<UA_Double>(j.cycleTime, UA_TYPES_DOUBLE), stringVar(j.mould),
            scalarVar<UA_UInt32>(j.cavities, UA_TYPES_UINT32)};
}

// The vector keeps its length; its variants are empty afterwards.
inline void clearArgs(std::vector<UA_Variant>& args)
{
    for (UA_Variant& v : args)
        UA_Variant_clear(&v);
}
