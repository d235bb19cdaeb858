#pragma once
// The drive status line of the axis set-up pages and the injection page: "Drive OK" in
// green while the drive's alarm word is 0, otherwise, in red, the texts of its active alarm
// bits (0 to 15), one a tick in rising order, or "Drive alarm" while only bits 16 and up
// are set (they carry no text of their own). The pages own the timer, the mask and the
// labels; a tick is here.
#include <QString>

class QLabel;
namespace Mivo {
class DataStore;
}

namespace DriveAlarmIndicator {

// Style sheets of the status line (both with their leading blank).
extern const char* const kAlarmStyle;
extern const char* const kOkStyle;

// Text of drive alarm code `bit` (0 to 15) in the drive diagnostics' translation context;
// empty for other codes.
QString alarmText(int bit);

// One tick: reads the alarm word at `wordIndex` of `store`, updates `line` and `shownMask`.
// `okText` and `noCodeText` are "Drive OK" and "Drive alarm" translated in the page's own
// context.
void tick(const Mivo::DataStore* store, int wordIndex, QLabel* line, int& shownMask,
          const QString& okText, const QString& noCodeText);

} // namespace DriveAlarmIndicator
