#include "servovalues.h"

#include "datastore.h"
#include "modhistorylog.h"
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
    if (!std::isfinite(v))
        return 0;
    if (v >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(v);
}

namespace {

// The stored form of a shown value: a real as a float, an integer kind as value x
// 10^decimals rounded half away from zero. False when it does not fit.
bool storedForm(const Mivo::VariableDescr& d, double v, float& real, int& raw)
{
    if (isReal(d)) {
        real = float(v);
        return true;
    }
    const double r = std::round(v * std::pow(10.0, d.decimals));
    if (!std::isfinite(r) || r > double(std::numeric_limits<int>::max())
        || r < double(std::numeric_limits<int>::min()))
        return false;
    raw = int(r);
    return true;
}

} // namespace

bool write(Mivo::DataStore& store, const std::string& name, double v)
{
    return write(store, store.indexOf(name), v);
}

bool write(Mivo::DataStore& store, int index, double v)
{
    const auto d = index < 0 ? nullptr : store.getDescriptionPtr(index);
    if (!d)
        return false;
    float real = 0.0f;
    int raw = 0;
    if (!storedForm(*d, v, real, raw))
        return false;
    return isReal(*d) ? store.setValue(index, real) : store.setValue(index, raw);
}

bool known(const Mivo::DataStore& store, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (!store.hasControllerValue(name))
            return false;
    return true;
}

bool keep(Mivo::DataStore& store, const std::string& name, double v)
{
    return keep(store, store.indexOf(name), v);
}

bool keep(Mivo::DataStore& store, int index, double v)
{
    const auto d = index < 0 ? nullptr : store.getDescriptionPtr(index);
    if (!d || !store.hasControllerValue(index))
        return false;
    float real = 0.0f;
    int raw = 0;
    if (!storedForm(*d, v, real, raw))
        return false;
    const bool same = isReal(*d) ? store.getValueAsFloat(index) == real : store.getValueAsInt(index) == raw;
    if (same)
        return false;
    return ModHistoryLog::logWrite(store, index, [&] { return write(store, index, v); });
}

} // namespace ServoValues
