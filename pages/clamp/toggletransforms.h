#pragma once
// Registration of the clamp's value transforms with the data store.
#include <QString>

namespace Mivo {
class DataStore;
}

// Load callback of the data store: registers "mold-cross-head" (cross-head -> mould for
// values from the controller, mould -> cross-head for values to it) and "no_conversion"
// (both directions unchanged), and the write gate's check of the mould positions it sends.
void registerToggleTransforms(Mivo::DataStore& store);

// A mould position (hundredths of a millimetre) that may be sent as a cross-head position:
// the toggle geometry was read from the controller and the position lies within the reach
// of its linkage, before it folds back. False with the reason otherwise.
bool toggleMouldPositionWritable(int mould100, QString* why = nullptr);
