#pragma once
// The descriptor of one variable. The store owns one per variable and hands out
// references: pages may change the fixed limits and the maximum-reference name in place,
// and every later reader sees the change.
//
// Copy construction copies member by member in declaration order (values follow the
// VariableValue rules, so string entries are duplicated; block and native unit are
// shared). Assignment does the same, but replaces values of another kind instead of
// aborting, so a descriptor can be assigned to any other descriptor.
#include "variableremoteinfo.h"
#include "variablevalue.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Mivo {

class DataStore;
class DisplayUnit;
class VariableBlock;

class VariableDescr {
public:
    struct choice_t {
        int32_t number = 0;   // position in the choice list, 0, 1, 2 ...
        VariableValue value;
        std::string text;     // shown as QObject::tr(text, name)
    };

    // Value transform: fills `out` from `in` (out has the variable's kind).
    using transform_t = std::function<void(const DataStore&, const VariableDescr&,
                                           const VariableValue& in, VariableValue& out)>;
    using check_t = std::function<bool(const DataStore&, const VariableDescr&,
                                       const VariableValue&, const VariableValue&)>;

    int32_t index = -1;                        //  1 store position from 0
    int32_t kind = 0;                          //  2
    std::string name;                          //  3
    std::string description;                   //  4 source text of trDescription()
    VariableValue defaultValue;                //  5
    uint8_t flagA = 0;                         //  6 internal
    uint32_t access = 3;                       //  7 1 read, 2 write, 3 read-write
    int32_t decimals = 0;                      //  8 stored = shown * 10^decimals
    VariableValue minValue;                    //  9 fixed lower limit
    VariableValue maxValue;                    // 10 fixed upper limit
    int32_t minRef = -1;                       // 11 index of the lower-limit variable, or -1
    int32_t maxRef = -1;                       // 12 index of the upper-limit variable, or -1
    std::string minRefName;                    // 13
    std::string maxRefName;                    // 14 "" when none
    bool hasMin = false;                       // 15 lower limit in force
    bool hasMax = false;                       // 16 upper limit in force
    int32_t levels[7] = {0, 0, 0, 0, 0, 0, 0}; // 17 levels[3] = edit level
    uint8_t flagB = 0;                         // 18 internal
    std::string helpText;                      // 19
    std::vector<std::string> recipeTypes;      // 20 "MOULD", "SETUP", "DRIVES"
    VariableRemoteInfo remoteInfo;             // 21
    std::vector<choice_t> choices;             // 22
    std::string transformName;                 // 23 db.cfg transform name
    transform_t transformIn;                   // 24 applied to values from the controller
    transform_t transformOut;                  // 25 applied to values to the controller
    uint8_t flagC = 0;                         // 26 internal
    int32_t strKind = 0;                       // 27 0 ordinary, 2 C string in registers
    int32_t strInfo[4] = {0, 0, 0, 0};         // 28 [0] = byte length of a C string
    std::vector<std::pair<int32_t, check_t>> checks; // 29 internal
    int32_t declLine = 0;                      // 30 db.cfg line of the declaration
    std::shared_ptr<VariableBlock> block;      // 31 shared, never duplicated
    uint8_t flagD = 0;                         // 32 internal
    std::shared_ptr<DisplayUnit> nativeUnit;   // 33 empty = no unit
    std::string unitText;                      // 34 name of the native unit, "" when none
    double unitScale[2] = {1.0, 0.0};          // 35 internal

    VariableDescr() = default;
    VariableDescr(const VariableDescr& other) = default;
    VariableDescr& operator=(const VariableDescr& other);
    ~VariableDescr() = default;

    // QObject::tr(description, name).
    QString trDescription() const;
    // QObject::tr(helpText, name).
    QString trHelpText() const;
    bool isRemote() const { return remoteInfo.isRemote(); }
    // The unit text, empty without a unit.
    const std::string& unit() const { return unitText; }
    // The native unit's kind, 0 without a native unit.
    int unitKind() const;
    // A new shared pointer to the block (may be empty).
    std::shared_ptr<VariableBlock> getVariableBlock() const { return block; }
    // Block number, 0 without a block.
    int32_t blockNumber() const;

    // KIND column: "BOOL", "INT", "UINT", "REAL", "STRING" or the number.
    std::string kindStr() const;
    // STR-KIND column: the decimal of strKind ("0" or "2").
    std::string strKindStr() const;

    bool isCString() const { return strKind == 2 && kind != PLC_BOOL && kind != PLC_STRING; }
    bool isStringKind() const { return kind == PLC_STRING; }
    // Byte length of a C string (strInfo[0], 64 when not set).
    int cStringLength() const;
    int editLevel() const { return levels[3]; }
    bool hasRecipeType(const std::string& type) const;
    // Position of the choice whose value equals v, or -1.
    int choiceIndex(const VariableValue& v) const;
};

} // namespace Mivo
