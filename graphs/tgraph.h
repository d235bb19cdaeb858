#pragma once
// Curve plot widget: up to 16 curves of (x, y) points over one shared X scale, each curve
// against a Y range of its own, with axes, ticks, labels and a dotted grid. Every paint
// redraws the whole widget into an off-screen pixmap and copies it in one go. The point
// lists belong to the caller; the widget only reads them (and frees only the empty list
// that setCurve made for a slot).
#include "curvepoints.h"

#include <QColor>
#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QWidget>

class QPainter;

class TGraph : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlots = 16;

    TGraph(QWidget* parent, QRect geometry, int da_x);
    ~TGraph() override;

    void setColors(const QColor& background, const QColor& plotArea, const QColor& foreground);
    void setYDivisions(int divisions);
    void setXScale(float xMin, float xMax, int decimals, int divisions, bool showLabels);
    void setCurve(int index, float yMin, float yMax, int decimals, const QColor& colour, bool showScale);
    void setCurvePoints(int index, CurvePoints* points, bool freeOld);

    // Read-outs of the settings.
    QRect plotRect() const { return m_plotRect; }
    float xMin() const { return m_xMin; }
    float xMax() const { return m_xMax; }
    int xDivisions() const { return m_xDivisions; }
    int yDivisions() const { return m_yDivisions; }
    bool curveEnabled(int index) const;
    float curveYMin(int index) const;
    float curveYMax(int index) const;
    QColor curveColour(int index) const;
    const CurvePoints* curvePoints(int index) const;
    QFont labelFont() const { return m_font; }

public slots:
    void chooseFont();
    void UpdateGraph();
    void setDrawingArea(QRect geometry, int da_x);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Slot {
        bool enabled = false;
        QColor colour;
        float yMin = 0.0f;
        float yMax = 0.0f;
        int decimals = 0;
        CurvePoints* points = nullptr;
        bool ownsPoints = false;
        int cursor = 0;
    };

    void setupCoordinates(QPainter& p) const;
    // Draws the curve of a slot from its draw cursor on; false when it asked for a repaint.
    void drawCurve(QPainter& p, int k);

    QFont m_font;
    QRect m_widgetRect;
    QRect m_plotRect;
    Slot m_slots[kSlots];
    int m_yDivisions = 2;
    bool m_showYScale[kSlots] = {};
    float m_xMin = 0.0f;
    float m_xMax = 0.0f;
    int m_xDecimals = 0;
    int m_xDivisions = 2;
    bool m_showXLabels = false;
    QColor m_background = Qt::white;
    QColor m_plotArea = Qt::white;
    QColor m_foreground = Qt::white;
    QPixmap m_kept; // the last full redraw, for UpdateGraph
};
