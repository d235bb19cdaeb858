/*
 * Carries changes in a data store to the widgets bound to it. The binding is kept twice, as a
 * widget list per variable in the store's hub and as store and index per widget in m_widgets, and
 * setBinding() keeps the two in step. Store signals arrive at the dispatch methods, which walk a
 * copy of the list and ask stillBound() before each call, because a refresh can rebind or delete
 * widgets. track() has to come before setBinding(), which ignores a widget it does not know. Show
 * and hide events pass through the event filter, which adjusts the watch and makes up a postponed
 * refresh.
 */
#include "widgetregistry.h"

#include "mivo/widgets/boundwidget.h"

#include "datastore.h"
#include "pollrates.h"
#include "displayunitmanager.h"
#include "displayunitnotifier.h"
#include "storenotifier.h"

#include <QEvent>
#include <QWidget>

#include <algorithm>

namespace Mivo {
namespace Widgets {

WidgetRegistry& WidgetRegistry::instance()
{
    // Never destroyed: widgets may be deleted during exit in any order.
    static WidgetRegistry* registry = new WidgetRegistry;
    return *registry;
}

WidgetRegistry::WidgetRegistry() = default;

void WidgetRegistry::setDefaultStore(std::shared_ptr<DataStore> store)
{
    m_default = std::move(store);
}

void WidgetRegistry::track(BoundWidget* w)
{
    m_widgets.emplace(w, Where());
    if (w->m_self) {
        m_byObject[w->m_self] = w;
        w->m_self->installEventFilter(this);
    }
    // Connected once, with the first tracked widget; a second connection would refresh the widgets
    // twice for one change of units.
    if (!m_unitsConnected) {
        m_unitsConnected = true;
        connect(DisplayUnitManager::Instance()->notifier(), &DisplayUnitNotifier::defaultsChanged, this,
                &WidgetRegistry::dispatchUnits);
    }
}

void WidgetRegistry::untrack(BoundWidget* w)
{
    // Must come before the erase: setBinding() finds the old store and index through the m_widgets
    // entry, and without it the pointer would stay in the hub's list.
    setBinding(w, nullptr, -1);
    m_widgets.erase(w);
    if (w->m_self) {
        auto it = m_byObject.find(w->m_self);
        // Another BoundWidget may have been tracked for the same object since; its entry stays.
        if (it != m_byObject.end() && it->second == w)
            m_byObject.erase(it);
    }
}

void WidgetRegistry::updateWatch(BoundWidget* w, Where& where)
{
    const bool want = where.store && where.index >= 0 && w->m_self && w->m_self->isVisible();
    if (want == where.watching)
        return;
    Hub* h = hub(where.store, false);
    const auto store = h ? h->store.lock() : nullptr;
    // With the store gone there is no need left to take or drop.
    if (!store) {
        where.watching = false;
        return;
    }
    where.watching = want;
    if (want)
        watchVariable(*store, where.index);
    else
        unwatchVariable(*store, where.index);
}

bool WidgetRegistry::deferWhileHidden(BoundWidget* w, bool unchanged)
{
    auto it = m_widgets.find(w);
    if (!unchanged || it == m_widgets.end() || !w->m_self || w->m_self->isVisible())
        return false;
    it->second.stale = true;
    return true;
}

bool WidgetRegistry::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (type != QEvent::Show && type != QEvent::Hide)
        return false;
    const auto o = m_byObject.find(watched);
    if (o == m_byObject.end())
        return false;
    BoundWidget* w = o->second;
    auto it = m_widgets.find(w);
    if (it == m_widgets.end())
        return false;
    updateWatch(w, it->second);
    if (it->second.stale && w->m_self->isVisible()) {
        // Cleared before the refresh, which may rebind or delete the widget and leave the iterator
        // invalid.
        it->second.stale = false;
        w->refreshFromStore(Refresh::All);
    }
    return false;
}

WidgetRegistry::Hub* WidgetRegistry::hub(DataStore* store, bool create)
{
    auto it = m_hubs.find(store);
    if (it != m_hubs.end() && !it->second.store.expired())
        return &it->second;
    if (!create)
        return nullptr;
    if (it != m_hubs.end()) {
        // A dead store's hub at a reused address.
        for (auto& c : it->second.connections)
            disconnect(c);
        m_hubs.erase(it);
    }
    Hub& h = m_hubs[store];
    // The store must already be owned by a shared_ptr for shared_from_this() to work. The hub
    // holds it weakly, so a hub does not keep its store alive.
    h.store = store->shared_from_this();
    StoreNotifier* n = store->notifier();
    // The lambdas pass the raw pointer on as a key; the dispatch methods reach the store itself
    // through the hub's weak pointer.
    h.connections.push_back(connect(n, &StoreNotifier::valueChanged, this, [this, store](int index) {
        dispatch(store, index, Refresh::Changed);
    }));
    h.connections.push_back(connect(n, &StoreNotifier::dirtied, this, [this, store](int index) {
        dispatch(store, index, Refresh::Dirty);
    }));
    h.connections.push_back(connect(n, &StoreNotifier::redisplayAll, this, [this, store] {
        dispatchAll(store, Refresh::All);
    }));
    h.connections.push_back(connect(n, &StoreNotifier::staleChanged, this, [this, store](int index, bool stale) {
        dispatchStale(store, index, stale);
    }));
    return &h;
}

void WidgetRegistry::setBinding(BoundWidget* w, DataStore* store, int index)
{
    auto wit = m_widgets.find(w);
    if (wit == m_widgets.end())
        return;
    Where& where = wit->second;
    if (where.watching) {
        // Drop the need on the old variable.
        if (Hub* h = hub(where.store, false))
            if (auto s = h->store.lock())
                unwatchVariable(*s, where.index);
        where.watching = false;
    }
    if (where.store && where.index >= 0) {
        if (Hub* h = hub(where.store, false)) {
            auto it = h->byIndex.find(where.index);
            if (it != h->byIndex.end()) {
                auto& v = it->second;
                v.erase(std::remove(v.begin(), v.end(), w), v.end());
                if (v.empty())
                    h->byIndex.erase(it);
            }
        }
    }
    where = Where();
    if (!store || index < 0)
        return;
    Hub* h = hub(store, true);
    // The old entry is already gone, so w is listed once even when it is bound to the same
    // variable again; it then moves to the end.
    h->byIndex[index].push_back(w);
    where.store = store;
    where.index = index;
    updateWatch(w, where);
}

bool WidgetRegistry::stillBound(BoundWidget* w, DataStore* store, int index) const
{
    // Compares addresses without reading through w, so a pointer from a copied list may belong to
    // a widget that has been deleted and untracked.
    auto it = m_widgets.find(w);
    return it != m_widgets.end() && it->second.store == store && it->second.index == index;
}

std::vector<BoundWidget*> WidgetRegistry::widgetsOf(DataStore* store, int index)
{
    Hub* h = hub(store, false);
    if (!h)
        return {};
    auto it = h->byIndex.find(index);
    // A copy: a widget's signal may rebind or delete widgets.
    return it == h->byIndex.end() ? std::vector<BoundWidget*>() : it->second;
}

void WidgetRegistry::dispatch(DataStore* store, int index, Refresh why)
{
    const std::vector<BoundWidget*> widgets = widgetsOf(store, index);
    // With no widget bound, the store's dirty flag is left set. Otherwise it is cleared after the
    // loop through a fresh hub lookup, as a refresh may have let go of the store.
    if (widgets.empty())
        return;
    for (BoundWidget* w : widgets)
        if (stillBound(w, store, index))
            w->refreshFromStore(why);
    // The flag has been consumed by the widgets of the variable.
    if (Hub* again = hub(store, false))
        if (auto s = again->store.lock())
            s->clearDirty(index);
}

void WidgetRegistry::dispatchStale(DataStore* store, int index, bool stale)
{
    for (BoundWidget* w : widgetsOf(store, index))
        if (stillBound(w, store, index))
            w->showStale(stale);
}

void WidgetRegistry::dispatchAll(DataStore* store, Refresh why)
{
    Hub* h = hub(store, false);
    if (!h)
        return;
    std::vector<std::pair<BoundWidget*, int>> widgets;
    // The hub's map has no fixed order, so the pairs are sorted below; being stable, the sort
    // keeps binding order within an index. With A and B on index 7 and C on 2, the order is C, A,
    // B.
    for (const auto& entry : h->byIndex)
        for (BoundWidget* w : entry.second)
            widgets.emplace_back(w, entry.first);
    // Index order, so that a redisplay runs like the variables are declared.
    std::stable_sort(widgets.begin(), widgets.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    for (const auto& entry : widgets)
        if (stillBound(entry.first, store, entry.second))
            entry.first->refreshFromStore(why);
}

void WidgetRegistry::dispatchUnits()
{
    // Collected first, since a refresh can track or untrack widgets and so change the map being
    // walked.
    std::vector<BoundWidget*> widgets;
    for (const auto& entry : m_widgets)
        if (entry.first->followsUnits())
            widgets.push_back(entry.first);
    for (BoundWidget* w : widgets)
        if (m_widgets.count(w))
            w->refreshFromStore(Refresh::Units);
}

int WidgetRegistry::boundCount(DataStore* store, int index) const
{
    auto it = m_hubs.find(store);
    if (it == m_hubs.end())
        return 0;
    auto i = it->second.byIndex.find(index);
    return i == it->second.byIndex.end() ? 0 : int(i->second.size());
}

} // namespace Widgets
} // namespace Mivo
