#pragma once
// The default data store of the bound widgets.
//
// LoadDefaultDataStore(path, init) loads the variable database at `path`, calls init once
// with the new store (the place to register value transforms), starts the store's
// controller link and installs it as the default store: every widget bound afterwards
// uses it, and the library keeps its own reference, so the caller may drop the result.
// A database error is logged and thrown on as Mivo::ConfigError.
#include <functional>
#include <memory>
#include <string>

namespace Mivo {
class DataStore;

namespace Widgets {

std::shared_ptr<Mivo::DataStore> LoadDefaultDataStore(const std::string& path,
                                                       std::function<void(Mivo::DataStore&)> init);

// Installs (or, with null, removes) the default store without loading a file: tests build
// a store from text with Mivo::DataStore::fromText and install it here. Widgets already
// bound keep the store they were bound to.
void setDefaultDataStore(std::shared_ptr<Mivo::DataStore> store);
std::shared_ptr<Mivo::DataStore> defaultDataStore();
void clearDefaultDataStore();

} // namespace Widgets
} // namespace Mivo
