/*
 * Steers the one graph page through PanelState::pageGraph: the calls set its mode and ask it to
 * plot through buttonAddClicked(), or shift its marker line.
 */
#include "profilegraphlink.h"

#include "pagegraph.h"
#include "processvalues.h"

namespace PanelState {
int graphBuiltMode = -1;
int refreshTickCount = 0;
}

namespace ProfileGraphLink {

void rebuild(int profile)
{
    PageGraph* graph = PanelState::pageGraph;
    if (!graph)
        return;
    graph->mode = profile;
    if (profile == Closing)
        graph->buildClosingVector();
    else
        graph->buildOpeningVector();
    graph->buttonAddClicked();
}

void switchTo(int profile)
{
    PageGraph* graph = PanelState::pageGraph;
    if (!graph || graph->mode == profile)
        return;
    graph->mode = profile;
    graph->buttonAddClicked();
}

void moveMarker(double position)
{
    PageGraph* graph = PanelState::pageGraph;
    // Tests the mode last plotted, not graph->mode, which rebuild() and switchTo() set before the
    // plot is made.
    if (!graph || (PanelState::graphBuiltMode != Opening && PanelState::graphBuiltMode != Closing))
        return;
    const double x = -position;
    // The position is negated: 120 gives -120.001, -120, -120.001, -120.
    graph->slideBarX = {x - 0.001, x, x - 0.001, x};
    if (graph->slideBar)
        graph->slideBar->setPoints(graph->slideBarX, graph->slideBarY, true);
}

} // namespace ProfileGraphLink
