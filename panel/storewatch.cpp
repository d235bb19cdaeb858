#include "storewatch.h"

#include "datastore.h"
#include "storenotifier.h"
#include "variabledescr.h"

#include <mivo/widgets/boundwidget.h>

#include <QPointer>

#include <memory>
#include <unordered_map>

namespace {

// One per store, a child of its notifier: finds the watches of a variable without asking
// every watch about every change.
class StoreWatchDispatcher : public QObject {
public:
    struct Entry {
        QPointer<QObject> owner;
        std::function<void()> apply;
        bool once = false;
        bool done = false;
        bool heldBack = false; // a run skipped while one of its variables was stale
        std::vector<int> indices; // for a once-entry: all must be known
    };

    explicit StoreWatchDispatcher(Mivo::DataStore& store)
        : QObject(store.notifier())
        , m_store(store)
    {
        setObjectName(QStringLiteral("StoreWatchDispatcher"));
        connect(store.notifier(), &Mivo::StoreNotifier::valueChanged, this, &StoreWatchDispatcher::changed);
        connect(store.notifier(), &Mivo::StoreNotifier::controllerValueKnown, this,
                &StoreWatchDispatcher::changed);
        // Read again after it was stale: the rules it held back run.
        connect(store.notifier(), &Mivo::StoreNotifier::staleChanged, this, [this](int index, bool stale) {
            if (!stale)
                run(index, true);
        });
    }

    static StoreWatchDispatcher& of(Mivo::DataStore& store)
    {
        Mivo::StoreNotifier* n = store.notifier();
        for (QObject* child : n->children())
            if (auto* d = dynamic_cast<StoreWatchDispatcher*>(child))
                return *d;
        return *new StoreWatchDispatcher(store);
    }

    void add(const std::shared_ptr<Entry>& e)
    {
        for (int i : e->indices)
            m_byIndex[i].push_back(e);
    }

    // A rule does not act on a value that may no longer be the controller's.
    bool anyStale(const Entry& e) const
    {
        for (int i : e.indices)
            if (m_store.isStale(i))
                return true;
        return false;
    }

    bool allKnown(const Entry& e) const
    {
        for (int i : e.indices)
            if (!m_store.hasControllerValue(i))
                return false;
        return true;
    }

private:
    void changed(int index) { run(index, false); }

    // The watches of a variable that changed, or (heldBackOnly) those held back while it was
    // stale.
    void run(int index, bool heldBackOnly)
    {
        const auto it = m_byIndex.find(index);
        if (it == m_byIndex.end())
            return;
        // Watches whose owner is gone, and once-watches that ran, leave the list.
        auto& list = it->second;
        for (size_t k = list.size(); k-- > 0;)
            if (!list[k]->owner || list[k]->done)
                list.erase(list.begin() + long(k));
        if (list.empty()) {
            m_byIndex.erase(it);
            return;
        }
        const std::vector<std::shared_ptr<Entry>> due = list; // an apply may add watches
        for (const auto& e : due) {
            if (!e->owner || e->done)
                continue;
            if (e->once) {
                if (heldBackOnly || !allKnown(*e))
                    continue;
                e->done = true;
            } else if (heldBackOnly && !e->heldBack) {
                continue;
            } else if (anyStale(*e)) {
                e->heldBack = true;
                continue;
            }
            e->heldBack = false;
            e->apply();
        }
    }

    Mivo::DataStore& m_store;
    std::unordered_map<int, std::vector<std::shared_ptr<Entry>>> m_byIndex;
};

std::vector<int> indicesOf(const Mivo::DataStore& store, const std::vector<std::string>& names)
{
    std::vector<int> out;
    for (const std::string& name : names) {
        const int i = store.indexOf(name);
        if (i >= 0)
            out.push_back(i);
    }
    return out;
}

} // namespace

void StoreWatch::follow(QObject* owner, Mivo::DataStore& store, const std::vector<std::string>& names,
                        std::function<void()> apply, When when)
{
    followIndices(owner, store, indicesOf(store, names), std::move(apply), when);
}

void StoreWatch::followIndices(QObject* owner, Mivo::DataStore& store, const std::vector<int>& indices,
                               std::function<void()> apply, When when)
{
    auto e = std::make_shared<StoreWatchDispatcher::Entry>();
    e->owner = owner;
    e->apply = std::move(apply);
    for (int i : indices)
        if (i >= 0 && i < int(store.getNVariables()))
            e->indices.push_back(i);
    StoreWatchDispatcher& d = StoreWatchDispatcher::of(store);
    d.add(e);
    if (when != Now)
        return;
    if (d.anyStale(*e))
        e->heldBack = true;
    else
        e->apply();
}

void StoreWatch::whenKnown(QObject* owner, Mivo::DataStore& store, const std::vector<std::string>& names,
                           std::function<void()> apply)
{
    auto e = std::make_shared<StoreWatchDispatcher::Entry>();
    e->owner = owner;
    e->apply = std::move(apply);
    e->once = true;
    e->indices = indicesOf(store, names);
    StoreWatchDispatcher& d = StoreWatchDispatcher::of(store);
    if (d.allKnown(*e)) {
        e->done = true;
        e->apply();
        return;
    }
    d.add(e);
}

bool StoreWatch::known(const Mivo::DataStore& store, const std::vector<std::string>& names)
{
    for (int i : indicesOf(store, names))
        if (!store.hasControllerValue(i))
            return false;
    return true;
}

void StoreWatch::showKnownValue(QObject* owner, const Mivo::Widgets::BoundWidget& source,
                                std::function<void(int)> apply)
{
    const std::shared_ptr<Mivo::DataStore> held = source.dataStore();
    const int index = source.variableIndex();
    if (!held || index < 0)
        return;
    // The watch lives in the store's notifier: it holds the store by a plain pointer.
    Mivo::DataStore* store = held.get();
    whenKnown(owner, *store, {store->getDescriptionCopy(index).name},
              [store, index, apply] { apply(store->getValueAsInt(index)); });
}
