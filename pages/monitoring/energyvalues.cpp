/*
 * Defines the shared energy figures; a reset clears the ring together with its write position, so
 * averaging restarts from zeros.
 */
#include "energyvalues.h"

namespace PanelState {

float energyOrderTotal = 0;
float energyAvg5Cycles = 0;
float energyPerGram = 0;
float energyRing[5] = {0, 0, 0, 0, 0};
int energyRingPosition = 0;

void resetEnergyValues()
{
    energyOrderTotal = 0;
    energyAvg5Cycles = 0;
    energyPerGram = 0;
    for (float& e : energyRing)
        e = 0;
    energyRingPosition = 0;
}

} // namespace PanelState
