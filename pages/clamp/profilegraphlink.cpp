#include "profilegraphlink.h"

#include "placeholderpages.h"
#include "processvalues.h"

#include <QMetaObject>

namespace PanelState {
int graphBuiltMode = -1;
int refreshTickCount = 0;
}

namespace {

// Calls a slot of the graph page that takes no argument, when the page has it.
void call(QObject* graph, const char* slot)
{
    const QByteArray signature = QByteArray(slot) + "()";
    if (graph->metaObject()->indexOfMethod(signature.constData()) >= 0)
        QMetaObject::invokeMethod(graph, slot, Qt::DirectConnection);
}

} // namespace

namespace ProfileGraphLink {

void rebuild(int profile)
{
    PageGraph* graph = PanelState::pageGraph;
    if (!graph)
        return;
    graph->profileMode = profile;
    call(graph, profile == Closing ? "buildClosingVector" : "buildOpeningVector");
    graph->buttonAddClicked();
}

void switchTo(int profile)
{
    PageGraph* graph = PanelState::pageGraph;
    if (!graph || graph->profileMode == profile)
        return;
    graph->profileMode = profile;
    graph->buttonAddClicked();
}

void moveMarker(double position)
{
    PageGraph* graph = PanelState::pageGraph;
    if (!graph || (PanelState::graphBuiltMode != Opening && PanelState::graphBuiltMode != Closing))
        return;
    const QByteArray signature("setMarkerPosition(double)");
    if (graph->metaObject()->indexOfMethod(signature.constData()) >= 0)
        QMetaObject::invokeMethod(graph, "setMarkerPosition", Qt::DirectConnection, Q_ARG(double, -position));
}

} // namespace ProfileGraphLink
