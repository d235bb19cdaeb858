#pragma once
// The server's value and method callbacks. open62541 calls them in the server thread,
// for clients and for the panel's own node writes (handed over by the GUI thread), but for
// the methods that wait: those run in the worker of opcuaasynccalls.h, which hands their
// node writes back to the server thread. They reach the PLC variables through
// PanelState::opcUaDataStore and hand anything that belongs to the GUI (production page
// labels, the current mould name) to the GUI thread.
#include "opcuaasynccalls.h"

#include <open62541/server.h>

#include <QString>

// Before-read: writes the live value into the node before it is served.
void beforeReadTime(UA_Server* server, const UA_NodeId* sessionId, void* sessionContext,
                    const UA_NodeId* nodeId, void* nodeContext, const UA_NumericRange* range,
                    const UA_DataValue* value);

// The writable ActiveJob properties are served by the server itself (data source): a read
// gives the value held for the node; a write is checked (a client's number that the PLC
// variable cannot take answers BadOutOfRange and changes nothing), kept, and carried on by
// afterWriteTime.
UA_StatusCode readJobProperty(UA_Server* server, const UA_NodeId* sessionId, void* sessionContext,
                              const UA_NodeId* nodeId, void* nodeContext, UA_Boolean includeSourceTimeStamp,
                              const UA_NumericRange* range, UA_DataValue* value);
UA_StatusCode writeJobProperty(UA_Server* server, const UA_NodeId* sessionId, void* sessionContext,
                               const UA_NodeId* nodeId, void* nodeContext, const UA_NumericRange* range,
                               const UA_DataValue* data);

// After-write of the ActiveJob properties: carries the value on to the PLC and the panel.
void afterWriteTime(UA_Server* server, const UA_NodeId* sessionId, void* sessionContext,
                    const UA_NodeId* nodeId, void* nodeContext, const UA_NumericRange* range,
                    const UA_DataValue* data);

// ResetJobCounters (7009), StopAtCycleEnd (7011) and SetMachineTime (7001).
UA_StatusCode onResetJobCounters(UA_Server* server, const UA_NodeId* sessionId, void* sessionContext,
                                 const UA_NodeId* methodId, void* methodContext, const UA_NodeId* objectId,
                                 void* objectContext, size_t inputSize, const UA_Variant* input,
                                 size_t outputSize, UA_Variant* output);

// SetCyclicJobData (7006, 7015), SendCyclicJobList (7016), GetProductionDatasetList (7022).
UA_StatusCode onMethodCalling(UA_Server* server, const UA_NodeId* sessionId, void* sessionContext,
                              const UA_NodeId* methodId, void* methodContext, const UA_NodeId* objectId,
                              void* objectContext, size_t inputSize, const UA_Variant* input,
                              size_t outputSize, UA_Variant* output);

namespace Mivo {
class DataStore;
}

namespace OpcUa {
// The registration table (server thread, before the server serves a client): live reads,
// the ActiveJob properties whose writes reach the panel, the methods with behaviour, and
// the job-list event type. Each registration is logged with its status.
void registerCallbacks(UA_Server* server);
// Every method no client may call (all but the panel's methods with behaviour: those the
// server library publishes without behaviour, or for no client of the panel) is published
// not executable and answers BadNotExecutable. Returns how many. After registerCallbacks.
int retireUncallableMethods(UA_Server* server);
// The caller of the method call that comes in now (server thread, as the server queues an
// asynchronous call): whether its session may call, and its user. A call whose session is
// not known (none, or more than one, activated over its connection) may not.
OpcUaAsyncCalls::Caller incomingCaller(UA_Server* server);
// The job-list event type read by the last registration (null before any); the caller
// clears its copy.
void copyJobListEventType(UA_NodeId* type);
// ExpectedCycleTime is a Duration in milliseconds. The raw value of a cycle-time limit
// variable (SHLCycT, SLLCycT: seconds with the variable's decimals) for `ms`, and back.
double cycleLimitRaw(const Mivo::DataStore& store, const char* name, double ms);
double cycleLimitMs(const Mivo::DataStore& store, const char* name, double raw);
// ExpectedCycleTime of the panel's limits: their mean, in milliseconds.
double expectedCycleTimeMs();
// Serves ActiveJob property `id` (namespace 5) through the data source above, keeping its
// present value, and marks it writable for users who may change the machine.
UA_StatusCode attachJobProperty(UA_Server* server, UA_UInt32 id);
// Date argument of the date program (run with -u): MMDDhhmmYYYY.ss from the DateTime's UTC
// fields; empty when the year does not fit four digits.
QString dateArgument(UA_DateTime t);
// Rounds half to even, as a signed 32-bit integer.
int roundHalfEven(double v);
// Set in the GUI thread: a label of the production page (by object name), the current
// mould name. Only the latest texts are handed over: calls that come before the GUI has run
// the hand-over cost it nothing more, so a client's burst of calls is one run.
void setProductionLabel(const QString& objectName, const QString& text);
void setCurrentMould(const QString& name);
}
