/*
 * Owns eight point lists, four plotted over position and four over time, and lends them to two
 * TGraph children that read them while painting. The scale limits come from the data store:
 * readRanges() fetches them and setupCurves() hands them on, so they run in that order. The
 * feeding slots append under the store's EnGraph flags without requesting a repaint, while
 * graphClear() empties the lists, sets new x axes and requests one. Without a store the limits are
 * zero and no points are taken.
 */
#include "tformgraphini.h"
#include "ui_tformgraphini.h"
#include "storewatch.h"

#include "processvalues.h"
#include "tgraph.h"

#include "datastore.h"

#include <mivo/widgets/checkbox.h>

#include <cmath>

namespace {

const QColor kSpeed(0, 127, 255);
const QColor kPressure(255, 0, 0);
const QColor kSetSpeed(0, 255, 0);
const QColor kSetPressure(255, 255, 0);

// Left margins of the plot areas in pixels. The filling graph needs room for its two visible y
// scales; the holding graph shows none.
constexpr int kFillingOffset = 100;
constexpr int kHoldingOffset = 15;

} // namespace

TFormGraphIni::TFormGraphIni(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::TFormGraphIni)
{
    ui->setupUi(this);
    pbGraphInj = ui->pbGraphInj;
    m_shapeFilling = ui->ShapeRiemp;
    m_shapeHolding = ui->ShapeMant;
    m_store = ui->cbCurrPrs->dataStore();

    readRanges();
    const float fillingEnd = m_store ? m_store->getValueAsFloat("PosInjH") * 0.01f : 0.0f;

    m_filling = new TGraph(this, m_shapeFilling->geometry(), kFillingOffset);
    m_filling->setColors(Qt::black, Qt::black, Qt::white);
    // The axis may fall from left to right: a stored position of 1500 makes it run from 70.0 to
    // 15.0.
    m_filling->setXScale(70.0f, fillingEnd, 1, 5, true);
    m_filling->setYDivisions(11);

    m_holding = new TGraph(this, m_shapeHolding->geometry(), kHoldingOffset);
    m_holding->setColors(Qt::black, Qt::black, Qt::white);
    m_holding->setXScale(0.0f, 5.0f, 1, 5, true);
    m_holding->setYDivisions(11);

    // setCurve() gives each slot a list of its own first; the loops below then free those and bind
    // the slots to m_points. Later calls of setupCurves() keep this binding, because setCurve()
    // creates a list only where none is set.
    setupCurves();
    for (int slot = 0; slot < 4; ++slot)
        m_filling->setCurvePoints(slot, &filling(slot), true);
    for (int slot = 0; slot < 4; ++slot)
        m_holding->setCurvePoints(slot, &holding(slot), true);

    for (Mivo::Widgets::CheckBox* box : {ui->cbCurrPrs, ui->cbCurrSpd, ui->cbSetPrs, ui->cbSetSpd})
        connect(box, &QCheckBox::stateChanged, this, &TFormGraphIni::UpdTrace_OnChange);
    if (m_store) {
        // The scales follow the controller's machine limits and unit system, also while shown;
        // the filling axis starts at the switch-over position until a graph gives its own.
        StoreWatch::follow(this, *m_store, {"MaxPrsSInj", "InjMachineSpeed"}, [this] {
            readRanges();
            setupCurves();
            update();
        }, StoreWatch::Later);
        StoreWatch::follow(this, *m_store, {"ConvUnitSel"}, [this] { applyPressureUnit(); });
        StoreWatch::follow(this, *m_store, {"PosInjH"}, [this] {
            if (!m_graphDrawn)
                m_filling->setXScale(70.0f, m_store->getValueAsFloat("PosInjH") * 0.01f, 1, 5, true);
        }, StoreWatch::Later);
    }
}

TFormGraphIni::~TFormGraphIni()
{
    // The graphs are child widgets and are deleted after m_points is gone. That works because they
    // do not own these lists and leave them alone in their destructor.
    delete ui;
}

// The store holds tenths: 1800 becomes 180.0. A limit of zero makes the y range empty, and TGraph
// then skips the curve.
void TFormGraphIni::readRanges()
{
    m_pressureMax = m_store ? m_store->getValueAsFloat("MaxPrsSInj") * 0.1f : 0.0f;
    m_speedMax = m_store ? m_store->getValueAsFloat("InjMachineSpeed") * 0.1f : 0.0f;
}

