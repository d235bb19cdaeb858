/*
 * Implements a tagged value that holds a bool, a signed or unsigned integer, a float or a text,
 * and converts between them. The numeric payloads are handled as 32 raw bits, while a text lives
 * in StringTable and the value holds only its id. Each string value owns its entry, so copying
 * duplicates it, and overwriting or destroying releases it. The setters keep the kind and convert
 * the input to it, mostly through fromNumber(), while reset() is the way to change the kind.
 * reprDecimal() produces the text for display, with decimals and units applied.
 */
#include "variablevalue.h"

#include "displayunit.h"
#include "engineassert.h"
#include "stringtable.h"
#include "variabledescr.h"

#include <QString>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Mivo {

namespace {

// Rounds and clamps: 2.5 gives 3, -2.5 gives -3 and 3e9 gives 2147483647. The limits are tested
// before the cast because casting a double outside the integer range is undefined behaviour; NaN
// has no order and needs its own test.
int32_t saturateInt(double v)
{
    if (std::isnan(v))
        return 0;
    v = std::round(v); // half away from zero
    if (v >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (v <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(v);
}

// Same scheme for the unsigned range: negative numbers become 0, and 5e9 becomes 4294967295.
uint32_t saturateUInt(double v)
{
    if (std::isnan(v))
        return 0;
    v = std::round(v);
    if (v >= 4294967295.0)
        return std::numeric_limits<uint32_t>::max();
    if (v <= 0.0)
        return 0;
    return static_cast<uint32_t>(v);
}

// Cuts the fraction off instead of rounding, so 2.9 gives 2 and -2.9 gives -2. The readers use
// this, while fromNumber() rounds.
int32_t truncInt(double f)
{
    if (std::isnan(f))
        return 0;
    const double t = std::trunc(f);
    if (t >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (t <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(t);
}

// A text read as a number with the C locale; false when it is not one.
bool parseNumber(const std::string& text, double& out)
{
    bool ok = false;
    out = QString::fromStdString(text).trimmed().toDouble(&ok);
    return ok && std::isfinite(out);
}

std::string formatNumber(double v, int digits)
{
    QString s = QString::number(v, 'f', digits);
    // "-0.0" reads as zero: print it without the sign.
    if (s.startsWith(QLatin1Char('-')) && s.mid(1).toDouble() == 0.0)
        s.remove(0, 1);
    return s.toStdString();
}

double pow10i(int n)
{
    double p = 1.0;
    for (int i = 0; i < n; ++i)
        p *= 10.0;
    return p;
}

} // namespace

VariableValue::VariableValue(int32_t k)
    : kind(k)
{
    u32 = 0;
}

VariableValue::VariableValue(const VariableValue& other)
    : kind(other.kind)
{
    u32 = 0;
    // A text gets an entry of its own. If both values held the same id, the first destructor would
    // erase the text of the other.
    if (kind == PLC_STRING)
        str_id = StringTable::Copy(other.str_id);
    else
        std::memcpy(&u32, &other.u32, sizeof u32);
}

VariableValue& VariableValue::operator=(const VariableValue& other)
{
    // Without this test a string value would remove its own entry below and then copy an id that
    // no longer exists.
    if (this == &other)
        return *this;
    // The kinds must agree; use reset() when they may differ.
    MIVO_ASSERT(kind == other.kind);
    if (kind == PLC_STRING) {
        if (str_id > 0)
            StringTable::Remove(str_id);
        str_id = StringTable::Copy(other.str_id);
    } else {
        std::memcpy(&u32, &other.u32, sizeof u32);
    }
    return *this;
}

VariableValue::~VariableValue()
{
    if (kind == PLC_STRING && str_id > 0)
        StringTable::Remove(str_id);
}

void VariableValue::reset(const VariableValue& other)
{
    if (this == &other)
        return;
    // The old entry is released while kind still describes the old content. After the next line
    // nothing would tell that the id needs removing.
    if (kind == PLC_STRING && str_id > 0)
        StringTable::Remove(str_id);
    kind = other.kind;
    u32 = 0;
    if (kind == PLC_STRING)
        str_id = StringTable::Copy(other.str_id);
    else
        std::memcpy(&u32, &other.u32, sizeof u32);
}

VariableValue VariableValue::fromInt(int32_t v)
{
    VariableValue r(PLC_INT32);
    r.i32 = v;
    return r;
}

VariableValue VariableValue::fromUInt(uint32_t v)
{
    VariableValue r(PLC_UINT32);
    r.u32 = v;
    return r;
}

VariableValue VariableValue::fromFloat(float v)
{
    VariableValue r(PLC_REAL);
    r.f = v;
    return r;
}

VariableValue VariableValue::fromBool(bool v)
{
    VariableValue r(PLC_BOOL);
    r.b = v;
    return r;
}

VariableValue VariableValue::fromString(const std::string& text)
{
    VariableValue r(PLC_STRING);
    // An empty text takes no table entry: id 0 already reads as empty, and nothing has to be
    // released for it.
    r.str_id = text.empty() ? 0 : StringTable::Instance()->alloc(text);
    return r;
}

// Builds a value of the requested kind from a number. Integers are rounded and clamped, bool is
// true for anything but zero, and a text gets up to 15 significant digits. A kind not listed is
// treated as a signed integer.
VariableValue VariableValue::fromNumber(int32_t k, double v)
{
    VariableValue r(k);
    switch (k) {
    case PLC_BOOL:
        r.b = v != 0.0;
        break;
    case PLC_UINT32:
        r.u32 = saturateUInt(v);
        break;
    case PLC_REAL:
        r.f = static_cast<float>(v);
        break;
    case PLC_STRING:
        r.setText(QString::number(v, 'g', 15).toStdString());
        break;
    default:
        r.i32 = saturateInt(v);
        break;
    }
    return r;
}

int32_t VariableValue::asInt() const
{
    switch (kind) {
    case PLC_BOOL:
        return b ? 1 : 0;
    case PLC_UINT32:
        // Keeps the bit pattern and does not clamp: 4294967295 reads as -1.
        return static_cast<int32_t>(u32);
    case PLC_REAL:
        return truncInt(f);
    case PLC_STRING: {
        double d = 0;
        // A text such as "12.7" gives 12, and one that is not a number gives 0.
        return parseNumber(text(), d) ? truncInt(d) : 0;
    }
    default:
        return i32;
    }
}

uint32_t VariableValue::asUInt() const
{
    switch (kind) {
    case PLC_UINT32:
        return u32;
    case PLC_REAL:
        // Truncated first because saturateUInt() would round: 3.9 must give 3, not 4. Negative
        // numbers and NaN give 0. This path does not use asInt(), so 3e9 is kept and not cut to
        // the signed maximum.
        return f <= 0.0f || std::isnan(f) ? 0u : saturateUInt(std::trunc(static_cast<double>(f)));
    default:
        // A negative integer wraps, so -1 becomes 4294967295.
        return static_cast<uint32_t>(asInt());
    }
}

double VariableValue::asDouble() const
{
    switch (kind) {
    case PLC_BOOL:
        return b ? 1.0 : 0.0;
    case PLC_UINT32:
        return static_cast<double>(u32);
    case PLC_REAL:
        return static_cast<double>(f);
    case PLC_STRING: {
        double d = 0;
        return parseNumber(text(), d) ? d : 0.0;
    }
    default:
        return static_cast<double>(i32);
    }
}

float VariableValue::asFloat() const
{
    // Other kinds pass through double and are rounded to float precision, so the integer 16777217
    // becomes 16777216.
    return kind == PLC_REAL ? f : static_cast<float>(asDouble());
}

bool VariableValue::asBool() const
{
    switch (kind) {
    case PLC_BOOL:
        return b;
    case PLC_REAL:
        return f != 0.0f;
    case PLC_STRING:
        return asDouble() != 0.0;
    default:
        return u32 != 0;
    }
}

std::string VariableValue::text() const
{
    return kind == PLC_STRING ? StringTable::Instance()->get(str_id) : std::string();
}

std::string VariableValue::asString() const
{
    switch (kind) {
    case PLC_BOOL:
        return b ? "1" : "0";
    case PLC_UINT32:
        return std::to_string(u32);
    case PLC_REAL:
        // Seven significant digits hide the noise of widening a float: 0.1f prints as "0.1", not
        // as 0.100000001490116.
        return QString::number(static_cast<double>(f), 'g', 7).toStdString();
    case PLC_STRING:
        return text();
    default:
        return std::to_string(i32);
    }
}

void VariableValue::set(int v)
{
    // Integer and bool kinds take the same 32 bits as an unsigned write; text and float
    // need the sign.
    if (kind == PLC_STRING)
        setText(std::to_string(v));
    else if (kind == PLC_REAL)
        f = static_cast<float>(v);
    else
        setUnsigned(static_cast<uint32_t>(v));
}

void VariableValue::setUnsigned(uint32_t v)
{
    switch (kind) {
    case PLC_BOOL:
        b = v != 0;
        break;
    case PLC_REAL:
        f = static_cast<float>(v);
        break;
    case PLC_STRING:
        setText(std::to_string(v));
        break;
    default:
        u32 = v;
        break;
    }
}

void VariableValue::setFloat(float v)
{
    if (kind == PLC_REAL) {
        f = v;
        return;
    }
    if (kind == PLC_STRING) {
        setText(QString::number(static_cast<double>(v), 'g', 7).toStdString());
        return;
    }
    // The text kind has returned above, so n owns no table entry and copying its bits is enough.
    // An INT value given 2.6 becomes 3.
    VariableValue n = fromNumber(kind, static_cast<double>(v));
    std::memcpy(&u32, &n.u32, sizeof u32);
}

void VariableValue::setBool(bool v)
{
    if (kind == PLC_STRING)
        setText(v ? "1" : "0");
    else if (kind == PLC_BOOL)
        b = v;
    else
        set(v ? 1 : 0);
}

void VariableValue::setText(const std::string& t)
{
    if (kind == PLC_STRING) {
        // The old entry is dropped and the new text gets a new id, so an id read earlier from this
        // value is not valid after the call.
        if (str_id > 0)
            StringTable::Remove(str_id);
        str_id = t.empty() ? 0 : StringTable::Instance()->alloc(t);
        return;
    }
    double d = 0;
    // A text that is not a number leaves a numeric value unchanged. Otherwise it is rounded to the
    // kind, so "2.5" sets an INT to 3.
    if (!parseNumber(t, d))
        return;
    VariableValue n = fromNumber(kind, d);
    std::memcpy(&u32, &n.u32, sizeof u32);
}

bool VariableValue::equals(const VariableValue& other) const
{
    if (kind != other.kind)
        return false;
    switch (kind) {
    case PLC_STRING:
        // Equal ids settle it without a table lookup. Different ids prove nothing, because each
        // copy has its own entry, so the texts decide; ids 0 and -1 both read as empty and are
        // equal.
        return str_id == other.str_id || text() == other.text();
    case PLC_BOOL:
        return b == other.b;
    default:
        // Compares bit patterns, also for REAL, so 0.0 and -0.0 count as different and there is no
        // tolerance.
        return u32 == other.u32;
    }
}

void VariableValue::_discardIdString()
{
    VariableValue& v = *this;
    MIVO_ASSERT(kind == PLC_STRING);
    if (str_id > 0)
        StringTable::Remove(str_id);
    // A negative id owns nothing, so the destructor will not try to release the entry a second
    // time.
    str_id = -1;
    MIVO_ASSERT(v.str_id <= 0);
}

double VariableValue::shownNumber(int decimals) const
{
    switch (kind) {
    case PLC_REAL:
    case PLC_BOOL:
    case PLC_STRING:
        return asDouble();
    default: {
        const double raw = asDouble();
        // Integers are stored scaled by a power of ten: raw 1234 with 2 decimals is shown as
        // 12.34. The kinds handled above are not scaled.
        return decimals > 0 ? raw / pow10i(decimals) : raw;
    }
    }
}

std::string VariableValue::reprDecimal(const VariableDescr& descr, std::shared_ptr<DisplayUnit> native,
                                       std::shared_ptr<DisplayUnit> display) const
{
    if (kind == PLC_STRING)
        return text();
    if (kind == PLC_BOOL)
        return b ? "1" : "0";
    const bool converted = DisplayUnit::convertible(native, display);
    // The decimals are removed before the unit conversion, because the conversion works on the
    // shown number and not on the raw integer.
    const double shown = DisplayUnit::convert(shownNumber(descr.decimals), native, display);
    // A float without declared decimals has no fixed number of places, so it is printed with up to
    // seven significant digits.
    if (kind == PLC_REAL && descr.decimals <= 0) {
        if (!converted)
            return asString();
        return QString::number(shown, 'g', 7).toStdString();
    }
    // Fixed places for the rest: an INT of 1234 with 1 decimal and no unit conversion gives
    // "123.4". The decimals stay the same after a conversion, and a negative count prints none.
    return formatNumber(shown, descr.decimals > 0 ? descr.decimals : 0);
}

} // namespace Mivo
