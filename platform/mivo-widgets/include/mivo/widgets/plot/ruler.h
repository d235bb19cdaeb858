#pragma once
// A scale beside a GraphPlotter. Designer widget. The ruler does not keep the plotter
// alive: pass it a shared pointer with a no-op deleter to a plotter owned by its parent.
//
// It labels the range of its attached data set, or, without one, the range the plotter
// reports through rangeChanged() (connect it to updateSceneRect). Ticks: a labelled major
// tick every majorStep and a minor tick every minorStep, in data units; steps of 0 or
// below, or steps that would give more than one tick per pixel, draw no ticks of that kind.
//
// Placement: 0 right of the plot, 1 above, 2 left (vertical scale), 3 below (horizontal).
// labelsOffset: on a horizontal ruler, the distance in pixels from the plot-side edge to
// the labels' centre line (the sign is ignored); a vertical ruler puts its labels beside
// the ticks. Label setting: n >= 0 prints n decimals; n < 0 prints up to -n significant
// digits.
#include "mivo/widgets/plot/dataset.h"

#include <QColor>
#include <QGraphicsView>
#include <QPointer>
#include <QRectF>

#include <memory>

namespace Mivo {
namespace Widgets {
namespace Plot {

class GraphPlotter;

class Ruler : public QGraphicsView {
    Q_OBJECT
    Q_PROPERTY(QColor ticsColor READ ticsColor WRITE setTicsColor)
    Q_PROPERTY(QColor bgColor READ bgColor WRITE setBgColor)
    Q_PROPERTY(int labelsFontSize READ labelsFontSize WRITE setLabelsFontSize)
    Q_PROPERTY(int labelsOffset READ labelsOffset WRITE setLabelsOffset)
public:
    enum Placement { Right = 0, Top = 1, Left = 2, Bottom = 3 };

    explicit Ruler(QWidget* parent = nullptr);
    ~Ruler() override;

    void attachPlotter(std::shared_ptr<GraphPlotter> plotter);
    void attachDataSet(std::shared_ptr<DataSet> set, bool redraw);
    void setPlacement(int placement, bool redraw);
    int placement() const { return m_placement; }
    void setMajorStep(double step, bool redraw);
    void setMinorStep(double step, bool redraw);
    double majorStep() const { return m_major; }
    double minorStep() const { return m_minor; }
    void setLabelsSetting(int setting, bool redraw);
    int labelsSetting() const { return m_labelSetting; }

    QColor ticsColor() const { return m_ticsColor; }
    void setTicsColor(const QColor& c);
    QColor bgColor() const { return m_bgColor; }
    void setBgColor(const QColor& c);
    int labelsFontSize() const { return m_fontSize; }
    void setLabelsFontSize(int size);
    int labelsOffset() const { return m_offset; }
    void setLabelsOffset(int offset);

    // The range labelled now (lo, hi) along the ruler.
    Range labelledRange() const;
    // The label text of a value.
    QString labelText(double v) const;

    QSize sizeHint() const override;

public slots:
    void updateSceneRect(const QRectF& range);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool vertical() const { return m_placement == Left || m_placement == Right; }

    QPointer<GraphPlotter> m_plotter; // not kept alive by the ruler
    std::shared_ptr<DataSet> m_set;
    QMetaObject::Connection m_setConnection;
    QRectF m_sceneRange{0, 0, 1, 1};
    int m_placement = Bottom;
    double m_major = 0.0;
    double m_minor = 0.0;
    int m_labelSetting = -5;
    QColor m_ticsColor{140, 140, 140};
    QColor m_bgColor{220, 220, 220};
    int m_fontSize = 10;
    int m_offset = -15;
};

} // namespace Plot
} // namespace Widgets
} // namespace Mivo