// The slot order differs between the graphs: filling starts with speed, holding with pressure.
// Code that appends or clears must use the same numbers. Current and set curves share one limit,
// so they can be compared directly, and one visible scale serves both.
void TFormGraphIni::setupCurves()
{
    m_filling->setCurve(0, 0.0f, m_speedMax, 0, kSpeed, true);
    m_filling->setCurve(1, 0.0f, m_pressureMax, 0, kPressure, false);
    m_filling->setCurve(2, 0.0f, m_speedMax, 0, kSetSpeed, false);
    m_filling->setCurve(3, 0.0f, m_pressureMax, 0, kSetPressure, true);
    m_holding->setCurve(0, 0.0f, m_pressureMax, 0, kPressure, false);
    m_holding->setCurve(1, 0.0f, m_speedMax, 0, kSpeed, false);
    m_holding->setCurve(2, 0.0f, m_pressureMax, 0, kSetPressure, false);
    m_holding->setCurve(3, 0.0f, m_speedMax, 0, kSetSpeed, false);
}

void TFormGraphIni::graphClear(float start, float stop, float time_h_stop)
{
    m_graphDrawn = true;
    // The lists are emptied in place, since the graphs hold pointers to them.
    for (CurvePoints& list : m_points)
        list.clear();
    m_filling->setXScale(start, stop, 1, 5, true);
    m_holding->setXScale(0.0f, time_h_stop, 1, 5, true);
    m_filling->update();
    m_holding->update();
}

void TFormGraphIni::addPoint(float t, float pos, float speed, float prs, float setspeed, float setprs)
{
    Q_UNUSED(t);
    if (!m_store)
        return;
    if (m_store->getValueAsBool("EnGraphCurSpd"))
        filling(0).append(pos, speed);
    if (m_store->getValueAsBool("EnGraphCurPrs"))
        filling(1).append(pos, prs);
    if (m_store->getValueAsBool("EnGraphSetSpd"))
        filling(2).append(pos, setspeed);
    if (m_store->getValueAsBool("EnGraphSetPrs"))
        filling(3).append(pos, std::fabs(setprs));
}

void TFormGraphIni::addPointHolding(float t, float pos, float speed, float prs, float setspeed, float setprs)
{
    if (!m_store)
        return;
    if (m_store->getValueAsBool("EnGraphCurPrs")) {
        // The current pressure goes into both graphs: over time here, and over position as a
        // continuation of the filling curve. The other values go to the holding graph only.
        holding(0).append(t, prs);
        filling(1).append(pos, prs);
    }
    if (m_store->getValueAsBool("EnGraphCurSpd"))
        holding(1).append(t, speed);
    if (m_store->getValueAsBool("EnGraphSetPrs"))
        holding(2).append(t, setprs);
    if (m_store->getValueAsBool("EnGraphSetSpd"))
        holding(3).append(t, setspeed);
}

void TFormGraphIni::UpdTrace_OnChange(int state)
{
    // Acts only when a check box reports Unchecked (0). A direct call has no sender and does
    // nothing.
    if (!qobject_cast<Mivo::Widgets::CheckBox*>(sender()) || state != 0)
        return;
    // The object names from the form choose the curve pair, so renaming a box there disables its
    // branch. Cleared points do not return when the box is checked again; the curves restart with
    // the next points.
    const QString name = sender()->objectName();
    if (name == QLatin1String("cbCurrPrs")) {
        filling(1).clear();
        holding(0).clear();
    } else if (name == QLatin1String("cbCurrSpd")) {
        filling(0).clear();
        holding(1).clear();
    } else if (name == QLatin1String("cbSetPrs")) {
        filling(3).clear();
        holding(2).clear();
    } else if (name == QLatin1String("cbSetSpd")) {
        filling(2).clear();
        holding(3).clear();
    }
}

void TFormGraphIni::showEvent(QShowEvent* event)
{
    readRanges();
    m_filling->setYDivisions(11);
    m_holding->setYDivisions(11);
    // Takes the frames' present geometry, so a layout change since construction is followed.
    m_filling->setDrawingArea(m_shapeFilling->geometry(), kFillingOffset);
    m_holding->setDrawingArea(m_shapeHolding->geometry(), kHoldingOffset);
    applyPressureUnit();
    QFrame::showEvent(event);
    // Passes on the limits read at the top; until this call the graphs keep their former y ranges.
    setupCurves();
}

void TFormGraphIni::applyPressureUnit()
{
    // The unit of the pressure numbers: press_nom is in kg/cm2 in the unit system 2.
    const int units = m_store ? m_store->indexOf("ConvUnitSel") : -1;
    // Without a store or that entry the index is -1 and the panel-wide setting decides. Only the
    // label changes; points and scales are not converted.
    const int system = units >= 0 ? m_store->getValueAsInt(units) : PanelState::unitSystem;
    ui->Label61->setText(system == 2 ? tr("Kg/cm2") : tr("MPa"));
}

void TFormGraphIni::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
}
