#pragma once
// Engineering values of store variables for the servo pages' calculations. The store keeps
// integer kinds as shown value x 10^decimals; these read and write the shown value.
#include <string>

namespace Mivo {
class DataStore;
}

namespace ServoValues {

// The shown value of a variable (a real as it is, an integer kind divided by 10^decimals);
// 0 for an unknown variable.
double value(const Mivo::DataStore& store, int index);
double value(const Mivo::DataStore& store, const std::string& name);
// Its whole part, for the integer fields of the drive scaling values.
int wholeValue(const Mivo::DataStore& store, int index);
// Writes a shown value: a real as a float, an integer kind as value x 10^decimals rounded
// half away from zero. False when the store refuses it or the variable is unknown.
bool write(Mivo::DataStore& store, const std::string& name, double value);

} // namespace ServoValues
