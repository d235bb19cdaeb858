/*
 * Builds an OPC UA machine interface from static tables instead of separate code per node. Loader
 * registers the namespaces, links the custom data types into the server configuration, begins each
 * kNodes row in table order and then finishes the rows in reverse. While beginning a row it looks
 * up a description in the interface type, creates the initial value (argument lists come from
 * kArgLists) and adds the event references. Rows name their namespaces by a small enum, which one
 * shared index array turns into the server's numbers. The type nodes of the companion namespaces
 * must already be loaded, and the first failing status ends the run.
 */
#include "euromapinstances.h"

#include <open62541/types_di_generated.h>
#include <open62541/types_imm2mes_generated.h>
#include <open62541/types_plastics_generated.h>

#include <cstring>
#include <iterator>
#include <vector>

namespace {

// Namespaces of a node table entry; mapped to the server's indices at run time.
enum Ns : unsigned char { B = 0, D = 1, G = 2, I = 3, X = 4 };
// Decides which attribute structure begin() fills and which finish call is made; anything that is
// neither Obj nor Met is treated as a variable.
enum Cls : unsigned char { Obj, Var, Met };
// Selects the initial value that setValue() creates. The built type has to agree with the row's
// dataType and valueRank, since the server is given both.
enum Init : unsigned char {
    None, EmptyStr, Str, StrArr1Empty, BoolF, U64Zero, U32Zero, DblZero, I32Zero, U16Zero,
    Args, DefaultInfo, TzZero, PublicationDate, IdTypeNumeric, NsUri
};
// Only the ActiveJob properties, whose writes reach the panel, are writable.
enum Access : unsigned char { R = 1, RW = 3 };

// One node to create. The id belongs to this file's own namespace (X), while parent, browse name,
// type and data type each carry a namespace of their own. In valueRank, -2 accepts any shape, -1
// is a scalar and 1 a one-dimensional array. A null name stands for the namespace URI.
struct NodeDef {
    UA_UInt32 id;
    Cls cls;
    Ns parentNs;
    UA_UInt32 parent;
    UA_UInt32 ref;
    Ns nameNs;
    const char* name;
    Ns typeNs;
    UA_UInt32 type;     // type definition, 0 for methods
    Ns dataNs;
    UA_UInt32 dataType;
    int valueRank;
    int dim;            // single array dimension, -1 for none
    Access access;
    Init init;
    const char* text;   // Str initial value
    unsigned char notifier;
};

// Objects, methods and the two kinds of variables (property, component).
#define OBJ(id, pns, parent, ref, nns, name, tns, td) \
    {id, Obj, pns, parent, ref, nns, name, tns, td, B, 0, -2, -1, R, None, nullptr, 0}
// Differs from OBJ in its last field: notifier 1 lets clients subscribe to events at the object.
// Parent namespace and reference are fixed here, so such a row can hang only below a node of this
// table.
#define OBJN(id, parent, nns, name, tns, td) \
    {id, Obj, X, parent, 47, nns, name, tns, td, B, 0, -2, -1, R, None, nullptr, 1}
// Methods have no type definition; the 0 in that field is not read, as begin() passes a null type
// id for them.
#define MET(id, parent, nns, name) \
    {id, Met, X, parent, 47, nns, name, B, 0, B, 0, -2, -1, R, None, nullptr, 0}
// A property hangs from its parent by reference 46 and has type 68; COMP below uses 47 and 63.
// COMP takes no text, so a variable with a Str initial value has to be a PROP row.
#define PROP(id, parent, nns, name, dns, dt, vr, dim, acc, init, text) \
    {id, Var, X, parent, 46, nns, name, B, 68, dns, dt, vr, dim, acc, init, text, 0}
#define COMP(id, parent, nns, name, dns, dt, vr, dim, acc, init) \
    {id, Var, X, parent, 47, nns, name, B, 63, dns, dt, vr, dim, acc, init, nullptr, 0}
// The count becomes the array dimension of the property and must equal the number of entries in
// the kArgLists row with the same id: 6055 has 3 in both places.
#define ARGS(id, parent, name, count) PROP(id, parent, B, name, B, 296, 1, count, R, Args, nullptr)

// A parent row must stand above its children, because begin() links each node to a parent that has
// to exist already. Ids are unique within the table, but the namespace matters: the first row
// hangs below 5001 of namespace D, while 5001 further down is this namespace's own InjectionUnits.
// A method's arguments are rows of their own, with the method as parent.
const NodeDef kNodes[] = {
    // Machine interface object and production dataset management.
    OBJ(5002, D, 5001, 35, X, "IMM_MES_Interface", I, 1007),
    OBJ(5017, X, 5002, 47, I, "ProductionDatasetManagement", G, 1008),
    MET(7024, 5017, G, "SendProductionDatasetInformation"),
    ARGS(6094, 7024, "InputArguments", 2),
    MET(7019, 5017, G, "GetProductionDatasetInformation"),
    ARGS(6085, 7019, "OutputArguments", 1),
    ARGS(6084, 7019, "InputArguments", 1),
    OBJN(5022, 5017, G, "ProductionDatasetLists", G, 1003),
    MET(7023, 5022, G, "SendProductionDatasetList"),
    ARGS(6093, 7023, "InputArguments", 1),
    MET(7022, 5022, G, "GetProductionDatasetList"),
    ARGS(6092, 7022, "OutputArguments", 1),
    ARGS(6091, 7022, "InputArguments", 2),
    OBJ(5021, X, 5017, 47, G, "ProductionDatasetInPreparationStatus", G, 1039),
    MET(7021, 5021, G, "Save"),
    ARGS(6090, 7021, "InputArguments", 1),
    MET(7020, 5021, G, "Load"),
    ARGS(6088, 7020, "InputArguments", 2),
    PROP(6089, 5021, G, "Modified", B, 1, -2, -1, R, BoolF, nullptr),
    PROP(6087, 5021, G, "Information", G, 3006, -2, -1, R, DefaultInfo, nullptr),
    PROP(6086, 5021, G, "Frozen", B, 1, -2, -1, R, BoolF, nullptr),
    OBJN(5019, 5017, G, "ProductionDatasetTransfer", B, 15744),
    MET(7014, 5019, B, "GenerateFileForWrite"),
    ARGS(6057, 7014, "OutputArguments", 2),
    ARGS(6056, 7014, "InputArguments", 1),
    MET(7013, 5019, B, "GenerateFileForRead"),
    ARGS(6055, 7013, "OutputArguments", 3),
    ARGS(6054, 7013, "InputArguments", 1),
    MET(7012, 5019, B, "CloseAndCommit"),
    ARGS(6053, 7012, "OutputArguments", 1),
    ARGS(6052, 7012, "InputArguments", 1),
    PROP(6051, 5019, B, "ClientProcessingTimeout", B, 290, -2, -1, R, None, nullptr),
    OBJ(5018, X, 5017, 47, G, "ActiveProductionDatasetStatus", G, 1039),
    MET(7029, 5018, G, "Save"),
    ARGS(6112, 7029, "InputArguments", 1),
    MET(7028, 5018, G, "Load"),
    ARGS(6110, 7028, "InputArguments", 2),
    PROP(6111, 5018, G, "Modified", B, 1, -2, -1, R, BoolF, nullptr),
    PROP(6109, 5018, G, "Frozen", B, 1, -2, -1, R, BoolF, nullptr),
    PROP(6050, 5018, G, "Information", G, 3006, -2, -1, R, DefaultInfo, nullptr),

    // Jobs and the job in preparation.
    OBJN(5014, 5002, I, "Jobs", G, 1032),
    MET(7016, 5014, G, "SendCyclicJobList"),
    ARGS(6073, 7016, "InputArguments", 1),
    OBJ(5020, X, 5014, 47, G, "JobInPreparation", G, 1024),
    MET(7015, 5020, G, "SetCyclicJobData"),
    ARGS(6072, 7015, "InputArguments", 14),
    PROP(6071, 5020, G, "ProductName", B, 12, 1, 0, R, StrArr1Empty, nullptr),
    PROP(6070, 5020, G, "ProductionDatasetName", B, 12, -2, -1, R, EmptyStr, nullptr),
    PROP(6069, 5020, G, "ProductionDatasetDescription", B, 12, -2, -1, R, EmptyStr, nullptr),
    PROP(6068, 5020, G, "ProductDescription", B, 12, 1, 0, R, StrArr1Empty, nullptr),
    PROP(6067, 5020, G, "NumCavities", B, 7, -2, -1, R, U32Zero, nullptr),
    PROP(6066, 5020, G, "NominalParts", B, 9, -2, -1, R, U64Zero, nullptr),
    PROP(6065, 5020, G, "NominalBoxParts", B, 9, -2, -1, R, U64Zero, nullptr),
    PROP(6064, 5020, G, "MouldId", B, 12, -2, -1, R, EmptyStr, nullptr),
    PROP(6063, 5020, G, "Material", B, 12, 1, 1, R, StrArr1Empty, nullptr),
    PROP(6062, 5020, G, "JobName", B, 12, -2, -1, R, EmptyStr, nullptr),
    PROP(6061, 5020, G, "JobDescription", B, 12, -2, -1, R, EmptyStr, nullptr),
    PROP(6060, 5020, G, "ExpectedCycleTime", B, 290, -2, -1, R, DblZero, nullptr),
    PROP(6059, 5020, G, "CustomerName", B, 12, -2, -1, R, EmptyStr, nullptr),
    PROP(6058, 5020, G, "ContinueAtJobEnd", B, 1, -2, -1, R, BoolF, nullptr),

    // Active job values.
    OBJ(5016, X, 5014, 47, G, "ActiveJobValues", G, 1031),
    MET(7026, 5016, G, "ResetBoxCounters"),
    MET(7025, 5016, G, "ResetAverageCycleTime"),
    MET(7011, 5016, G, "StopAtCycleEnd"),
    MET(7010, 5016, G, "StartJob"),
    MET(7009, 5016, G, "ResetJobCounters"),
    MET(7008, 5016, G, "InterruptJob"),
    MET(7007, 5016, G, "FinishJob"),
    COMP(6107, 5016, G, "MachineCycleCounter", B, 9, -2, -1, R, U64Zero),
    COMP(6106, 5016, G, "LastPartId", B, 12, 1, 1, R, StrArr1Empty),
    COMP(6105, 5016, G, "BoxTestSamplesCounter", B, 9, -2, -1, R, U64Zero),
    COMP(6104, 5016, G, "BoxPartsCounter", B, 9, -2, -1, R, U64Zero),
    PROP(6103, 5016, G, "BoxId", B, 12, -2, -1, R, EmptyStr, nullptr),
    COMP(6102, 5016, G, "BoxGoodPartsCounter", B, 9, -2, -1, R, U64Zero),
    COMP(6101, 5016, G, "BoxCycleCounter", B, 9, -2, -1, R, U64Zero),
    COMP(6100, 5016, G, "BoxBadPartsCounter", B, 9, -2, -1, R, U64Zero),
    COMP(6099, 5016, G, "AverageCycleTime", B, 290, -2, -1, R, DblZero),
    COMP(6049, 5016, G, "LastCycleTime", B, 290, -2, -1, R, DblZero),
    COMP(6048, 5016, G, "JobTestSamplesCounter", B, 9, -2, -1, R, U64Zero),
    PROP(6047, 5016, G, "JobStatus", G, 3017, -2, -1, R, I32Zero, nullptr),
    COMP(6046, 5016, G, "JobPartsCounter", B, 9, -2, -1, R, U64Zero),
    COMP(6045, 5016, G, "JobGoodPartsCounter", B, 9, -2, -1, R, U64Zero),
    COMP(6044, 5016, G, "JobCycleCounter", B, 9, -2, -1, R, U64Zero),
    COMP(6043, 5016, G, "JobBadPartsCounter", B, 9, -2, -1, R, U64Zero),
    PROP(6042, 5016, G, "CurrentLotName", B, 12, -2, -1, R, EmptyStr, nullptr),

    // Active job.
    OBJ(5015, X, 5014, 47, G, "ActiveJob", G, 1024),
    MET(7006, 5015, G, "SetCyclicJobData"),
    ARGS(6041, 7006, "InputArguments", 14),
    PROP(6098, 5015, G, "NumCavities", B, 7, -2, -1, RW, U32Zero, nullptr),
    PROP(6097, 5015, G, "NominalBoxParts", B, 9, -2, -1, RW, U64Zero, nullptr),
    PROP(6096, 5015, G, "MouldId", B, 12, -2, -1, RW, EmptyStr, nullptr),
    PROP(6095, 5015, G, "ExpectedCycleTime", B, 290, -2, -1, RW, DblZero, nullptr),
    PROP(6040, 5015, G, "ProductName", B, 12, 1, 0, RW, StrArr1Empty, nullptr),
    PROP(6039, 5015, G, "ProductionDatasetName", B, 12, -2, -1, RW, EmptyStr, nullptr),
    PROP(6038, 5015, G, "ProductionDatasetDescription", B, 12, -2, -1, RW, EmptyStr, nullptr),
    PROP(6037, 5015, G, "ProductDescription", B, 12, 1, 0, RW, StrArr1Empty, nullptr),
    PROP(6036, 5015, G, "NominalParts", B, 9, -2, -1, RW, U64Zero, nullptr),
    PROP(6035, 5015, G, "Material", B, 12, 1, 1, RW, StrArr1Empty, nullptr),
    PROP(6034, 5015, G, "JobName", B, 12, -2, -1, RW, EmptyStr, nullptr),
    PROP(6033, 5015, G, "JobDescription", B, 12, -2, -1, RW, EmptyStr, nullptr),
    PROP(6032, 5015, G, "CustomerName", B, 12, -2, -1, RW, EmptyStr, nullptr),
    PROP(6031, 5015, G, "ContinueAtJobEnd", B, 1, -2, -1, RW, BoolF, nullptr),

    // Machine status and MES.
    OBJ(5013, X, 5002, 47, I, "PowerUnits", G, 1049),
    PROP(6030, 5013, B, "NodeVersion", B, 12, -2, -1, R, EmptyStr, nullptr),
    OBJ(5012, X, 5002, 47, I, "Moulds", G, 1050),
    PROP(6029, 5012, B, "NodeVersion", B, 12, -2, -1, R, Str, "67"),
    OBJ(5010, X, 5002, 47, I, "MachineStatus", G, 1019),
    MET(7018, 5010, G, "DeactivateSleepMode"),
    MET(7017, 5010, G, "ActivateSleepMode"),
    PROP(6027, 5010, G, "MachineMode", G, 3011, -2, -1, R, I32Zero, nullptr),
    PROP(6026, 5010, G, "IsPresent", B, 1, -2, -1, R, BoolF, nullptr),
    OBJ(5011, X, 5010, 47, G, "Users", G, 1048),
    PROP(6028, 5011, B, "NodeVersion", B, 12, -2, -1, R, EmptyStr, nullptr),
    OBJN(5006, 5002, I, "MachineMESStatus", G, 1020),
    MET(7005, 5006, G, "SetMESMessage"),
    ARGS(6020, 7005, "InputArguments", 3),
    MET(7002, 5006, G, "ClearMESMessage"),
    PROP(6025, 5006, G, "StandstillReasonId", B, 12, -2, -1, R, EmptyStr, nullptr),
    OBJ(5009, X, 5006, 47, G, "StandstillMessage", G, 1026),
    PROP(6024, 5009, B, "Severity", B, 5, -2, -1, R, U16Zero, nullptr),
    PROP(6023, 5009, B, "Message", B, 21, -2, -1, R, None, nullptr),
    PROP(6022, 5009, G, "Id", B, 12, -2, -1, R, EmptyStr, nullptr),
    PROP(6021, 5009, G, "Classification", B, 29, -2, -1, R, None, nullptr),
    OBJ(5008, X, 5006, 47, G, "ProductionControl", G, 1017),
    MET(7027, 5008, G, "RequestTestSample"),
    MET(7004, 5008, G, "EnableAutomaticRun"),
    MET(7003, 5008, G, "DisableAutomaticRun"),
    PROP(6108, 5008, G, "ProductionOnlyWithMES", B, 1, -2, -1, R, BoolF, nullptr),
    PROP(6019, 5008, G, "ProductionStatus", G, 3016, -2, -1, R, I32Zero, nullptr),
    PROP(6018, 5008, G, "ProductionReleasedByMES", B, 1, -2, -1, R, BoolF, nullptr),
    PROP(6017, 5008, G, "AutomaticRunEnabled", B, 1, -2, -1, R, BoolF, nullptr),
    OBJ(5007, X, 5006, 47, G, "MESMessage", G, 1051),
    PROP(6016, 5007, B, "Severity", B, 5, -2, -1, R, U16Zero, nullptr),
    PROP(6015, 5007, G, "Message", B, 12, -2, -1, R, EmptyStr, nullptr),
    PROP(6014, 5007, G, "Id", B, 12, -2, -1, R, EmptyStr, nullptr),
    OBJ(5005, X, 5002, 47, I, "MachineMESConfiguration", G, 1018),
    PROP(6013, 5005, G, "StandstillReasonsLockedByMES", B, 1, -2, -1, R, BoolF, nullptr),
    PROP(6012, 5005, G, "StandstillReasons", G, 3015, 1, 0, R, None, nullptr),

    // Machine information, machine configuration, injection units.
    OBJ(5004, X, 5002, 47, I, "MachineInformation", G, 1009),
    PROP(6083, 5004, D, "SoftwareRevision", B, 12, -2, -1, R, None, nullptr),
    PROP(6082, 5004, D, "RevisionCounter", B, 6, -2, -1, R, None, nullptr),
    PROP(6081, 5004, D, "ProductInstanceUri", B, 12, -2, -1, R, None, nullptr),
    PROP(6080, 5004, D, "ProductCode", B, 12, -2, -1, R, None, nullptr),
    PROP(6079, 5004, D, "ManufacturerUri", B, 12, -2, -1, R, None, nullptr),
    PROP(6078, 5004, D, "HardwareRevision", B, 12, -2, -1, R, None, nullptr),
    PROP(6077, 5004, D, "DeviceRevision", B, 12, -2, -1, R, None, nullptr),
    PROP(6076, 5004, D, "DeviceManual", B, 12, -2, -1, R, None, nullptr),
    PROP(6075, 5004, D, "ComponentName", B, 21, -2, -1, R, None, nullptr),
    PROP(6074, 5004, D, "AssetId", B, 12, -2, -1, R, None, nullptr),
    PROP(6011, 5004, G, "SupportedLogbookEvents", G, 3009, 1, 0, R, None, nullptr),
    PROP(6010, 5004, D, "SerialNumber", B, 12, -2, -1, R, None, nullptr),
    PROP(6009, 5004, D, "Model", B, 21, -2, -1, R, None, nullptr),
    PROP(6008, 5004, D, "Manufacturer", B, 21, -2, -1, R, None, nullptr),
    PROP(6007, 5004, D, "DeviceClass", B, 12, -2, -1, R, None, nullptr),
    PROP(6006, 5004, G, "ControllerName", B, 12, -2, -1, R, EmptyStr, nullptr),
    OBJ(5003, X, 5002, 47, I, "MachineConfiguration", G, 1016),
    MET(7001, 5003, G, "SetMachineTime"),
    ARGS(6003, 7001, "InputArguments", 2),
    PROP(6005, 5003, G, "UserMachineName", B, 12, -2, -1, R, EmptyStr, nullptr),
    PROP(6004, 5003, G, "TimeZoneOffset", B, 8912, -2, -1, R, TzZero, nullptr),
    PROP(6002, 5003, G, "LocationName", B, 12, -2, -1, R, EmptyStr, nullptr),
    OBJ(5001, X, 5002, 47, I, "InjectionUnits", I, 1016),
    PROP(6001, 5001, B, "NodeVersion", B, 12, -2, -1, R, Str, "3"),

    // Namespace metadata (browse and display name: the namespace URI).
    OBJ(5023, B, 11715, 47, X, nullptr, B, 11616),
    PROP(6119, 5023, B, "StaticStringNodeIdPattern", B, 12, -2, -1, R, None, nullptr),
    PROP(6118, 5023, B, "StaticNumericNodeIdRange", B, 291, 1, 0, R, None, nullptr),
    PROP(6117, 5023, B, "StaticNodeIdTypes", B, 256, 1, 0, R, IdTypeNumeric, nullptr),
    PROP(6116, 5023, B, "NamespaceVersion", B, 12, -2, -1, R, Str, "1.0.0"),
    PROP(6115, 5023, B, "NamespaceUri", B, 12, -2, -1, R, NsUri, nullptr),
    PROP(6114, 5023, B, "NamespacePublicationDate", B, 13, -2, -1, R, PublicationDate, nullptr),
    PROP(6113, 5023, B, "IsNamespaceSubset", B, 1, -2, -1, R, BoolF, nullptr),
};

#undef OBJ
#undef OBJN
#undef MET
#undef PROP
#undef COMP
#undef ARGS

// One argument of a method. Its data type is looked up in ns; valueRank is -1 for a single value
// and 1 for a list.
struct ArgDef {
    const char* name;
    Ns ns;
    UA_UInt32 type;
    int valueRank;
};
// The key is the id of the InputArguments or OutputArguments property, not that of the method:
// 6094 and not 7024.
struct ArgList {
    UA_UInt32 node;
    std::vector<ArgDef> args;
};

// Shared by the two SetCyclicJobData methods (argument nodes 6072 and 6041). The order is the
// order in which a client passes the values, and the 14 entries match the count in both ARGS rows.
const std::vector<ArgDef> kJobArgs = {
    {"JobName", B, 12, -1}, {"JobDescription", B, 12, -1}, {"CustomerName", B, 12, -1},
    {"ProductionDatasetName", B, 12, -1}, {"ProductionDatasetDescription", B, 12, -1},
    {"Material", B, 12, 1}, {"ProductName", B, 12, 1}, {"ProductDescription", B, 12, 1},
    {"ContinueAtJobEnd", B, 1, -1}, {"NominalParts", B, 9, -1}, {"NominalBoxParts", B, 9, -1},
    {"ExpectedCycleTime", B, 290, -1}, {"MouldId", B, 12, -1}, {"NumCavities", B, 7, -1},
};

// Each ARGS row of kNodes needs an entry here, or run() ends with BadInternalError. The order of
// the entries is free, as findArgs() searches by id.
const ArgList kArgLists[] = {
    {6094, {{"fileHandle", B, 7, -1}, {"Information", G, 3006, -1}}},
    {6085, {{"Information", G, 3006, -1}}},
    {6084, {{"fileHandle", B, 7, -1}}},
    {6093, {{"ProductionDatasetList", G, 3006, 1}}},
    {6092, {{"ProductionDatasetList", G, 3006, 1}}},
    {6091, {{"NameFilter", B, 12, -1}, {"MouldId", B, 12, -1}}},
    {6090, {{"Name", B, 12, -1}}},
    {6088, {{"Name", B, 12, -1}, {"Components", B, 5, 1}}},
    {6057, {{"FileNodeId", B, 17, -1}, {"FileHandle", B, 7, -1}}},
    {6056, {{"GenerateOptions", G, 3004, -1}}},
    {6055, {{"FileNodeId", B, 17, -1}, {"FileHandle", B, 7, -1}, {"CompletionStateMachine", B, 17, -1}}},
    {6054, {{"GenerateOptions", G, 3007, -1}}},
    {6053, {{"CompletionStateMachine", B, 17, -1}}},
    {6052, {{"FileHandle", B, 7, -1}}},
    {6112, {{"Name", B, 12, -1}}},
    {6110, {{"Name", B, 12, -1}, {"Components", B, 5, 1}}},
    {6073, {{"JobList", G, 3022, 1}}},
    {6072, kJobArgs},
    {6041, kJobArgs},
    {6020, {{"Id", B, 12, -1}, {"Message", B, 12, -1}, {"Severity", B, 5, -1}}},
    {6003, {{"DateTime", B, 13, -1}, {"TimeZoneOffset", B, 8912, -1}}},
};

// Forward GeneratesEvent references (targets in GeneralTypes), in the order added.
const struct {
    // An id of this namespace, which may recur: 5019 appears three times and so gets three
    // references.
    UA_UInt32 source;
    UA_UInt32 target;
} kGeneratesEvent[] = {
    {5022, 1040}, {5019, 1007}, {5019, 1006}, {5019, 1040}, {5014, 1028}, {5020, 1025},
    {6066, 1025}, {5015, 1025}, {6036, 1025}, {5006, 1004}, {6025, 1004}, {5009, 1004},
    {5008, 1004}, {5007, 1004},
};

// Custom data type records of this namespace, prepended to the server configuration's list.
UA_DataTypeArray customDi = {nullptr, UA_TYPES_DI_COUNT, UA_TYPES_DI, false};
// The server configuration links these records by pointer, so they need static storage; their next
// member gets its value in run().
UA_DataTypeArray customPlastics = {nullptr, UA_TYPES_PLASTICS_COUNT, UA_TYPES_PLASTICS, false};
UA_DataTypeArray customImm2mes = {nullptr, UA_TYPES_IMM2MES_COUNT, UA_TYPES_IMM2MES, false};

// Asked twice per method: begin() derives the executable flag from it and finish() the callback.
// Both must get the same answer, or a method could be shown as executable and still be refused.
bool hasBehaviour(UA_UInt32 method)
{
    for (UA_UInt32 id : EuromapIds::MethodsWithBehaviour)
        if (id == method)
            return true;
    return false;
}

// The answer of a method without behaviour (published not executable); without a callback
// the server would answer BadInternalError.
UA_StatusCode notExecutable(UA_Server*, const UA_NodeId*, void*, const UA_NodeId*, void*, const UA_NodeId*, void*,
                            size_t, const UA_Variant*, size_t, UA_Variant*)
{
    return UA_STATUSCODE_BADNOTEXECUTABLE;
}

// Linear search, used to climb from a row to its parent row. The pointer refers to the static
// table and needs no release; an id outside the table gives null.
const NodeDef* findNode(UA_UInt32 id)
{
    for (const NodeDef& n : kNodes)
        if (n.id == id)
            return &n;
    return nullptr;
}

// Returns null when no list is stored for the id, which setArguments() turns into an error.
const ArgList* findArgs(UA_UInt32 id)
{
    for (const ArgList& a : kArgLists)
        if (a.node == id)
            return &a;
    return nullptr;
}

// Made for a single call of run(). It keeps a reference to the options, so these must outlive it.
class Loader {
public:
    Loader(UA_Server* server, const EuromapInstanceOptions& options)
        : m_server(server), m_options(options) {}

