#pragma once
// One value of a variable: a kind plus a 4-byte payload.
//
// Kinds: PLC_BOOL (1), PLC_INT32 (3), PLC_UINT32 (4), PLC_REAL (8, a 32-bit float whose
// stored value is the shown value) and PLC_STRING (9, the payload is an id in StringTable).
// Kind 0 is an empty value (a default-constructed one).
//
// Ownership: a PLC_STRING value with str_id > 0 owns that StringTable entry. Copying gives
// a new entry with the same text, assignment releases the own entry first, destruction
// releases it. Assignment between different kinds is a programming error and aborts
// ("kind == other.kind"), also in release builds.
#include <cstdint>
#include <memory>
#include <string>

namespace Mivo {

constexpr int32_t PLC_BOOL = 1;
constexpr int32_t PLC_INT32 = 3;
constexpr int32_t PLC_UINT32 = 4;
constexpr int32_t PLC_REAL = 8;
constexpr int32_t PLC_STRING = 9;

class DisplayUnit;
class VariableDescr;

class VariableValue {
public:
    int32_t kind;
    union {
        int32_t i32;
        uint32_t u32;
        float f;
        bool b;
        int32_t str_id;
    };

    explicit VariableValue(int32_t kind = 0);
    VariableValue(const VariableValue& other);
    VariableValue& operator=(const VariableValue& other);
    ~VariableValue();

    // Factories: PLC_INT32, PLC_UINT32, PLC_REAL, PLC_BOOL, PLC_STRING.
    static VariableValue fromInt(int32_t v);
    static VariableValue fromUInt(uint32_t v);
    static VariableValue fromFloat(float v);
    static VariableValue fromBool(bool v);
    static VariableValue fromString(const std::string& text);
    // A value of the given kind from a number: integer kinds round half away from zero
    // and saturate, bool is v != 0, a string kind gets the number's text.
    static VariableValue fromNumber(int32_t kind, double v);

    // Reads. A float is truncated toward zero; a bool gives 0/1; a string kind gives
    // its text read as an integer (0 when it is not a number).
    int32_t asInt() const;
    int32_t asI32() const { return asInt(); }
    uint32_t asUInt() const;
    float asFloat() const;
    double asDouble() const;
    bool asBool() const;
    // The value as text: integers in decimal, floats as QString::number(f,'g',7),
    // bool "1"/"0", a string kind its text.
    std::string asString() const;
    std::string repr() const { return asString(); }
    // For PLC_STRING the text, otherwise the empty text.
    std::string text() const;

    // In-place setters; the kind stays. A float kind stores float(v), bool stores v != 0,
    // a string kind stores the decimal text.
    void set(int v);
    void setUnsigned(uint32_t v);
    void setFloat(float v);
    void setBool(bool v);
    // For PLC_STRING: releases the own entry and takes a new one holding the text.
    // Numeric kinds read the text as a number (unchanged when it is not one).
    void setText(const std::string& text);

    // Replaces this value by a copy of other, kind included (releases the own entry).
    // Used where a whole record is replaced, never by plain assignment.
    void reset(const VariableValue& other);

    // Same kind and same content (string kinds compare their texts).
    bool equals(const VariableValue& other) const;
    bool operator==(const VariableValue& other) const { return equals(other); }
    bool operator!=(const VariableValue& other) const { return !equals(other); }

    // Releases the string entry: only for PLC_STRING ("kind == PLC_STRING").
    void _discardIdString();

    // The value as shown in the display unit: integer kinds are divided by
    // 10^decimals, converted native -> display, printed with `decimals` digits;
    // "." as decimal point, no unit text, no group separator. An empty unit on
    // either side means no conversion.
    std::string reprDecimal(const VariableDescr& descr, std::shared_ptr<DisplayUnit> native,
                            std::shared_ptr<DisplayUnit> display) const;
    // The shown number before formatting (stored / 10^decimals for integer kinds).
    double shownNumber(int decimals) const;

    bool isString() const { return kind == PLC_STRING; }
    bool isNumeric() const { return kind != PLC_STRING && kind != 0; }
};

} // namespace Mivo
