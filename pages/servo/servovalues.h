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
// Writes a shown value: a real as a float, an integer kind as value x 10^decimals rounded
// half away from zero. False when the store refuses it or the variable is unknown.
bool write(Mivo::DataStore& store, const std::string& name, double value);
bool write(Mivo::DataStore& store, int index, double value);

// The controller's values of all these variables have reached the store (a variable the
// controller does not hold counts as read). Set-points derived from them wait for it.
bool known(const Mivo::DataStore& store, std::initializer_list<const char*> names);
// Keeps a set-point at a derived shown value: once the controller's value of the variable
// is known, writes it when it differs in the variable's own decimals, with a modification-
// history line. True when it wrote.
bool keep(Mivo::DataStore& store, const std::string& name, double value);
bool keep(Mivo::DataStore& store, int index, double value);

} // namespace ServoValues
