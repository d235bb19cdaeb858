#pragma once
// Registration of the clamp's value transforms with the data store.
namespace Mivo {
class DataStore;
}

// Load callback of the data store: registers "mold-cross-head" (cross-head -> mould for
// values from the controller, mould -> cross-head for values to it) and "no_conversion"
// (both directions unchanged).
void registerToggleTransforms(Mivo::DataStore& store);
