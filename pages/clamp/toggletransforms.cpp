#include "toggletransforms.h"

#include "datastore.h"
#include "togglegeometry.h"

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

void registerToggleTransforms(Mivo::DataStore& store)
{
    store.registerSimpleTransformers("mold-cross-head", std::function<int(int)>(crossHeadToMold),
                                     std::function<int(int)>(moldToCrossHead));
    store.registerSimpleTransformers("no_conversion", std::function<int(int)>(unchangedIn),
                                     std::function<int(int)>(unchangedOut));
}
