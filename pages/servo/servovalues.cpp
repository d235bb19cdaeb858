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

int wholeValue(const Mivo::DataStore& store, int index)
{
    const double v = value(store, index);
    if (!std::isfinite(v))
        return 0;
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(v);
}

bool write(Mivo::DataStore& store, const std::string& name, double v)
{
    const int index = store.indexOf(name);
    if (index < 0)
        return false;
    const auto d = store.getDescriptionPtr(index);
    if (!d)
        return false;
    if (isReal(*d))
        return store.setValue(index, float(v));
    const double raw = std::round(v * std::pow(10.0, d->decimals));
    if (!std::isfinite(raw) || raw > double(std::numeric_limits<int>::max())
        || raw < double(std::numeric_limits<int>::min()))
        return false;
    return store.setValue(index, int(raw));
}

} // namespace ServoValues
