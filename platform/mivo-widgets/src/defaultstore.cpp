/*
 * Builds a variable store from a path, starts it and registers it with WidgetRegistry as the
 * default, with plain accessors to replace, fetch or clear that default.
 */
#include "mivo/widgets/defaultstore.h"

#include "widgetregistry.h"

#include "configerror.h"
#include "datastore.h"

#include <QDebug>

namespace Mivo {
namespace Widgets {

std::shared_ptr<DataStore> LoadDefaultDataStore(const std::string& path, std::function<void(DataStore&)> init)
{
    std::shared_ptr<DataStore> store;
    try {
        store = DataStore::load(path);
    } catch (const ConfigError& e) {
        qCritical().noquote() << "Mivo::Widgets: cannot load the variable database:" << e.what();
        throw;
    }
    // init runs on the loaded store before start(); if it throws, neither start nor registration
    // happens and the previous default stays.
    if (init)
        init(*store);
    store->start();
    WidgetRegistry::instance().setDefaultStore(store);
    return store;
}

void setDefaultDataStore(std::shared_ptr<DataStore> store)
{
    WidgetRegistry::instance().setDefaultStore(std::move(store));
}

std::shared_ptr<DataStore> defaultDataStore()
{
    return WidgetRegistry::instance().defaultStore();
}

void clearDefaultDataStore()
{
    WidgetRegistry::instance().setDefaultStore(nullptr);
}

} // namespace Widgets
} // namespace Mivo