    // Namespaces come first because id() depends on their indices, data types next because some
    // initial values use them, and nodes last. Nodes added before a failure are not taken back
    // here.
    UA_StatusCode run()
    {
        // The order must follow the enumerators B, D, G and I (0 to 3), as the position in this
        // array is the index into m_ns.
        const char* uris[4] = {"http://opcfoundation.org/UA/", "http://opcfoundation.org/UA/DI/",
                               "http://opcfoundation.org/UA/PlasticsRubber/GeneralTypes/",
                               "http://opcfoundation.org/UA/PlasticsRubber/IMM2MES/"};
        // For a URI the server already knows, UA_Server_addNamespace returns the existing index,
        // so the rows refer to the companion types loaded earlier whatever number their namespace
        // was given.
        for (int i = 0; i < 4; ++i)
            m_ns[i] = UA_Server_addNamespace(m_server, uris[i]);
        m_ns[X] = UA_Server_addNamespace(m_server, m_options.namespaceUri.c_str());

        UA_ServerConfig* config = UA_Server_getConfig(m_server);
        UA_DataTypeArray* records[3] = {&customDi, &customPlastics, &customImm2mes};
        for (UA_DataTypeArray* r : records) {
            if (config->customDataTypes == r)
                continue;
            // The record becomes the new head and points to the previous one, so types already
            // configured by others stay reachable.
            r->next = config->customDataTypes;
            config->customDataTypes = r;
        }

        // First pass: creates all nodes with their parent references while none is finished yet.
        for (const NodeDef& n : kNodes) {
            const UA_StatusCode rc = begin(n);
            if (rc != UA_STATUSCODE_GOOD)
                return rc;
        }
        // Second pass, from the last row to the first, so children are finished before their
        // parents. Finishing an object makes the server create the mandatory children of its type
        // that it does not find by browse name. With the table's children already in place, it
        // adopts those; finished right after its own begin, an object would get generated children
        // beside the ones of the table.
        for (auto it = std::rbegin(kNodes); it != std::rend(kNodes); ++it) {
            const UA_StatusCode rc = finish(*it);
            if (rc != UA_STATUSCODE_GOOD)
                return rc;
        }
        return UA_STATUSCODE_GOOD;
    }

private:
    // Turns a table namespace and number into a server node id. Valid only once run() has filled
    // m_ns: until then each entry is 0, which is the base namespace.
    UA_NodeId id(Ns ns, UA_UInt32 n) const { return UA_NODEID_NUMERIC(m_ns[ns], n); }

