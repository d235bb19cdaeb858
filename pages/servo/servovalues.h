#pragma once
// Engineering values of store variables for the servo pages' calculations. The store keeps
// integer kinds as shown value x 10^decimals; these read and write the shown value.
#include <initializer_list>
#include <string>

namespace Mivo {
class DataStore;
}

namespace ServoValues {

// The shown value of a variable (a real as it is, an integer kind divided by 10^decimals);
// 0 for an unknown variable.
double value(const Mivo::DataStore& store, int index);
double value(const Mivo::DataStore& store, const std::string& name);
// The largest shown value in the variable's own decimals that is not above `value`.
double atMost(const Mivo::DataStore& store, int index, double value);
// Its whole part, for the integer fields of the drive scaling values.
int wholeValue(const Mivo::DataStore& store, int index);
// A variable's raw stored value plus `delta`, as the stroke and limit rules count (hundredths
// of a millimetre for both): the raw value the store holds, not the shown one.
double rawPlus(const Mivo::DataStore& store, const std::string& name, double delta);

} // namespace ServoValues
