#pragma once
// The cursor of a GraphPlotter: a cross the operator places by touching the plot or moves
// step by step with moveCursor(). On every move the callback receives the plotter, the
// cursor position in the reference data set's units and, for every visible data set in
// the plotter's order, that set and the curve's point under the cursor.
//
// With cursor tracking on, the cursor sits on the points of the cursor data set: left and
// right go to the previous or next point, up and down do nothing. Without tracking it moves
// freely by 1/100 of the plot per step.
#include "mivo/widgets/plot/point.h"

#include <QPointF>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Mivo {
namespace Widgets {
namespace Plot {

class DataSet;
class GraphPlotter;

class CursorLayer {
public:
    using Pairs = std::vector<std::pair<std::shared_ptr<DataSet>, Point>>;
    using Callback = std::function<void(GraphPlotter&, Point, Pairs)>;

    enum Direction { Left = 0, Right = 1, Up = 2, Down = 3 };

    explicit CursorLayer(GraphPlotter* plotter);
    virtual ~CursorLayer();

    // Installs the callback and gives back the previous one.
    Callback setCallback(Callback callback);
    // One step in a direction (0 left, 1 right, 2 up, 3 down). False when it did not move.
    bool moveCursor(int direction);
    // Places the cursor at a viewport position of the plotter.
    void placeAt(const QPointF& viewportPos);
    // Hides the cursor.
    void hide();

    bool isShown() const { return m_shown; }
    // Position inside the plot area, 0..1 from left and from bottom.
    QPointF normalizedPosition() const { return m_pos; }
    // Cursor position in the reference data set's units (0..1 when there is none).
    Point position() const;
    // The sets and their points under the cursor, as the callback gets them.
    Pairs pairs() const;

private:
    void snapToTrackedSet(int step);
    void moved();

    QPointer<GraphPlotter> m_plotter;
    Callback m_callback;
    QPointF m_pos{0.5, 0.5};
    bool m_shown = false;
    long m_trackIndex = -1;
};

} // namespace Plot
} // namespace Widgets
} // namespace Mivo