    // Description of the same instance declaration under IMM_MES_InterfaceType.
    UA_LocalizedText declarationDescription(const NodeDef& n)
    {
        // Rows from the one just below the interface object down to n, topmost first.
        std::vector<const NodeDef*> chain;
        // Climbs from n to the interface object 5002, which is left out because the search starts
        // at its type. For 6089 the steps are 6089, 5021, 5017, giving the path
        // ProductionDatasetManagement, ProductionDatasetInPreparationStatus, Modified.
        for (const NodeDef* p = &n; p && p->id != 5002; p = findNode(p->parent)) {
            // The branch hangs outside the interface object, as the namespace metadata 5023 and
            // its properties do, so the interface type has no declaration for it.
            if (p->parentNs != X)
                return UA_LOCALIZEDTEXT_ALLOC("", "");
            chain.insert(chain.begin(), p);
        }
        // True for 5002 itself, where the loop above does not run at all.
        if (chain.empty())
            return UA_LOCALIZEDTEXT_ALLOC("", "");
        // The names point into the static table, so the path owns nothing and needs no clearing.
        // The one row with a null name, 5023, has been turned away above.
        std::vector<UA_QualifiedName> path;
        for (const NodeDef* p : chain)
            path.push_back(UA_QUALIFIEDNAME(m_ns[p->nameNs], const_cast<char*>(p->name)));
        UA_LocalizedText result = UA_LOCALIZEDTEXT_ALLOC("", "");
        // Starts at the type given for 5002 in the first table row. A path that is not found is no
        // error: the node then gets an empty description.
        UA_BrowsePathResult bpr = UA_Server_browseSimplifiedBrowsePath(
            m_server, id(I, 1007), path.size(), path.data());
        if (bpr.statusCode == UA_STATUSCODE_GOOD && bpr.targetsSize > 0) {
            UA_LocalizedText text;
            // text is filled only when the read succeeds, so it is cleared inside this branch and
            // nowhere else.
            if (UA_Server_readDescription(m_server, bpr.targets[0].targetId.nodeId, &text) == UA_STATUSCODE_GOOD) {
                if (text.text.length > 0) {
                    // The empty texts allocated above are released before both members are
                    // replaced. Only the text is copied; the locale of the declaration is dropped.
                    UA_LocalizedText_clear(&result);
                    result.locale = UA_STRING_ALLOC("");
                    UA_String_copy(&text.text, &result.text);
                }
                UA_LocalizedText_clear(&text);
            }
        }
        UA_BrowsePathResult_clear(&bpr);
        // The caller owns the result; begin() clears it after the node has been added.
        return result;
    }

