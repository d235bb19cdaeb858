#pragma once
// Process-wide energy figures kept by the energy page's per-cycle computation and read by the
// production reports and the cycle-history exports (GUI thread only). All start at 0 and are
// not saved.
namespace PanelState {

extern float energyOrderTotal; // consumption of the order in progress (the value of OrderKWhCons)
extern float energyAvg5Cycles; // mean hourly total of the last five cycles
extern float energyPerGram;    // energyAvg5Cycles / throughput * 0.001

// The hourly totals of the last five cycles and the next write position.
extern float energyRing[5];
extern int energyRingPosition;

// Back to the start values (for a new test or a restart of the bookkeeping).
void resetEnergyValues();

} // namespace PanelState
