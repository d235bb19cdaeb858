/*
 * Describes the 50 cycle-history columns in one static table and answers look-ups on it by column
 * number. It also turns a stored float into cell text, a cycle record into its byte image and
 * back, and seeds the running statistics. Look-ups count columns from 1, while formatValue,
 * CycleRecord::values and the statistics arrays count from 0, so column 3 is index 2 there.
 */
#include "spccolumns.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// An entry has no number of its own: its place in kColumns is the column number minus one, so
// inserting or reordering rows renumbers the columns.
struct Column {
    const char* title;
    const char* panelText; // null: the title
    int decimals;
    const char* source;
};

// Columns 3 to 50 come from the controller's SPC block RvSpcVal03 ... RvSpcVal50.
const Column kColumns[SpcColumns::kCount] = {
    {"Counter Pieces", nullptr, 0, "RvPrdPcs"},
    {"Counter Pieces Waste", nullptr, 0, "RvPrdPcsW"},
    {"Cycle Time", nullptr, 3, "RvSpcVal03"},
    {"Injection Time", nullptr, 3, "RvSpcVal04"},
    {"Dosing Time", nullptr, 3, "RvSpcVal05"},
    {"Mould Opening Time", nullptr, 3, "RvSpcVal06"},
    {"Mould Closing Time", nullptr, 3, "RvSpcVal07"},
    {"Dosing End Position", nullptr, 2, "RvSpcVal08"},
    {"Mould Opened End Position", nullptr, 2, "RvSpcVal09"},
    {"Injection Pressure Start Holding", nullptr, 1, "RvSpcVal10"},
    {"Injection Position Start Holding", nullptr, 2, "RvSpcVal11"},
    {"Injection Holding Max Position", nullptr, 2, "RvSpcVal12"},
    {"Injection Holding Min Position", nullptr, 2, "RvSpcVal13"},
    {"Max Injection Speed", nullptr, 1, "RvSpcVal14"},
    {"Max Dosing Speed", nullptr, 0, "RvSpcVal15"},
    {"Max Dosing Back-Pressure", nullptr, 1, "RvSpcVal16"},
    {"Temperature Nozzle", nullptr, 1, "RvSpcVal17"},
    {"Temperature H 1", nullptr, 1, "RvSpcVal18"},
    {"Temperature H 2", nullptr, 1, "RvSpcVal19"},
    {"Temperature H 3", nullptr, 1, "RvSpcVal20"},
    {"Temperature H 4", nullptr, 1, "RvSpcVal21"},
    {"Temperature H 5", nullptr, 1, "RvSpcVal22"},
    {"Temperature H 6", nullptr, 1, "RvSpcVal23"},
    {"Temperature H 7", nullptr, 1, "RvSpcVal24"},
    {"Temperature H 8", nullptr, 1, "RvSpcVal25"},
    {"Temperature H 9", nullptr, 1, "RvSpcVal26"},
    {"Temperature H 10", nullptr, 1, "RvSpcVal27"},
    {"Temperature H 11", nullptr, 1, "RvSpcVal28"},
    {"Temperature H 12", nullptr, 1, "RvSpcVal29"},
    {"Temperature H 13", nullptr, 1, "RvSpcVal30"},
    {"Total Cycle Time", nullptr, 3, "RvSpcVal31"},
    {"Ejector Cycle time", nullptr, 3, "RvSpcVal32"},
    {"Injection Speed start Holding", nullptr, 1, "RvSpcVal33"},
    {"Ejector Forward End Position", nullptr, 2, "RvSpcVal34"},
    {"Total Cooling Time", nullptr, 2, "RvSpcVal35"},
    {"Injection Holding Time", nullptr, 3, "RvSpcVal36"},
    {"Injection Pressure Before Dosing ", nullptr, 1, "RvSpcVal37"},
    {"Injection Pressure After Dosing", nullptr, 1, "RvSpcVal38"},
    {"Injection Pressure After End Suckback", nullptr, 1, "RvSpcVal39"},
    {"Text 1", "Injection Max Pressure", 1, "RvSpcVal40"},
    {"Text 2", "Text 1", 0, "RvSpcVal41"},
    {"Text 3", "Text 2", 0, "RvSpcVal42"},
    {"Text 4", "Text 3", 0, "RvSpcVal43"},
    {"Tibar 1", "Text 4", 1, "RvSpcVal44"},
    {"Tibar 2", "Text 5", 1, "RvSpcVal45"},
    {"Tibar 3", "Temperature Resin Gate", 1, "RvSpcVal46"},
    {"Tibar 4", "Basic Injection Pressure", 1, "RvSpcVal47"},
    {"Clamp Force", nullptr, 1, "RvSpcVal48"},
    {"Date ", nullptr, 0, "RvSpcVal49"},
    {"Time", nullptr, 0, "RvSpcVal50"},
};

