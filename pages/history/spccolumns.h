#pragma once
// The 50 per-cycle process values of the cycle history (columns 1 to 50): selection
// variable, title, decimals, source variable and cell text; the cycle record; and the
// process-wide values the cycle history shares with the rest of the panel.
#include <QString>

#include <atomic>
#include <cstdint>

namespace SpcColumns {

constexpr int kCount = 50;
constexpr int kDateColumn = 49; // yyMMdd
constexpr int kTimeColumn = 50; // hhmmss

// "RSPCAddr01" ... "RSPCAddr50" (n = 1 to 50).
QString selectionVariable(int n);
// Source text of the column's title (the SPC data setting page's box text).
const char* titleSource(int n);
// Source text of the column's box on the history page's panel.
const char* panelTextSource(int n);
// Decimals of the column's cell text (0 for the date and the time).
int decimals(int n);
// The data-store variable whose value the column records.
const char* sourceVariable(int n);
// Cell text of value v of column index k (0 to 49): the date "dd/MM/yyyy" for k 48, the
// time "hh:mm:ss" for k 49, otherwise fixed-point with `decimalsK` decimals.
QString formatValue(int k, float v, int decimalsK);
// The column number of a selection variable name ("RSPCAddr07" -> 7), 0 when none.
int columnOfVariable(const QString& name);

} // namespace SpcColumns

// One machine cycle of the ring file "QHISTORY": 50 little-endian floats, 4 reserved bytes.
struct CycleRecord {
    static constexpr int kSize = 204;
    float values[SpcColumns::kCount] = {};
    // The record's bytes as stored (reserved bytes zero).
    void toBytes(unsigned char* out) const;
    static CycleRecord fromBytes(const unsigned char* in);
};

namespace PanelState {

// Industry 4.0 server address; empty or "no" switches the production event off. Defined
// with the OPC UA server's values, whose options page changes it.
extern QString industryServerUrl;
// The cycle-time mean the OPC UA server publishes (defined with its values).
extern std::atomic<float> spcCycleAverage;

// Running statistics of the cycle table, per SPC column (index = column - 1).
struct SpcStatistics {
    int samples = 0;
    float minimum[SpcColumns::kCount];
    float maximum[SpcColumns::kCount];
    float range[SpcColumns::kCount] = {};
    float mean[SpcColumns::kCount] = {};
    float stdDev[SpcColumns::kCount] = {};
    float sum[SpcColumns::kCount] = {};
    float sumSquares[SpcColumns::kCount] = {};
    // Mean of column 3 (cycle time) while shown; read by the OPC UA server's thread.
    std::atomic<float> meanCycleTime {0.0f};
    SpcStatistics();
    // Samples, minimum, maximum, sum and sum of squares back to their seeds.
    void reset();
};
extern SpcStatistics spcStatistics;

} // namespace PanelState
