#pragma once
// The widget library's registry: the default store, and for every store an index of its
// bound widgets by variable index, so that a value change touches only the widgets of that
// variable. It follows each store's notifier and the display-unit defaults.
// It also holds, for every bound widget that is visible, a need on its variable
// (pollrates.h), and keeps a hidden widget's redisplay without a new value for its show.
// GUI thread only (the notifiers deliver there).
#include <QObject>

#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Mivo {
class DataStore;

namespace Widgets {

class BoundWidget;
enum class Refresh;

class WidgetRegistry : public QObject {
    Q_OBJECT
public:
    static WidgetRegistry& instance();

    std::shared_ptr<DataStore> defaultStore() const { return m_default; }
    void setDefaultStore(std::shared_ptr<DataStore> store);

    // Every bound widget is tracked from construction to destruction.
    void track(BoundWidget* w);
    void untrack(BoundWidget* w);
    // Binding of a tracked widget to (store, index); index -1 removes it.
    void setBinding(BoundWidget* w, DataStore* store, int index);

    // Shows every widget bound to `index` of `store` again.
    void dispatch(DataStore* store, int index, Refresh why);
    // Shows the widgets bound to `index` of `store` stale or fresh.
    void dispatchStale(DataStore* store, int index, bool stale);
    // Shows every widget bound to `store` again.
    void dispatchAll(DataStore* store, Refresh why);
    // Every widget that follows the display units.
    void dispatchUnits();

    // Number of widgets bound to that variable (tests, diagnostics).
    int boundCount(DataStore* store, int index) const;

    // A redisplay of w without a new value (`unchanged`): true when w is hidden, which
    // marks it to be shown again when it is shown.
    bool deferWhileHidden(BoundWidget* w, bool unchanged);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    WidgetRegistry();
    struct Hub {
        std::weak_ptr<DataStore> store;
        std::unordered_map<int, std::vector<BoundWidget*>> byIndex;
        std::vector<QMetaObject::Connection> connections;
    };
    struct Where {
        DataStore* store = nullptr;
        int index = -1;
        bool watching = false; // holds a need on the variable
        bool stale = false;    // a redisplay waits for the show
    };
    // Takes or drops the need of a widget as its binding and visibility say.
    void updateWatch(BoundWidget* w, Where& where);
    Hub* hub(DataStore* store, bool create);
    bool stillBound(BoundWidget* w, DataStore* store, int index) const;
    // The widgets bound to the variable now (a copy).
    std::vector<BoundWidget*> widgetsOf(DataStore* store, int index);

    std::shared_ptr<DataStore> m_default;
    std::unordered_map<DataStore*, Hub> m_hubs;
    std::unordered_map<BoundWidget*, Where> m_widgets;
    std::unordered_map<QObject*, BoundWidget*> m_byObject;
    bool m_unitsConnected = false;
};

} // namespace Widgets
} // namespace Mivo