// Numbers outside 1 to 50 get the blank entry, so callers receive empty strings and 0 decimals
// instead of reading past the table: 1 gives kColumns[0], 50 gives kColumns[49], 0 and 51 give the
// blank. It is static because a reference to it is returned.
const Column& column(int n)
{
    static const Column none {"", "", 0, ""};
    return n >= 1 && n <= SpcColumns::kCount ? kColumns[n - 1] : none;
}

// Pads but does not cut: 7 becomes "07", 123 stays "123".
QString twoDigits(long v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

namespace SpcColumns {

// The number is not range-checked here. The two-digit padding matters, because the text must equal
// the variable's name.
QString selectionVariable(int n)
{
    return QStringLiteral("RSPCAddr%1").arg(n, 2, 10, QLatin1Char('0'));
}

const char* titleSource(int n)
{
    return column(n).title;
}

// The two texts differ for columns 40 to 47, which the panel names otherwise: column 41 has the
// title "Text 2" but the panel text "Text 1".
const char* panelTextSource(int n)
{
    const Column& c = column(n);
    return c.panelText ? c.panelText : c.title;
}

int decimals(int n)
{
    return column(n).decimals;
}

const char* sourceVariable(int n)
{
    return column(n).source;
}

// The index k counts from 0, hence the minus one against the column constants. The decimals come
// from the caller, not from the table, and are ignored for the date and the time.
QString formatValue(int k, float v, int decimalsK)
{
    if (k == kDateColumn - 1 || k == kTimeColumn - 1) {
        const double t = std::trunc(double(v));
        // NaN, infinities and magnitudes from 2e9 up become 0 before the cast, which would be
        // undefined for values a long cannot hold. Six-digit dates and times lie below 2^24, so a
        // float holds them exactly.
        const long g = std::isfinite(t) && std::fabs(t) < 2e9 ? long(t) : 0;
        // The last two digits are the day, the middle two the month, and the rest is the year
        // counted from 2000. A value of 0 therefore shows "00/00/2000".
        if (k == kDateColumn - 1)
            return QStringLiteral("%1/%2/%3").arg(twoDigits(g % 100), twoDigits((g % 10000) / 100)).arg(g / 10000 + 2000);
        // 93005 splits into 9, 3005 / 100 = 30 and 5, shown as "09:30:05".
        return QStringLiteral("%1:%2:%3").arg(twoDigits(g / 10000), twoDigits((g % 10000) / 100), twoDigits(g % 100));
    }
    return QString::number(double(v), 'f', decimalsK);
}

// Removes the prefix and reads the rest as a decimal number. The result is not limited to the
// table: "RSPCAddr99" gives 99 and a bare "7" gives 7, so a caller that indexes an array with it
// must check the range first.
int columnOfVariable(const QString& name)
{
    QString rest = name;
    rest.remove(QStringLiteral("RSPCAddr"));
    bool ok = false;
    const int n = rest.toInt(&ok, 10);
    return ok ? n : 0;
}

} // namespace SpcColumns

// The buffer must have room for kSize bytes: 50 floats of 4 bytes make 200, plus the 4 reserved
// ones. Value i starts at byte 4 * i, so the cycle time (index 2) fills bytes 8 to 11.
void CycleRecord::toBytes(unsigned char* out) const
{
    for (int i = 0; i < SpcColumns::kCount; ++i)
        qToLittleEndian<float>(values[i], out + 4 * i);
    // Cleared explicitly, so that whatever the caller's buffer held before does not end up in the
    // record.
    std::memset(out + 4 * SpcColumns::kCount, 0, 4);
}

// Reads the first 200 bytes and ignores the reserved four. The input needs no particular
// alignment.
CycleRecord CycleRecord::fromBytes(const unsigned char* in)
{
    CycleRecord r;
    for (int i = 0; i < SpcColumns::kCount; ++i)
        r.values[i] = qFromLittleEndian<float>(in + 4 * i);
    return r;
}

namespace PanelState {

SpcStatistics spcStatistics;

// The minimum and maximum arrays have no initialiser in the class, so they get their first values
// from reset.
SpcStatistics::SpcStatistics()
{
    reset();
}

// Range, mean, standard deviation and meanCycleTime are left alone and keep their last values.
void SpcStatistics::reset()
{
    samples = 0;
    for (int k = 0; k < SpcColumns::kCount; ++k) {
        // The seeds are deliberately the wrong way round, so the first ordinary sample replaces
        // both: 12.5 is below 10000000 and above -10000000. While there are no samples, the
        // minimum is greater than the maximum.
        minimum[k] = 10000000.0f;
        maximum[k] = -10000000.0f;
        sum[k] = 0.0f;
        sumSquares[k] = 0.0f;
    }
}

} // namespace PanelState
