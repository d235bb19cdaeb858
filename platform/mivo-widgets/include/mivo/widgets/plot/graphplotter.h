#pragma once
// A plot of data sets over a grid, with a cursor layer. Designer widget.
//
// Each data set is drawn over its own range() (so traces of different units share the
// area); the reference set (the cursor data set, else the first one) gives the grid
// labels, the cursor units and rangeChanged(). The plot area is the viewport less a
// border of plotMargin() pixels painted in marginColor.
//
// Grid: hMajorTics divisions along x, each split into hMinorTics parts; vMajorTics and
// vMinorTics along y (the form property "vMinorTics" is the same setting).
// Editable data sets show handles on their points, which the operator can drag.
#include "mivo/widgets/plot/cursorlayer.h"
#include "mivo/widgets/plot/dataset.h"

#include <QColor>
#include <QGraphicsView>
#include <QRectF>

#include <memory>
#include <string>
#include <vector>

namespace Mivo {
namespace Widgets {
namespace Plot {

class GraphPlotter : public QGraphicsView {
    Q_OBJECT
    Q_PROPERTY(QString variableName READ variableName WRITE setVariableName)
    Q_PROPERTY(int vMinorTics READ vMinorTics WRITE setVMinorTics)
    Q_PROPERTY(QColor bgColor READ bgColor WRITE setBgColor)
    Q_PROPERTY(bool axisEnable READ axisEnable WRITE setAxisEnable)
    Q_PROPERTY(QColor axisColor READ axisColor WRITE setAxisColor)
    Q_PROPERTY(QColor minorAxisColor READ minorAxisColor WRITE setMinorAxisColor)
    Q_PROPERTY(QColor marginColor READ marginColor WRITE setMarginColor)
    Q_PROPERTY(QColor cursorColor READ cursorColor WRITE setCursorColor)
    Q_PROPERTY(bool cursorTracking READ cursorTracking WRITE setCursorTracking)
public:
    explicit GraphPlotter(QWidget* parent = nullptr);
    ~GraphPlotter() override;

    // Creates a data set, keeps it and draws it from now on.
    std::shared_ptr<DataSet> createDataSet(std::string name, QColor colour, DataSet::Kind kind,
                                           InterpolatorParameters params = InterpolatorParameters());
    // The same with the kind as a number (2 polyline, 6 steps ...).
    std::shared_ptr<DataSet> createDataSet(std::string name, QColor colour, int kind,
                                           InterpolatorParameters params = InterpolatorParameters())
    {
        return createDataSet(std::move(name), colour, DataSet::Kind(kind), std::move(params));
    }
    // Draws an existing set too (a set already on the plot is not added twice).
    void addDataSet(std::shared_ptr<DataSet> set);
    // The first set of that name, or null.
    std::shared_ptr<DataSet> findDataSet(const std::string& name) const;
    void removeDataSet(std::shared_ptr<DataSet> set);
    // Removes every set of that name.
    void removeDataSet(const std::string& name);
    void removeAllDataSets();
    // Same as removeAllDataSets().
    void clear();
    const std::vector<std::shared_ptr<DataSet>>& dataSets() const { return m_sets; }

    std::shared_ptr<CursorLayer> cursorLayer() { return m_cursor; }
    void setCursorTracking(bool on, bool redraw);
    void setCursorTracking(bool on) { setCursorTracking(on, true); }
    bool cursorTracking() const { return m_cursorTracking; }
    // The set the tracking cursor follows (and the reference set).
    void setCursorDataSet(std::shared_ptr<DataSet> set);
    std::shared_ptr<DataSet> cursorDataSet() const;
    // The cursor data set when it is on the plot, else the first set, else null.
    std::shared_ptr<DataSet> referenceDataSet() const;

    void setHMajorTics(double n, bool redraw);
    void setHMinorTics(double n, bool redraw);
    void setVMajorTics(double n, bool redraw);
    void setVMinorTics(double n, bool redraw);
    void setVMinorTics(int n) { setVMinorTics(double(n), true); }
    int vMinorTics() const { return int(m_vMinor); }

    void redraw();

    QString variableName() const { return m_variableName; }
    // Kept for the forms; the plot binds no variable.
    void setVariableName(const QString& name) { m_variableName = name; }

    QColor bgColor() const { return m_bgColor; }
    void setBgColor(const QColor& c);
    bool axisEnable() const { return m_axisEnable; }
    void setAxisEnable(bool on);
    QColor axisColor() const { return m_axisColor; }
    void setAxisColor(const QColor& c);
    QColor minorAxisColor() const { return m_minorAxisColor; }
    void setMinorAxisColor(const QColor& c);
    QColor marginColor() const { return m_marginColor; }
    void setMarginColor(const QColor& c);
    QColor cursorColor() const { return m_cursorColor; }
    void setCursorColor(const QColor& c);

    // Border around the plot area, in pixels.
    int plotMargin() const { return m_plotMargin; }
    // The plot area in viewport coordinates.
    QRectF plotRect() const;
    // The range a set is drawn over: its range(), else its extent, widened when degenerate.
    static Range2D drawRange(DataSet& set);
    // Viewport position of a point of a set, and back.
    QPointF toViewport(DataSet& set, const Point& p) const;
    Point fromViewport(DataSet& set, const QPointF& pos) const;
    // Normalized plot position (0..1 from left and bottom) and back.
    QPointF normalized(const QPointF& viewportPos) const;
    QPointF fromNormalized(const QPointF& n) const;
    // The range rangeChanged() last reported.
    QRectF visibleRange() const { return m_lastRange; }

    QSize sizeHint() const override { return QSize(400, 300); }

signals:
    // The reference set's range: x = x lo, y = y lo, width and height the spans.
    void rangeChanged(QRectF range);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private slots:
    void setChanged();

private:
    void attach(const std::shared_ptr<DataSet>& set);
    void detach(const std::shared_ptr<DataSet>& set);
    void checkRange();
    void drawGrid(QPainter& p, const QRectF& area);
    void drawSet(QPainter& p, DataSet& set);
    void drawCursor(QPainter& p);

    std::vector<std::shared_ptr<DataSet>> m_sets;
    std::shared_ptr<CursorLayer> m_cursor;
    std::weak_ptr<DataSet> m_cursorSet;
    bool m_cursorTracking = false;
    QString m_variableName;
    QColor m_bgColor{30, 32, 40};
    bool m_axisEnable = true;
    QColor m_axisColor{120, 120, 120};
    QColor m_minorAxisColor{70, 70, 80};
    QColor m_marginColor{242, 242, 243};
    QColor m_cursorColor{235, 235, 235, 200};
    double m_hMajor = 10.0;
    double m_hMinor = 4.0;
    double m_vMajor = 10.0;
    double m_vMinor = 4.0;
    int m_plotMargin = 6;
    QRectF m_lastRange;
    std::weak_ptr<DataSet> m_dragSet;
    long m_dragIndex = -1;
};

} // namespace Plot
} // namespace Widgets
} // namespace Mivo
