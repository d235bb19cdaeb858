#pragma once
// What a page or service derives from controller values follows the store through here:
// the derivation runs at once, again at every change of one of its variables (whatever
// made it), and when the controller's value of one first reaches the store, which no change
// signal reports when it equals the value held before (a bound widget does not signal the
// value it found when it was bound either). So a page built before the link has read the
// controller ends up with what the controller holds, in either start order. While one of its
// variables is stale (DataStore::isStale: refused, or not read within its period) a
// derivation does not run; one held back so runs once its variables are read again.
//
// GUI thread only. A watch ends with its owner.
#include <QObject>

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

namespace Mivo {
class DataStore;
namespace Widgets {
class BoundWidget;
}
}

class StoreWatch {
public:
    enum When {
        Now,   // run at once and on every change
        Later, // only on changes (the caller has just derived it itself)
    };

    // Runs `apply` now (unless `when` is Later), at every change of the variables and when
    // the controller's value of one first arrives. Names the store does not know are left out.
    // Watches of one variable run in the order they were made.
    static void follow(QObject* owner, Mivo::DataStore& store, const std::vector<std::string>& names,
                       std::function<void()> apply, When when = Now);
    static void followIndices(QObject* owner, Mivo::DataStore& store, const std::vector<int>& indices,
                              std::function<void()> apply, When when = Now);

    // Runs `apply` once, as soon as the controller's values of all the variables are known
    // (at once when they already are).
    static void whenKnown(QObject* owner, Mivo::DataStore& store, const std::vector<std::string>& names,
                          std::function<void()> apply);

    // The controller's values of all the variables have reached the store (variables the
    // controller does not hold count as known; unknown names are left out).
    static bool known(const Mivo::DataStore& store, const std::vector<std::string>& names);

    // For a display fed by a bound widget's change signal: `apply` gets the raw value of the
    // widget's variable once the controller's value of it is known (at once when it already
    // is). So the display starts from the value the variable holds when the signal is
    // connected, or from the controller's first report, which no change signal carries when
    // it equals the value held before. An unbound widget gives nothing.
    static void showKnownValue(QObject* owner, const Mivo::Widgets::BoundWidget& source,
                               std::function<void(int)> apply);
};
