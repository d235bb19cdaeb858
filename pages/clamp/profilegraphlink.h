#pragma once
// How the clamp pages reach the one profile graph page (PanelState::pageGraph): rebuild a
// mould profile on it, switch it to a direction, move its clamp-position marker.
// Nothing happens while the graph page does not exist.
namespace ProfileGraphLink {

enum Profile { Opening = 1, Closing = 2 };

// Sets the graph page to the profile, rebuilds the profile's points from the store and asks
// the page to plot it (which it does only once loading has settled and while it is shown).
void rebuild(int profile);
// The same without the explicit rebuild, and only when the page shows another profile.
void switchTo(int profile);
// Moves the position marker to the actual clamp position (mm) while the graph shows a
// mould profile.
void moveMarker(double position);

} // namespace ProfileGraphLink

namespace PanelState {
// The profile mode whose data sets the graph page built last; -1 before the first plot.
extern int graphBuiltMode;
// Refresh ticks since the last page was created, held at 50 (written by the main window's
// refresh cycle); the profile graph is rebuilt only while it is above 49.
extern int refreshTickCount;
}
