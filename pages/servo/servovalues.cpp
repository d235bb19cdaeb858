/*
 * Converts between the raw numbers of the store and the values they stand for, using the decimals
 * in each variable's description. A raw 30005 with 2 decimals has the value 300.05; reals and
 * strings are not scaled.
 */
#include "servovalues.h"

#include "datastore.h"
#include "variabledescr.h"

#include <cmath>
#include <limits>

namespace ServoValues {

namespace {

bool isReal(const Mivo::VariableDescr& d)
{
    return d.kind == 8;
}

} // namespace

double value(const Mivo::DataStore& store, int index)
{
    const auto d = store.getDescriptionPtr(index);
    if (!d)
        return 0.0;
    if (isReal(*d) || d->isCString() || d->kind == Mivo::PLC_STRING)
        return double(store.getValueAsFloat(index));
    return double(store.getValueAsFloat(index)) * std::pow(10.0, -d->decimals);
}

double value(const Mivo::DataStore& store, const std::string& name)
{
    const int index = store.indexOf(name);
    return index < 0 ? 0.0 : value(store, index);
}

double atMost(const Mivo::DataStore& store, int index, double v)
{
    const auto d = store.getDescriptionPtr(index);
    if (!d || isReal(*d))
        return v;
    const double scale = std::pow(10.0, d->decimals);
    // A hair of tolerance: 300.05 held as 30005 x 0.01 is not taken for 300.0499...
    return std::floor(v * scale + 1e-6) / scale;
}

int wholeValue(const Mivo::DataStore& store, int index)
{
    const double v = value(store, index);
    // Converting a double outside the int range is undefined in C++, so NaN and infinities become
    // 0 and large values stop at the int limits.
    if (!std::isfinite(v))
        return 0;
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(v);
}

double rawPlus(const Mivo::DataStore& store, const std::string& name, double delta)
{
    return double(store.getValueAsFloat(name)) + delta;
}

} // namespace ServoValues
