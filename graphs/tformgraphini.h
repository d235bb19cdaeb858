#pragma once
// Injection graph page: the filling phase of the last shot drawn against screw position and
// the holding phase against time, each with current and set speed and pressure. The graph
// server's client feeds it per record: graphClear, every addPoint, every addPointHolding.
#include "curvepoints.h"

#include <QFrame>

#include <memory>

namespace Mivo {
class DataStore;
}
namespace Ui {
class TFormGraphIni;
}
class QPushButton;
class TGraph;

class TFormGraphIni : public QFrame {
    Q_OBJECT
public:
    explicit TFormGraphIni(QWidget* parent = nullptr);
    ~TFormGraphIni() override;

    // The main window connects its clicked() to its page switch.
    QPushButton* pbGraphInj = nullptr;

    TGraph* fillingGraph() const { return m_filling; }
    TGraph* holdingGraph() const { return m_holding; }
    // Filling curves 0..3, then holding curves 0..3.
    const CurvePoints& curve(int graph, int slot) const { return m_points[graph * 4 + slot]; }

public slots:
    void graphClear(float start, float stop, float time_h_stop);
    void addPoint(float t, float pos, float speed, float prs, float setspeed, float setprs);
    void addPointHolding(float t, float pos, float speed, float prs, float setspeed, float setprs);
    void UpdTrace_OnChange(int state);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void readRanges();
    void applyPressureUnit();
    void setupCurves();
    CurvePoints& filling(int slot) { return m_points[slot]; }
    CurvePoints& holding(int slot) { return m_points[4 + slot]; }

    Ui::TFormGraphIni* ui;
    std::shared_ptr<Mivo::DataStore> m_store;
    QFrame* m_shapeFilling = nullptr;
    QFrame* m_shapeHolding = nullptr;
    TGraph* m_filling = nullptr;
    TGraph* m_holding = nullptr;
    bool m_graphDrawn = false; // a graph record gave the axes
    CurvePoints m_points[8];
    float m_pressureMax = 0.0f;
    float m_speedMax = 0.0f;
};
