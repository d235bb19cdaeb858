#pragma once
// The machine's instance namespace: the EUROMAP 77 machine interface object under the DI
// device set with its production dataset management, jobs, machine status, MES status and
// configuration, machine information and configuration, injection units, and the
// namespace's metadata object. Added after the DI, GeneralTypes and IMM2MES models.
#include <open62541/server.h>

#include <string>

// Instance namespace URI and the display name of the machine interface object, read in
// the GUI thread before the server thread starts.
struct EuromapInstanceOptions {
    std::string namespaceUri;  // ".../EuromapInstances/"
    std::string machineId;     // display name of IMM_MES_Interface (at most 99 characters)
};

// Adds the namespace: Good, or the status of the first node step that failed.
UA_StatusCode addEuromapInstancesNamespace(UA_Server* server, const EuromapInstanceOptions& options);

// Node ids of the instance namespace that the server code addresses.
namespace EuromapIds {
constexpr UA_UInt32 ActiveJobValues = 5016;
constexpr UA_UInt32 ActiveDataSet = 10000;
// ResetJobCounters, GetProductionDatasetList, SetCyclicJobData (ActiveJob, JobInPreparation),
// SendCyclicJobList, StopAtCycleEnd, SetMachineTime.
constexpr UA_UInt32 MethodsWithBehaviour[] = {7009, 7022, 7006, 7015, 7016, 7011, 7001};
}
