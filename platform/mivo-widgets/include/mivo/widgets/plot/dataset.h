#pragma once
// One named curve of a GraphPlotter.
//
// The data model (fields, constructor, points(), extent(), empty()) follows the panel's
// own definition of the plot value types; the virtual operations below (ranges, scaling,
// visibility, file import/export, point replacement, editing) are the plot library's.
//
// Ranges: range() is the box the set is plotted over. With automatic scaling on an axis
// (the default), that axis follows extent() of the points; setXRange/setYRange set one
// axis explicitly and switch its automatic scaling off; setAutoScale(true) switches both
// back on and fits them at once.
//
// Kinds (how the curve is drawn between points):
//   2 Polyline   straight segments (also used for any value not listed here)
//   6 Steps      the value holds until the next point's x, then jumps
//   1 Spline     a Catmull-Rom curve through the points; "t" (0..1) is the tension
//   3 Ramp       steps whose jumps take "t" x-units (a ramp time), clipped to the step
//   5 Rounded    steps whose corners are rounded by the fraction "t" of each step
//
// Every operation with a trailing bool redraws the plot when it is true.
#include "mivo/widgets/plot/interpolatorparameters.h"
#include "mivo/widgets/plot/point.h"
#include "mivo/widgets/plot/range2d.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <cstdint>
#include <string>
#include <vector>

namespace Mivo {
namespace Widgets {
namespace Plot {

class DataSet : public QObject {
    Q_OBJECT
public:
    enum Kind : int32_t {
        Kind0 = 0,
        Spline = 1,
        Polyline = 2,
        Ramp = 3,
        Kind4 = 4,
        Rounded = 5,
        Steps = 6,
    };

    DataSet(std::string name, QColor colour, Kind kind, InterpolatorParameters params);
    ~DataSet() override;

    const std::string& name() const { return m_name; }
    Kind kind() const { return m_kind; }
    QColor colour() const { return m_colour; }
    const InterpolatorParameters& interpolatorParameters() const { return m_params; }

    // The point list; callers may change it and then call redraw().
    std::vector<Point>& points() { return m_points; }
    const std::vector<Point>& points() const { return m_points; }
    // The bounds widened by margin() percent (a copy of the bounds when the margin is 0).
    Range2D extent() const;
    // No points, or an empty extent.
    bool empty() const;
    // Bounding box of the points (empty without points).
    Range2D bounds() const { return m_bounds; }

    virtual Range2D range();
    virtual Range2D setRange(Range2D range, bool redraw);
    virtual Range xRange();
    virtual Range2D setXRange(Range range, bool redraw);
    virtual Range yRange();
    virtual Range2D setYRange(Range range, bool redraw);
    // Draws or hides the curve.
    virtual void setVisible(bool shown, bool redraw);
    virtual void redraw();
    virtual void setAutoScale(bool on, bool redraw);
    virtual void setAutoScaleX(bool on, bool redraw);
    virtual void setAutoScaleY(bool on, bool redraw);
    virtual double margin();
    // Percentage around the points' bounds; gives back the previous margin.
    virtual double setMargin(double percent, bool redraw);
    // Reads points written by save(): one "x,y" line each ('.' decimals; a first line
    // that is not a number pair is taken as a header and skipped). False when the file
    // cannot be read or holds a malformed line; the points are then left unchanged.
    virtual bool load(const QString& path, bool redraw, bool autoScale);
    // Writes the first count points (all when count exceeds the list) as "x,y" lines.
    // The bools and the double are accepted for the callers' sake and do not change the
    // format. False when the file cannot be written.
    virtual bool save(const QString& path, bool redraw, bool withX, bool withY, size_t count, double reserved);
    bool load(const std::string& path, bool redraw, bool autoScale)
    {
        return load(QString::fromStdString(path), redraw, autoScale);
    }
    bool load(const char* path, bool redraw, bool autoScale)
    {
        return load(QString::fromUtf8(path), redraw, autoScale);
    }
    bool save(const std::string& path, bool redraw, bool withX, bool withY, size_t count, double reserved)
    {
        return save(QString::fromStdString(path), redraw, withX, withY, count, reserved);
    }
    bool save(const char* path, bool redraw, bool withX, bool withY, size_t count, double reserved)
    {
        return save(QString::fromUtf8(path), redraw, withX, withY, count, reserved);
    }
    virtual void setPoints(const std::vector<Point>& points, bool redraw);
    // Pairs (x[i], y[i]); the longer list is cut to the shorter one.
    virtual void setPoints(const std::vector<double>& x, const std::vector<double>& y, bool redraw);
    // Whether the operator may drag the points on the plot.
    virtual void setEditable(bool on, bool redraw);
    // Marks the selected curve (drawn thicker).
    virtual void setSelected(bool on, bool redraw);

    bool isVisible() const { return m_visible; }
    bool isEditable() const { return m_editable; }
    bool isSelected() const { return (m_state & 1) != 0; }
    bool autoScaleX() const { return m_autoScaleX; }
    bool autoScaleY() const { return m_autoScaleY; }
    int lineWidth() const { return m_lineWidth; }

    // Moves one point (operator drag); emits pointsEdited() and changed().
    void movePoint(size_t index, const Point& to);

signals:
    // The set must be drawn again (points, range or looks changed).
    void changed();
    // The operator dragged a point.
    void pointsEdited();

private:
    void updateBounds();
    void fit();
    void notify(bool redraw);

    std::string m_name;
    Kind m_kind;
    QColor m_colour;
    std::vector<Point> m_points;
    bool m_autoScaleX = true;
    bool m_autoScaleY = true;
    Range2D m_range;
    Range2D m_bounds;
    double m_margin = 0.0;
    int32_t m_state = 0; // bit 0: selected
    InterpolatorParameters m_params;
    bool m_visible = true;
    int32_t m_reserved1 = 0;
    int32_t m_reserved2 = 0;
    bool m_editable = true;
    int32_t m_lineWidth = 2;
};

} // namespace Plot
} // namespace Widgets
} // namespace Mivo