    // Builds the argument array for a property made by an ARGS row. On success the variant owns
    // the array and all it contains.
    UA_StatusCode setArguments(UA_Variant* value, const NodeDef& n)
    {
        const ArgList* list = findArgs(n.id);
        if (!list)
            return UA_STATUSCODE_BADINTERNALERROR;
        const size_t count = list->args.size();
        // UA_Array_new returns zeroed elements, so members not set below, such as the array
        // dimensions, are validly empty.
        auto* args = static_cast<UA_Argument*>(UA_Array_new(count, &UA_TYPES[UA_TYPES_ARGUMENT]));
        if (!args)
            return UA_STATUSCODE_BADOUTOFMEMORY;
        for (size_t i = 0; i < count; ++i) {
            const ArgDef& a = list->args[i];
            // Allocated copies are needed because clearing the variant frees these strings; a
            // pointer to a literal must not get there.
            args[i].name = UA_STRING_ALLOC(a.name);
            args[i].dataType = id(a.ns, a.type);
            args[i].valueRank = a.valueRank;
            args[i].description = UA_LOCALIZEDTEXT_ALLOC("", "");
        }
        // Hands the array over without copying, so it must not be freed here.
        UA_Variant_setArray(value, args, count, &UA_TYPES[UA_TYPES_ARGUMENT]);
        return UA_STATUSCODE_GOOD;
    }

