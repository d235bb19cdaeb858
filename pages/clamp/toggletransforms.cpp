/*
 * Plugs the toggle conversions into the data store and guards the sending side. Values pass
 * through moldToCrossHead(), which clamps silently, so the write gate first asks
 * toggleMouldPositionWritable() whether the position can be sent as it is.
 */
#include "toggletransforms.h"

#include "togglegeometry.h"
#include "writegate.h"

#include "datastore.h"

#include <QCoreApplication>

#include <cmath>
#include <functional>

namespace {

int unchangedIn(int value)
{
    return value;
}

int unchangedOut(int value)
{
    return value;
}

} // namespace

bool toggleMouldPositionWritable(int mould100, QString* why)
{
    // Works on one copy, so that all the tests and the limits in the message come from the same
    // record.
    const ToggleGeometry g = toggleGeometry();
    auto refuse = [why](const QString& reason) {
        if (why)
            *why = reason;
        return false;
    };
    if (!g.fromMachine)
        return refuse(QCoreApplication::translate(
            "ToggleTransforms", "the toggle geometry has not been read from the controller yet"));
    if (!(g.mouldWritableMin <= g.mouldWritableMax))
        return refuse(
            QCoreApplication::translate("ToggleTransforms", "the toggle geometry describes no linkage"));
    // The limits are rounded inwards, so that the range shown does not exceed the real one: -0.037
    // reads -0.03 and 312.348 reads 312.34.
    if (!g.mouldWritable(mould100 * 0.01))
        return refuse(QCoreApplication::translate("ToggleTransforms",
                                                  "beyond the reach of the toggle linkage (%1 ... %2 mm)")
                          .arg(std::ceil(g.mouldWritableMin * 100) / 100, 0, 'f', 2)
                          .arg(std::floor(g.mouldWritableMax * 100) / 100, 0, 'f', 2));
    return true;
}

void registerToggleTransforms(Mivo::DataStore& store)
{
    store.registerSimpleTransformers("mold-cross-head", std::function<int(int)>(crossHeadToMold),
                                     std::function<int(int)>(moldToCrossHead));
    store.registerSimpleTransformers("no_conversion", std::function<int(int)>(unchangedIn),
                                     std::function<int(int)>(unchangedOut));
    // A mould position is sent only where the machine's linkage reaches it one to one.
    WriteGate::setTransformCheck("mold-cross-head", toggleMouldPositionWritable);
}
