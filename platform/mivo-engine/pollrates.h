#pragma once
// Poll rates of the controller link: it reads at the fast rate only what is needed now and
// everything else at the slow rate.
//
// Link (ModbusConnector): a rate filter sorts every point before each poll pass:
//   - Fast: read in every pass (a pass every poll interval, 50 ms by default);
//   - Slow: read once per slow interval (1 s by default); the slow points are read a slice
//     per pass, after the fast ones, in register order and in whole requests, so that each is
//     read once per slow interval and no pass carries them all; a controller too slow for
//     that gets no more than 0.2 s of slow requests a pass (one at least), and the slow cycle
//     takes longer. Slow points that share a request with a fast one are read along with it
//     in every pass;
//   - Skip: not read.
// The first pass after each (re)connect reads every point that is not skipped; a point that
// turns fast is read in the next pass. Without a rate filter the poll filter decides (true
// fast, false skip), and without either every point is fast.
//
// Store (DataStore::start() installs its rate filter): a remote variable is read at the fast
// rate while it is needed:
//   - while its need count is above 0 (watchVariable / unwatchVariable): bound widgets raise
//     it while they are shown, so a page shown gets its values in the next fast pass;
//   - while code of the GUI thread read it (getValue*, getCString, getValueDecimalRepr)
//     within the read window (3 s by default): the main window's refresh cycle, the alarm
//     monitor and the services keep what they read every cycle fast without naming it;
//     reads under QuietReads (the widget library) and reads of other threads do not count;
//   - while its block's refresh is on (> 0).
// Its block's refresh off (< 0), or a position beyond the block's count, skips it; every
// other remote variable is slow. The store's slow interval stays at most 2 s, so the store,
// the OPC UA server and the reports never hold a value older than that for long.
#include <functional>

namespace Mivo {

class DataStore;
class ModbusConnector;

enum class PollRate { Skip, Slow, Fast };

// ---- link ------------------------------------------------------------------------------
// Asked in the link's worker thread for every point before each poll pass. Set before start().
using PollRateFilter = std::function<PollRate(int index)>;
void setPollRateFilter(ModbusConnector& link, PollRateFilter filter);
// Period of the slow points in ms (at least 1); taken at once, also while the link runs.
void setSlowPollInterval(ModbusConnector& link, int ms);
int slowPollInterval(const ModbusConnector& link);

// ---- store -------------------------------------------------------------------------------
// Need count of a variable (bad indices are ignored).
void watchVariable(DataStore& store, int index);
void unwatchVariable(DataStore& store, int index);
int watchCount(const DataStore& store, int index);
// The rate the store's link reads the variable at now.
PollRate pollRate(const DataStore& store, int index);
// How long a read of the GUI thread's code keeps a variable fast, in ms (default 3000).
void setReadWindow(DataStore& store, int ms);
// The store's slow interval: clamped to 1..2000 ms (default 1000).
void setSlowPollInterval(DataStore& store, int ms);

// While one lives, reads made by its thread do not count as reads of the GUI thread's code.
class QuietReads {
public:
    QuietReads();
    ~QuietReads();
    QuietReads(const QuietReads&) = delete;
    QuietReads& operator=(const QuietReads&) = delete;
};

} // namespace Mivo