    // Puts a value that owns its memory into the variant, by copying from locals or, for Args, by
    // handing over a new array. The caller clears the variant whatever the outcome.
    UA_StatusCode setValue(UA_Variant* value, const NodeDef& n)
    {
        switch (n.init) {
        // The variant stays empty: the node is created without a value.
        case None:
            return UA_STATUSCODE_GOOD;
        case EmptyStr:
        case Str:
        case NsUri: {
            // One case serves three kinds of string: the configured namespace URI, the row's own
            // text, or empty text.
            const char* text = n.init == NsUri ? m_options.namespaceUri.c_str() : (n.init == Str ? n.text : "");
            UA_String s = UA_STRING(const_cast<char*>(text));
            return UA_Variant_setScalarCopy(value, &s, &UA_TYPES[UA_TYPES_STRING]);
        }
        case StrArr1Empty: {
            // Gives an array with one string of length 0. The sentinel marks that string as empty;
            // a null data pointer would make it a null string, which OPC UA keeps distinct.
            UA_String s = UA_STRING_NULL;
            s.data = static_cast<UA_Byte*>(UA_EMPTY_ARRAY_SENTINEL);
            return UA_Variant_setArrayCopy(value, &s, 1, &UA_TYPES[UA_TYPES_STRING]);
        }
        case BoolF: {
            UA_Boolean b = false;
            return UA_Variant_setScalarCopy(value, &b, &UA_TYPES[UA_TYPES_BOOLEAN]);
        }
        case U64Zero: {
            UA_UInt64 v = 0;
            return UA_Variant_setScalarCopy(value, &v, &UA_TYPES[UA_TYPES_UINT64]);
        }
        case U32Zero: {
            UA_UInt32 v = 0;
            return UA_Variant_setScalarCopy(value, &v, &UA_TYPES[UA_TYPES_UINT32]);
        }
        case DblZero: {
            UA_Double v = 0.0;
            return UA_Variant_setScalarCopy(value, &v, &UA_TYPES[UA_TYPES_DOUBLE]);
        }
        case I32Zero: {
            UA_Int32 v = 0;
            return UA_Variant_setScalarCopy(value, &v, &UA_TYPES[UA_TYPES_INT32]);
        }
        case U16Zero: {
            UA_UInt16 v = 0;
            return UA_Variant_setScalarCopy(value, &v, &UA_TYPES[UA_TYPES_UINT16]);
        }
        case Args:
            return setArguments(value, n);
        case DefaultInfo: {
            UA_ProductionDatasetInformationType info;
            // Zero bytes are the valid empty state of open62541 structures, so the members not set
            // below are copied as empty.
            memset(&info, 0, sizeof(info));
            // UA_DateTime counts steps of 100 ns from the start of 1601. The number is 9435484800
            // seconds, or 109207 days: 299 years of 365 days plus 72 leap days, which is the start
            // of 1900.
            const UA_DateTime year1900 = 94354848000000000LL;
            info.creationTimestamp = year1900;
            info.lastModificationTimestamp = year1900;
            info.lastSaveTimestamp = year1900;
            return UA_Variant_setScalarCopy(
                value, &info, &UA_TYPES_PLASTICS[UA_TYPES_PLASTICS_PRODUCTIONDATASETINFORMATIONTYPE]);
        }
        case TzZero: {
            UA_TimeZoneDataType tz;
            tz.offset = 0;
            tz.daylightSavingInOffset = false;
            return UA_Variant_setScalarCopy(value, &tz, &UA_TYPES[UA_TYPES_TIMEZONEDATATYPE]);
        }
        case PublicationDate: {
            UA_DateTime t = 132336917230000000LL;
            return UA_Variant_setScalarCopy(value, &t, &UA_TYPES[UA_TYPES_DATETIME]);
        }
        case IdTypeNumeric: {
            // The property is an array (rank 1 in its row), so even a single entry is stored as an
            // array of length 1.
            UA_IdType t = UA_IDTYPE_NUMERIC;
            return UA_Variant_setArrayCopy(value, &t, 1, &UA_TYPES[UA_TYPES_IDTYPE]);
        }
        }
        // The switch has no default, so a compiler can report an Init value that was added without
        // a case.
        return UA_STATUSCODE_GOOD;
    }

