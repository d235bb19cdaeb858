#pragma once
// A set-point that a page writes on its own (a guard, a conversion, a copy, a clamp) or on
// the operator's behalf outside the keypad: written through the store and recorded with one
// modification-history line, so the change log shows every change of a set-point.
//
// Values are the store's raw integers. The history line gives the old and the new value as
// the variable's fields show them (decimals, default display unit).
#include <QString>

namespace Mivo {
class DataStore;
}

class PageWrite {
public:
    // The user of a line for a write the page makes on its own: the signed-in user, or
    // "system" while nobody is signed in.
    static QString ownUser();
    // "system": the user of a line for a write that no operator caused.
    static QString systemUser();
    // The user of a line for the operator's entry: the panel's current user, as the keypad
    // records it.
    static QString operatorUser();

    // Writes `value` into the variable at `index` when the store holds another value, and
    // appends the history line. True when the stored value changed.
    static bool setValue(Mivo::DataStore& store, int index, int value, const QString& user);

    // The keypad's checks for an entry of `value` into the variable at `index`: the access
    // level reaches the variable's edit level and the value lies within its limits. False
    // with a reason for the operator otherwise.
    static bool entryAllowed(const Mivo::DataStore& store, int index, int value, QString* why = nullptr);

    // The value moved into the variable's limits (those in force).
    static int withinLimits(const Mivo::DataStore& store, int index, int value);

    // The raw value as the variable's fields show it.
    static QString shownValue(const Mivo::DataStore& store, int index, int value);
};
