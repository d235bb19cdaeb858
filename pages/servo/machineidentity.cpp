/*
 * Holds the MES machine id buffer and its starting text.
 */
#include "machineidentity.h"

namespace PanelState {
char mesMachineId[kMesMachineIdSize] = "IMM_MES_Tavisk-300T";
}