    // Creates the node with its attributes, parent and event references but leaves it unfinished;
    // finish() completes it after all rows have been begun.
    UA_StatusCode begin(const NodeDef& n)
    {
        // A local string keeps the characters alive, as the qualified name and the display name
        // below only point to them. Row 5023 has no name and takes the namespace URI.
        const std::string ownName = n.name ? std::string(n.name) : m_options.namespaceUri;
        UA_QualifiedName browseName = UA_QUALIFIEDNAME(m_ns[n.nameNs], const_cast<char*>(ownName.c_str()));
        // The interface object is displayed under the machine's id, while its browse name stays
        // IMM_MES_Interface, so clients can still find it by a fixed path.
        const std::string display = n.id == 5002 ? m_options.machineId : ownName;
        UA_LocalizedText displayName = UA_LOCALIZEDTEXT(const_cast<char*>(""), const_cast<char*>(display.c_str()));
        UA_LocalizedText description = declarationDescription(n);
        const UA_NodeId nodeId = id(X, n.id);
        const UA_NodeId parentId = id(n.parentNs, n.parent);
        const UA_NodeId refId = UA_NODEID_NUMERIC(0, n.ref);
        UA_StatusCode rc = UA_STATUSCODE_GOOD;
        UA_NodeId out = UA_NODEID_NULL;

        if (n.cls == Obj) {
            UA_ObjectAttributes attr = UA_ObjectAttributes_default;
            attr.displayName = displayName;
            attr.description = description;
            attr.eventNotifier = n.notifier;
            rc = UA_Server_addNode_begin(m_server, UA_NODECLASS_OBJECT, nodeId, parentId, refId, browseName,
                                         id(n.typeNs, n.type), &attr, &UA_TYPES[UA_TYPES_OBJECTATTRIBUTES],
                                         nullptr, &out);
        } else if (n.cls == Met) {
            UA_MethodAttributes attr = UA_MethodAttributes_default;
            attr.displayName = displayName;
            attr.description = description;
            // Only the methods with behaviour can be executed.
            attr.executable = hasBehaviour(n.id);
            attr.userExecutable = attr.executable;
            rc = UA_Server_addNode_begin(m_server, UA_NODECLASS_METHOD, nodeId, parentId, refId, browseName,
                                         UA_NODEID_NULL, &attr, &UA_TYPES[UA_TYPES_METHODATTRIBUTES],
                                         nullptr, &out);
        } else {
            UA_VariableAttributes attr = UA_VariableAttributes_default;
            attr.displayName = displayName;
            attr.description = description;
            attr.dataType = id(n.dataNs, n.dataType);
            attr.valueRank = n.valueRank;
            // Declared outside the if because attr keeps its address until the node is added. A
            // dim of -1 sets no dimensions, 0 means one dimension of unspecified length
            // (ProductName), and a positive number states the length, such as 14 for the job
            // arguments.
            UA_UInt32 dim = n.dim < 0 ? 0 : UA_UInt32(n.dim);
            if (n.dim >= 0) {
                attr.arrayDimensions = &dim;
                attr.arrayDimensionsSize = 1;
            }
            // The Access values are the OPC UA bits themselves: 1 is read, 2 is write, so RW is 3.
            attr.accessLevel = n.access;
            attr.userAccessLevel = n.access;
            attr.minimumSamplingInterval = 100.0;
            attr.historizing = false;
            rc = setValue(&attr.value, n);
            // A value that could not be created skips the node; rc then carries the error past the
            // clean-up below.
            if (rc == UA_STATUSCODE_GOOD)
                rc = UA_Server_addNode_begin(m_server, UA_NODECLASS_VARIABLE, nodeId, parentId, refId,
                                             browseName, id(n.typeNs, n.type), &attr,
                                             &UA_TYPES[UA_TYPES_VARIABLEATTRIBUTES], nullptr, &out);
            // The server has made its own copy of the attributes, so this one is released on
            // success and on failure alike.
            UA_Variant_clear(&attr.value);
        }
        // Stands before the check of rc so that a failure does not leak the description.
        // displayName is not cleared, since it only points into a local string.
        UA_LocalizedText_clear(&description);
        UA_NodeId_clear(&out);
        if (rc != UA_STATUSCODE_GOOD)
            return rc;
        // Runs after the node has been added, because a reference needs an existing source. A row
        // without an entry in the table passes through unchanged.
        for (const auto& ge : kGeneratesEvent) {
            if (ge.source != n.id)
                continue;
            rc = UA_Server_addReference(m_server, nodeId, UA_NODEID_NUMERIC(0, UA_NS0ID_GENERATESEVENT),
                                        UA_EXPANDEDNODEID_NUMERIC(m_ns[G], ge.target), true);
            if (rc != UA_STATUSCODE_GOOD)
                return rc;
        }
        return UA_STATUSCODE_GOOD;
    }

    // Completes a node begun earlier; its children must have been finished before.
    UA_StatusCode finish(const NodeDef& n)
    {
        // A method with behaviour gets no callback here, so its handler has to be attached
        // separately. The zero argument counts keep the server from creating argument properties,
        // which the table already supplies as rows.
        if (n.cls == Met)
            return UA_Server_addMethodNode_finish(m_server, id(X, n.id), hasBehaviour(n.id) ? nullptr : notExecutable,
                                                  0, nullptr, 0, nullptr);
        return UA_Server_addNode_finish(m_server, id(X, n.id));
    }

    UA_Server* m_server;
    const EuromapInstanceOptions& m_options;
    // Server index of each namespace, with the Ns enumerator as subscript.
    UA_UInt16 m_ns[5] = {0, 0, 0, 0, 0};
};

} // namespace

// The temporary Loader lives until run() has returned, so holding options by reference is enough.
// A null server is refused before anything is touched; otherwise the result is the first failing
// status, or Good.
UA_StatusCode addEuromapInstancesNamespace(UA_Server* server, const EuromapInstanceOptions& options)
{
    if (!server)
        return UA_STATUSCODE_BADINVALIDARGUMENT;
    return Loader(server, options).run();
}
