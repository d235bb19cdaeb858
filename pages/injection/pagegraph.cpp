/*
 * Turns stored set-points into curves for holding, opening, closing, filling and dosing, draws the
 * one chosen by mode, and can overlay a cam table read from the injection drive or show heater
 * curves instead. A build method fills vectors, makeDataSets creates the plotter's sets, and
 * buttonAddClicked ties both together. PanelState::graphBuiltMode records which mode the sets on
 * the plotter were made for; -1 forces new sets at the next draw. In holding mode the curve can be
 * dragged, and buttonRefreshClicked converts its points back into set-points.
 */
#include "pagegraph.h"
#include "ui_pagegraph.h"

#include "camtablereader.h"
#include "driveregisterlink.h"
#include "toastwidget.h"
#include "writegate.h"

#include "datastore.h"

#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/plot/graphplotter.h>

#include <QCheckBox>
#include <QDebug>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <cmath>

namespace PanelState {
// Full-scale factor for cam values: camReadDone multiplies a raw register by camScale / 4096.
float camScale = 1.0f;
}

using Mivo::Widgets::Plot::DataSet;
using Mivo::Widgets::Plot::GraphPlotter;
using Mivo::Widgets::Plot::InterpolatorParameters;
using Mivo::Widgets::Plot::Range;

namespace {

const QColor kProfileColour(255, 170, 127, 255);

// Resizes a list, appending zeros when it grows.
void fit(std::vector<double>& list, int size)
{
    // Values already in the list survive a resize, so a build method has to overwrite each point
    // it keeps. A negative size counts as 0.
    list.resize(size_t(std::max(size, 0)), 0.0);
}

// An index outside the list is ignored, which lets the build methods fill short curves without a
// separate check for each point.
void setAt(std::vector<double>& list, int i, double v)
{
    if (i >= 0 && size_t(i) < list.size())
        list[size_t(i)] = v;
}

} // namespace

PageGraph::PageGraph(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::PageGraph)
{
    ui->setupUi(this);
    // A new page has made no data sets yet, whatever an earlier page drew.
    PanelState::graphBuiltMode = -1;

    connect(ui->buttonAdd, &QPushButton::clicked, this, &PageGraph::buttonAddClicked);
    connect(ui->buttonRead, &QPushButton::clicked, this, &PageGraph::buttonReadClicked);
    connect(ui->buttonRefresh, &QPushButton::clicked, this, &PageGraph::buttonRefreshClicked);
    for (QAbstractButton* b : {static_cast<QAbstractButton*>(ui->buttonHeaters),
                               static_cast<QAbstractButton*>(ui->cBNz), static_cast<QAbstractButton*>(ui->cBZ1),
                               static_cast<QAbstractButton*>(ui->cBZ2), static_cast<QAbstractButton*>(ui->cBZ3),
                               static_cast<QAbstractButton*>(ui->cBZ4)})
        connect(b, &QAbstractButton::clicked, this, &PageGraph::buttonHeatersClicked);

    // time0 is kept hidden and serves here only to reach the data store.
    dataStore = ui->time0->dataStore();
    ui->time0->hide();
    mode = 0;
    ui->labelMsg->hide();
    ui->pbGraph->hide();

    // The heater sets are made once and held by the page, so they outlive their removal from the
    // plotter when buttonHeatersClicked hides a curve or makeDataSets clears the plot.
    auto heater = [](const char* name, const QColor& colour) {
        return std::make_shared<DataSet>(name, colour, DataSet::Kind(2), InterpolatorParameters());
    };
    nozzle = heater("nozzle", Qt::yellow);
    zone1 = heater("zone1", Qt::red);
    zone2 = heater("zone2", Qt::cyan);
    zone3 = heater("zone3", Qt::magenta);
    zone4 = heater("zone4", Qt::green);

    auto start = [](std::vector<double>& list, int size) {
        list.reserve(size_t(size));
        list.assign(size_t(size), 0.0);
    };
    start(holdingPressure, 11);
    start(holdingTime, 11);
    for (auto* list : {&camTimes, &camValuesA, &camValuesB})
        start(*list, kCamRows);
    for (auto* list : {&fillingPressure, &fillingPosition, &fillingSpeed, &backPressurePosition, &backPressure,
                       &dosingPosition, &dosingSpeed, &openingPosition, &closingPosition})
        start(*list, 22);
    start(openingSpeed, 23);
    start(closingSpeed, 23);
    // Five lists of 60 samples, in the order nozzle, zone 1 to zone 4; buttonHeatersClicked pairs
    // them with its boxes by this order.
    heaterTemperatures.assign(5, std::vector<double>());
    for (auto& list : heaterTemperatures)
        start(list, 60);
    start(heaterSampleNumbers, 60);
    // Two x values 0.001 apart with y from far below to far above the curves give a nearly
    // vertical line. The injection profile page moves it by changing x only.
    slideBarX = {0.999, 1.0, 0.999, 1.0};
    slideBarY = {-999.9, 999.9, -999.9, 999.9};

    xRange = new Range;
    yRange = new Range;
    backPressureRange = new Range;

    for (QCheckBox* box : {ui->cBNz, ui->cBZ1, ui->cBZ2, ui->cBZ3, ui->cBZ4})
        box->hide();

    animationButton = ui->pbAnimation;
    cursorLabels = {std::make_pair(ui->labelX1, ui->labelY1), std::make_pair(ui->labelX2, ui->labelY2),
                    std::make_pair(ui->labelX3, ui->labelY3), std::make_pair(ui->labelX4, ui->labelY4)};
    // Has to be set before the build calls below, because each of them writes its title through
    // this pointer.
    titleLabel = ui->labelGraph;

    // All vectors are filled now so that other pages can read them before anything is drawn. Any
    // maxFillingValuesChanged emitted here comes too early for a receiver outside the page to be
    // connected.
    buildHoldingVector();
    buildOpeningVector();
    buildClosingVector();
    buildFillingVector();
    buildDosingVector();
}

PageGraph::~PageGraph()
{
    // The cursor callback holds this page; drop it before the plotter outlives the page.
    if (auto cursor = plotter()->cursorLayer())
        cursor->setCallback(nullptr);
    delete xRange;
    delete yRange;
    delete backPressureRange;
    delete ui;
}

GraphPlotter* PageGraph::plotter() const
{
    return ui->mivoGraphPlotter;
}

// ---- store reads ----------------------------------------------------------------------------

int PageGraph::intValue(const char* name) const
{
    // Without a store a set-point reads as 0, so the build methods still run and produce curves of
    // a valid shape.
    return dataStore ? dataStore->getValueAsInt(name) : 0;
}

float PageGraph::floatValue(const std::string& name) const
{
    return dataStore ? dataStore->getValueAsFloat(name) : 0.0f;
}

// Member `digit` of a numbered series, read by name (the same value the store holds at the
// anchor's index plus the offset).
double PageGraph::series(const char* prefix, int digit) const
{
    return double(floatValue(prefix + std::to_string(digit)));
}

// A step count reduced by the modulo; a negative count from the controller counts as 0.
int PageGraph::count(const char* name, int modulo) const
{
    // The modulo keeps the digits built from the count between 0 and 9. With modulo 10 a count of
    // 9 stays 9 and 12 becomes 2; the holding profile uses 11 because it may have ten steps.
    const int n = intValue(name) % modulo;
    return n < 0 ? 0 : n;
}

// ---- curves from the set-points ---------------------------------------------------------------

void PageGraph::buildHoldingVector()
{
    // Draws time as negative values ending at 0, with step 0 at the right. Steps of 1000 and 2000
    // with raw pressures 500 and 300 give times {-3000, -3000, -1000, 0} and pressures {0, 30, 50,
    // 50}. With cam type 4 the pressures become {0, 0, 30, 50}, one point later. The list has n +
    // 2 elements, and both refreshVars of the profile page and buttonRefreshClicked depend on this
    // layout.
    titleLabel->setText(tr("Holding"));
    const int n = count("NPTrqInjH", 11);
    const bool startAligned = intValue("CamTypInjH") == 4;

    std::vector<double> T(size_t(n) + 1, 0.0), p(size_t(n) + 1, 0.0), C(size_t(n) + 1, 0.0);
    double sum = 0.0;
    for (int j = 0; j < n; ++j) {
        T[size_t(j)] = series("TimTInjH", j);
        sum += T[size_t(j)];
        C[size_t(j)] = sum;
    }
    // Pressure 0 is read even when there are no steps, because the last point uses p[0] in any
    // case.
    for (int j = 0; j < std::max(n, 1); ++j)
        p[size_t(j)] = series("TrqInjH", j) * 0.1;
    // An index of -1, which occurs when n is 0, stands for no elapsed time.
    auto cumulative = [&](int j) { return j >= 0 ? C[size_t(j)] : 0.0; };

    fit(holdingTime, n + 2);
    fit(holdingPressure, n + 2);
    setAt(holdingTime, 0, -cumulative(n - 1));
    setAt(holdingPressure, 0, 0.0);
    if (n >= 1) {
        setAt(holdingTime, 1, -cumulative(n - 1));
        setAt(holdingPressure, 1, startAligned ? 0.0 : p[size_t(n - 1)]);
    }
    for (int k = 2; k <= n; ++k) {
        setAt(holdingTime, k, -cumulative(n - k));
        setAt(holdingPressure, k, startAligned ? p[size_t(n - k + 1)] : p[size_t(n - k)]);
    }
    setAt(holdingTime, n + 1, 0.0);
    setAt(holdingPressure, n + 1, (startAligned && n == 0) ? 0.0 : p[0]);
    // Kept as the full time span, by which camReadDone scales the cam table's time column.
    holdingTotalTime = cumulative(n - 1);
}

void PageGraph::buildOpeningVector()
{
    // Positions are negated so that the stroke runs from the open position on the left to 0 on the
    // right. The series is read downwards from its high end: with n = 2 the speeds come from
    // digits 9, 8 and 7. The extra point at 0.1 brings the speed back to 0.
    titleLabel->setText(tr("Opening"));
    const int n = count("NPSpdClOp", 10);
    fit(openingPosition, n + 3);
    fit(openingSpeed, n + 3);
    setAt(openingPosition, 0, -double(floatValue("PosClOp")) * 0.01);
    setAt(openingSpeed, 0, 0.0);
    for (int k = 1; k <= n; ++k) {
        setAt(openingPosition, k, -series("PosSClOp", 9 - k) * 0.01);
        setAt(openingSpeed, k, series("SpdClOp", 10 - k) * 0.1);
    }
    setAt(openingPosition, n + 1, 0.0);
    setAt(openingSpeed, n + 1, series("SpdClOp", 9 - n) * 0.1);
    setAt(openingPosition, n + 2, 0.1);
    setAt(openingSpeed, n + 2, 0.0);
}

void PageGraph::buildClosingVector()
{
    // Uses the same negative axis as the opening curve but reads its series upwards, ending at
    // digit 9: with n = 2 the speeds come from digits 7, 8 and 9. The curve ends at position 0
    // without a return to zero speed, hence n + 2 points instead of n + 3.
    titleLabel->setText(tr("Closing"));
    const int n = count("NPSpdClCl", 10);
    fit(closingPosition, n + 2);
    fit(closingSpeed, n + 2);
    setAt(closingPosition, 0, -double(floatValue("PosClOp")) * 0.01);
    setAt(closingSpeed, 0, 0.0);
    for (int k = 1; k <= n; ++k) {
        setAt(closingPosition, k, -series("PosSClCl", 8 - n + k) * 0.01);
        setAt(closingSpeed, k, series("SpdClCl", 8 - n + k) * 0.1);
    }
    setAt(closingPosition, n + 1, 0.0);
    setAt(closingSpeed, n + 1, series("SpdClCl", 9) * 0.1);
}

void PageGraph::buildFillingVector()
{
    titleLabel->setText(tr("Filling"));
    const int n = count("NPSpdInjFl", 10);
    const int sbk = intValue("SModSbk");
    // The right end of the curve. For modes 0 and 1 it is the dosing position alone; for others
    // the suck-back distance is added, so raw values 8000 and 500 give 85 instead of 80.
    const double s = (sbk == 0 || sbk == 1) ? double(floatValue("PosDos")) * 0.01
                                            : (double(floatValue("PosDos")) + double(floatValue("PosSbkAfD"))) * 0.01;
    // The old maxima are kept so that the signal is sent only when one of them really changes,
    // although the search starts again from 0 on each build.
    const float keptSpeed = maxFillingSpeed;
    const float keptForce = maxFillingForce;
    maxFillingSpeed = 0.0f;
    maxFillingForce = 0.0f;

    fit(fillingPosition, n + 5);
    fit(fillingSpeed, n + 5);
    fit(fillingPressure, n + 5);
    // Writes one point to the three parallel lists and raises the maxima. Point 0 is left out of
    // the search; it has no speed or force.
    auto put = [this](int k, double position, double speed, double force) {
        setAt(fillingPosition, k, position);
        setAt(fillingSpeed, k, speed);
        setAt(fillingPressure, k, force);
        if (k >= 1) {
            if (speed > maxFillingSpeed)
                maxFillingSpeed = float(speed);
            if (force > maxFillingForce)
                maxFillingForce = float(force);
        }
    };
    put(0, double(floatValue("PosInjH")) * 0.01, 0.0, 0.0);
    // Point k takes its position from digit 9 - k but its speed and pressure from digit 10 - k.
    // With n = 2 the positions come from digits 8 and 7, the speeds from 9 and 8, and the point at
    // s then uses speed 7.
    for (int k = 1; k <= n; ++k)
        put(k, series("PosSInjFl", 9 - k) * 0.01, series("SpdInjFl", 10 - k) * 0.1, series("TrqInjFl", 10 - k) * 0.1);
    put(n + 1, s, series("SpdInjFl", 9 - n) * 0.1, series("TrqInjFl", 9 - n) * 0.1);
    // Three equal points 10 beyond the end bring both curves down to 0.
    for (int k = n + 2; k <= n + 4; ++k)
        put(k, s + 10.0, 0.0, 0.0);

    // The receiver gets whole numbers with the decimals cut off: a maximum of 45.5 is sent as 45.
    if (!(maxFillingSpeed == keptSpeed) || !(maxFillingForce == keptForce))
        emit maxFillingValuesChanged(int(maxFillingSpeed), int(maxFillingForce));
}

void PageGraph::buildDosingVector()
{
    titleLabel->setText(tr("Dosing"));
    const double end = double(floatValue("PosDos")) * 0.01;

    const int n = count("NPSpdDos", 10);
    fit(dosingPosition, n + 3);
    fit(dosingSpeed, n + 3);
    setAt(dosingPosition, 0, 0.0);
    setAt(dosingSpeed, 0, 0.0);
    // The last n steps of the series are used, ending at digit 9. Speeds are taken unscaled here,
    // while the back pressure below is stored with one decimal.
    for (int k = 1; k <= n; ++k) {
        setAt(dosingPosition, k, series("PosSDos", 8 - n + k) * 0.01);
        setAt(dosingSpeed, k, series("SpdDos", 8 - n + k));
    }
    setAt(dosingPosition, n + 1, end);
    setAt(dosingSpeed, n + 1, series("SpdDos", 9));
    // A second point at the same position makes the curve drop straight to 0 at the end of dosing.
    setAt(dosingPosition, n + 2, end);
    setAt(dosingSpeed, n + 2, 0.0);

    // Back pressure has its own step count and positions, so its lists can differ in length from
    // the speed lists.
    const int m = count("NPTrqDos", 10);
    fit(backPressurePosition, m + 3);
    fit(backPressure, m + 3);
    setAt(backPressurePosition, 0, 0.0);
    setAt(backPressure, 0, 0.0);
    for (int k = 1; k <= m; ++k) {
        setAt(backPressurePosition, k, series("PosBkPrDos", 8 - m + k) * 0.01);
        setAt(backPressure, k, series("BkPrDos", 8 - m + k) * 0.1);
    }
    setAt(backPressurePosition, m + 1, end);
    setAt(backPressure, m + 1, series("BkPrDos", 9) * 0.1);
    setAt(backPressurePosition, m + 2, end);
    setAt(backPressure, m + 2, 0.0);
}

// ---- drawing ------------------------------------------------------------------------------------

void PageGraph::makeDataSets()
{
    GraphPlotter* plot = plotter();
    // This also takes heater curves off the plotter; their sets live on in the page's members.
    plot->removeAllDataSets();
    interpolatorParameters = InterpolatorParameters("t", 0.1);
    if (mode == 0) {
        int kind = 2;
        // In holding mode the curve's interpolation follows the cam type, and type 1 also takes
        // its parameter from TSRmpInjH. Both are read only here, so a change of either shows after
        // the sets are made again, as repaintGraph arranges.
        switch (intValue("CamTypInjH")) {
        case 1:
            kind = 3;
            interpolatorParameters = InterpolatorParameters("t", double(floatValue("TSRmpInjH")));
            break;
        case 2:
            kind = 1;
            break;
        case 3:
            kind = 5;
            break;
        case 4:
            kind = 6;
            break;
        default:
            kind = 2;
            break;
        }
        dataset1 = plot->createDataSet("dataset1", kProfileColour, kind, interpolatorParameters);
    } else {
        dataset1 = plot->createDataSet("dataset1", kProfileColour, 6, InterpolatorParameters());
    }
    dataset2 = plot->createDataSet("dataset2", Qt::cyan, 6, InterpolatorParameters());
    dataset3 = plot->createDataSet("dataset3", Qt::yellow, 2, InterpolatorParameters());
    slideBar = plot->createDataSet("slideBar", Qt::blue, 2, InterpolatorParameters());
    // No set can be dragged at first; buttonAddClicked opens dataset1 for editing in holding mode
    // only.
    for (const DataSetPtr& set : {dataset1, dataset2, dataset3, slideBar})
        set->setEditable(false, true);
    // The callback holds a bare pointer to this page, which is why the destructor has to clear it.
    plot->cursorLayer()->setCallback(
        [this](GraphPlotter& p, Mivo::Widgets::Plot::Point cursor, Mivo::Widgets::Plot::CursorLayer::Pairs pairs) {
            cursorReadout(p, cursor, std::move(pairs));
        });
}

void PageGraph::buttonAddClicked()
{
    // The vectors are rebuilt even when nothing is drawn afterwards, since the injection profile
    // page reads the holding times from here while this page may be hidden.
    switch (mode) {
    case 0:
        buildHoldingVector();
        break;
    case 1:
        buildOpeningVector();
        break;
    case 2:
        buildClosingVector();
        break;
    case 3:
        buildFillingVector();
        break;
    case 4:
        buildDosingVector();
        break;
    default:
        break;
    }
    ui->pbGraph->hide();
    ui->labelMsg->hide();
    // Drawing waits for the 50th refresh tick and a visible page. Leaving here keeps
    // graphBuiltMode unchanged, so a later call still knows what is on the plotter.
    if (PanelState::refreshTickCount <= 49 || !isVisible())
        return;
    for (QCheckBox* box : {ui->cBNz, ui->cBZ1, ui->cBZ2, ui->cBZ3, ui->cBZ4})
        box->hide();
    // Sets are reused while the mode stays the same. A change of mode, a reset to -1 or a first
    // draw makes them again.
    if (mode != PanelState::graphBuiltMode || !dataset1)
        makeDataSets();
    PanelState::graphBuiltMode = mode;

    switch (mode) {
    case 0:
        dataset1->setEditable(true, true);
        dataset1->setPoints(holdingTime, holdingPressure, true);
        dataset1->setAutoScale(true, true);
        dataset1->setMargin(10.0, true);
        // The upper limit is the highest allowed pressure plus 20: a raw 1500 gives 170. The lower
        // limit of -10 keeps the zero line off the edge.
        yRange->hi(intValue("MaxHoldPrs") * 0.1 + 20);
        yRange->lo(-10);
        dataset1->setYRange(*yRange, true);
        // The bar takes over the curve's range, so this must follow setYRange; otherwise the bar
        // would be drawn to a different scale.
        slideBar->setRange(dataset1->range(), true);
        break;
    case 1:
    case 2: {
        const bool opening = mode == 1;
        dataset1->setPoints(opening ? openingPosition : closingPosition, opening ? openingSpeed : closingSpeed, true);
        dataset1->setMargin(10.0, true);
        dataset1->setAutoScale(true, true);
        if (opening)
            openingPosition.insert(openingPosition.begin(), -(intValue("PosClOp") * 0.01));
        yRange->hi(intValue("ClampMachineSpeed") * 0.1 + 20);
        yRange->lo(-10);
        dataset1->setYRange(*yRange, true);
        slideBar->setRange(dataset1->range(), true);
        break;
    }
    case 3: {
        dataset1->setPoints(fillingPosition, fillingSpeed, true);
        dataset1->setMargin(10.0, true);
        dataset1->setAutoScale(true, true);
        const int posDos = intValue("PosDos");
        if (!fillingPosition.empty()) {
            fillingPosition.insert(fillingPosition.begin(), 0.0);
            fillingPosition.pop_back();
            fillingPosition.pop_back();
            fillingPosition.push_back(posDos * 0.01);
        }
        const int sbk = intValue("SModSbk");
        // Leaves 20 free to the right of the curve's end, which is worked out by the same
        // suck-back rule as in buildFillingVector: a raw dosing position of 8000 gives an upper
        // limit of 100.
        if (sbk == 1 || sbk == 0)
            xRange->hi(posDos * 0.01 + 20);
        else
            xRange->hi((double(floatValue("PosDos")) + double(floatValue("PosSbkAfD"))) * 0.01 + 20);
        xRange->lo(0);
        qDebug() << "PosDos :" << posDos * 0.01;
        yRange->hi(intValue("InjMachineSpeed") * 0.1 + 10);
        yRange->lo(0);
        dataset1->setXRange(*xRange, true);
        dataset1->setYRange(*yRange, true);
        slideBar->setRange(dataset1->range(), true);
        break;
    }
    case 4: {
        dataset1->setPoints(dosingPosition, dosingSpeed, true);
        dataset2->setPoints(backPressurePosition, backPressure, true);
        dataset1->setMargin(10.0, true);
        dataset2->setMargin(10.0, true);
        dataset1->setAutoScale(true, true);
        dataset2->setAutoScale(true, true);
        yRange->hi(intValue("DosMachineSpeed") + 20);
        yRange->lo(-10);
        dataset1->setYRange(*yRange, true);
        // The upper limit comes from the store's maximum for the set-point, not from its present
        // value, so the scale does not jump with each edit. Back pressure has a range of its own
        // beside the speed range.
        const int maxBackPressure = dataStore ? dataStore->getMaxValue("BkPrDos9").asInt() : 0;
        backPressureRange->hi(maxBackPressure * 0.1 + 20);
        backPressureRange->lo(-10);
        dataset2->setYRange(*backPressureRange, true);
        slideBar->setRange(dataset1->range(), true);
        break;
    }
    default:
        break;
    }
}

void PageGraph::redrawCurrentGraph(int modeHint)
{
    ui->pbGraph->hide();
    ui->labelMsg->hide();
    const int built = PanelState::graphBuiltMode;
    // The short way needs the wanted, the current and the drawn mode to agree and the set to
    // exist. It draws the vectors as they stand, so a point changed directly by a caller shows.
    // The full way rebuilds the vectors from the store and loses such a change.
    if (mode != built || modeHint != built || built < 0 || built > 4 || !dataset1) {
        buttonAddClicked();
        return;
    }
    switch (built) {
    case 0:
        dataset1->setPoints(holdingTime, holdingPressure, true);
        break;
    case 1:
        dataset1->setPoints(openingPosition, openingSpeed, true);
        break;
    case 2:
        dataset1->setPoints(closingPosition, closingSpeed, true);
        break;
    case 3:
        dataset1->setPoints(fillingPosition, fillingSpeed, true);
        break;
    case 4:
        dataset1->setPoints(dosingPosition, dosingSpeed, true);
        if (dataset2)
            dataset2->setPoints(backPressurePosition, backPressure, true);
        break;
    }
}

void PageGraph::repaintGraph()
{
    // With -1 the next draw makes new data sets. If buttonAddClicked leaves early because the page
    // is hidden, the -1 remains and takes effect at the next visible draw.
    PanelState::graphBuiltMode = -1;
    buttonAddClicked();
}

void PageGraph::cursorReadout(GraphPlotter&, Mivo::Widgets::Plot::Point,
                              Mivo::Widgets::Plot::CursorLayer::Pairs pairs)
{
    // Each point goes to the label pair at the same place in the list. Points beyond the four
    // pairs are dropped, and labels without a point keep their last text.
    size_t i = 0;
    for (const auto& pair : pairs) {
        if (i >= cursorLabels.size())
            break;
        cursorLabels[i].first->setText(QStringLiteral(" X:%1").arg(pair.second.x(), 0, 'f', 1));
        cursorLabels[i].second->setText(QStringLiteral(" Y:%1").arg(pair.second.y(), 0, 'f', 1));
        ++i;
    }
}

// ---- cam table from the injection drive ------------------------------------------------------

void PageGraph::camDataSet(DataSetPtr& member, const char* name, const QColor& colour)
{
    // Outside the holding view (or before any view was made) the cam curve gets a fresh set.
    if (member && mode == 0)
        return;
    // The old set must leave the plotter before the member is overwritten, or its curve would
    // remain drawn without the page being able to reach it.
    if (member)
        plotter()->removeDataSet(member);
    member = plotter()->createDataSet(name, colour, 2, InterpolatorParameters());
    member->setEditable(false, true);
}

void PageGraph::camReadStarted()
{
    // The button stays disabled until camReadDone, so each way out of a read has to end there.
    ui->buttonRead->setEnabled(false);
    ui->labelMsg->setText(tr("Waiting for connection at the Injection Drive....."));
    ui->labelMsg->raise();
    ui->labelMsg->show();
    // repaint draws the message at once, without waiting for the event loop.
    ui->labelMsg->repaint();
}

void PageGraph::buttonReadClicked()
{
    // Both ways of reading fill camRegisters and share the message label, so only one may run at a
    // time.
    if (manualCamRead || isReadingCam())
        return;
    camReadStarted();
    // The injection drive by its unit, whatever drive the explorer page read last; in the
    // link's worker, the whole table by its deadline, each block shown as it arrives.
    manualCamRead = true;
    const bool queued = DriveRegisterLink::shared().request(
        CamTableReader::blockReads(DriveRegisterLink::kInjectionDriveUnit), CamTableReader::kDeadlineMs, this,
        [this](int done, int total) {
            ui->labelMsg->setText(tr("Connection OK! Receiving data...."));
            // Multiplying before dividing keeps the integer result exact enough: on a bar from 0
            // to 100, block 2 of 4 gives 50.
            ui->pbGraph->setValue(ui->pbGraph->minimum() + (ui->pbGraph->maximum() - ui->pbGraph->minimum()) * done / total);
            ui->pbGraph->show();
            ui->pbGraph->raise();
        },
        [this](const DriveRegisterLink::Result& result) {
            manualCamRead = false;
            // Only the whole blocks replace what the last read left.
            std::array<uint16_t, kCamRegisterCount> read{};
            // The blocks are copied into a temporary array first, and only the first total
            // registers move on. A read that stops early therefore leaves the rest of camRegisters
            // as it was.
            const int total = CamTableReader::copyBlocks(result, read.data());
            std::copy(read.begin(), read.begin() + total, camRegisters.begin());
            ui->pbGraph->hide();
            camReadDone(total);
        });
    // A request that was not queued ends here: the flag is cleared, and camReadDone(0) shows the
    // error text and enables the button again.
    if (!queued) {
        manualCamRead = false;
        camReadDone(0);
    }
}

void PageGraph::readCamInBackground()
{
    // The reader is made on first use, belongs to the page and is connected once; connecting on
    // each call would deliver the same result several times.
    if (!camReader) {
        camReader = new CamTableReader(this);
        connect(camReader, &CamTableReader::finished, this,
                [this](const CamTableReader::Registers& registers, int total) {
                    // Only the whole blocks replace what the last read left.
                    std::copy(registers.begin(), registers.begin() + total, camRegisters.begin());
                    camReadDone(total);
                });
    }
    if (isReadingCam())
        return;
    std::string host;
    int port = 0;
    camReadStarted();
    // start is tried only if the link supplies an address. When either step fails, camReadDone(0)
    // undoes camReadStarted.
    if (!DriveRegisterLink::shared().address(host, port)
        || !camReader->start(host, port, DriveRegisterLink::kInjectionDriveUnit))
        camReadDone(0);
}

bool PageGraph::isReadingCam() const
{
    return manualCamRead || (camReader && camReader->isReading());
}

void PageGraph::camReadDone(int total)
{
    // A partial table is not drawn: the error text stays visible and the curves on the plotter
    // remain as they were.
    if (total != kCamRegisterCount)
        ui->labelMsg->setText(tr("Connection Error! Check IP Connection and serial line!"));

    if (total == kCamRegisterCount) {
        // Converts a raw register to a plotted value: with camScale 1, a raw 2048 becomes 0.5.
        const double s = double(PanelState::camScale) / 4096.0;
        ui->labelMsg->setText(tr("Data received! Plotting graph...."));
        ui->pbGraph->setValue(0);
        ui->pbGraph->show();
        ui->pbGraph->raise();
        ui->labelMsg->repaint();

        camDataSet(dataset2, "dataset2", Qt::cyan);
        camDataSet(dataset3, "dataset3", Qt::yellow);

        double yA = 0.0;
        double yB = 0.0;
        // Three registers form one row: time, first value, second value. The row's number is i /
        // 3, so registers 6 to 8 fill element 2 of the lists. A raw time of 65535 stands for the
        // whole of holdingTotalTime.
        for (int i = 0; i <= kCamRegisterCount - 3; i += 3) {
            const size_t k = size_t(i / 3);
            ui->pbGraph->setValue(i);
            const double x = camRegisters[size_t(i)] * holdingTotalTime / 65535.0;
            if (i <= 767) { // the last row keeps the values of the row before it
                yA = camRegisters[size_t(i) + 1] * s;
                yB = camRegisters[size_t(i) + 2] * s;
            }
            camTimes[k] = x;
            camValuesA[k] = yA;
            camValuesB[k] = yB;
        }

        dataset2->setPoints(camTimes, camValuesA, true);
        // The cam curves take the profile's range so that they lie on the same axes; there is no
        // profile set if nothing has been drawn yet.
        if (dataset1)
            dataset2->setRange(dataset1->range(), true);
        dataset3->setPoints(camTimes, camValuesB, true);
        if (dataset1)
            dataset3->setRange(dataset1->range(), true);
        ui->labelMsg->hide();
        ui->pbGraph->hide();
    }
    // Runs after success and failure alike, which makes another read possible.
    ui->buttonRead->setEnabled(true);
}

// ---- holding write-back and heater curves ------------------------------------------------------

void PageGraph::buttonRefreshClicked()
{
    // Only the holding curve can be written back, and only if it has been drawn with at least one
    // point.
    if (!dataset1 || dataset1->empty() || mode != 0)
        return;
    if (!dataStore)
        return;
    const std::vector<Mivo::Widgets::Plot::Point> points = dataset1->points();
    const int N = int(points.size());
    // The steps are addressed as base index plus step, which relies on each series lying in
    // consecutive places in the store.
    const int timeBase = dataStore->indexOf("TimTInjH0");
    const int pressureBase = dataStore->indexOf("TrqInjH0");
    if (timeBase < 0 || pressureBase < 0)
        return;
    // With cam type 4 each pressure stands one point later on the curve (at the step's start).
    const bool startAligned = intValue("CamTypInjH") == 4;
    std::vector<std::pair<int, int>> writes; // store index, value
    // Reverses buildHoldingVector: a step's time is the distance between neighbouring points. From
    // {-3000, -3000, -1000, 0} with pressures {0, 30, 50, 50}, point 2 gives time 2000 for step 1
    // and raw pressure 500 for step 0, and point 3 gives time 1000 for step 0.
    double previous = 0.0;
    for (int k = 0; k < N; ++k) {
        const double x = points[size_t(k)].x();
        const double y = points[size_t(k)].y();
        const int time = int(std::nearbyint(x - previous));
        // Must happen before the skip below, because point 1 needs the x of point 0 although point
        // 0 itself is not written.
        previous = x;
        const int pressure = int(std::nearbyint(10.0 * y));
        if (k < 1 || k > 10)
            continue;
        // Only steps 0 to 9 of each series; a point beyond them would land on a neighbour.
        const int timeStep = N - 1 - k;
        const int pressureStep = startAligned ? N - 1 - k : N - 2 - k;
        if (timeStep >= 0 && timeStep <= 9)
            writes.emplace_back(timeBase + timeStep, time);
        if (pressureStep >= 0 && pressureStep <= 9)
            writes.emplace_back(pressureBase + pressureStep, pressure);
    }
    // One batch through the write gate: one refused value writes none of them, so the
    // profile never holds half of a dragged curve.
    WriteGate::Batch batch;
    for (const auto& w : writes)
        batch.set(w.first, w.second);
    const WriteGate::Result result = WriteGate::write(*dataStore, batch, WriteGate::Origin::Operator);
    if (!result.ok) {
        qWarning() << "PageGraph: holding points not written:" << result.refusal;
        showRefusal(result.refusal);
        return;
    }
    // A successful write takes away the message of an earlier refusal at once.
    if (refusal)
        refusal->hide();
}

void PageGraph::showRefusal(const QString& why)
{
    // The toast is made at the first refusal and reused, so its place and font are set only once.
    if (!refusal) {
        refusal = new toastwidget(this);
        refusal->setObjectName(QStringLiteral("refusal"));
        refusal->move(35, 80);
        // Two lines of a smaller size: the reason names the value and its limits.
        if (auto* text = refusal->findChild<QLabel*>()) {
            text->setWordWrap(true);
            QFont font = text->font();
            font.setPointSize(11);
            text->setFont(font);
        }
    }
    refusal->setMessage(tr("Points not written:") + QLatin1Char('\n') + why);
    refusal->show();
    refusal->raise();
    // With the toast as context, Qt drops the delayed call if the toast is destroyed within the
    // three seconds.
    QTimer::singleShot(3000, refusal, &QWidget::hide);
}

void PageGraph::buttonHeatersClicked()
{
    QCheckBox* const boxes[5] = {ui->cBNz, ui->cBZ1, ui->cBZ2, ui->cBZ3, ui->cBZ4};
    const std::shared_ptr<DataSet> sets[5] = {nozzle, zone1, zone2, zone3, zone4};
    for (QCheckBox* box : boxes)
        box->show();
    GraphPlotter* plot = plotter();
    // Finding dataset1 means that a profile graph is on the plotter. It is cleared, and -1 makes
    // the next profile draw create its sets again; it also stops the injection profile page from
    // moving the slide bar meanwhile.
    if (plot->findDataSet("dataset1")) {
        plot->removeAllDataSets();
        PanelState::graphBuiltMode = -1;
    }
    // Box, data set and temperature list belong together by index. A ticked box adds its set only
    // if it is not yet on the plotter and then refreshes the points; an unticked one removes it.
    for (int c = 0; c < 5; ++c) {
        const std::string& name = sets[c]->name();
        if (boxes[c]->isChecked()) {
            if (!plot->findDataSet(name))
                plot->addDataSet(sets[c]);
            // Stands in when there is no temperature list for this index, so the set is given no
            // temperatures and the lookup stays within the list.
            const std::vector<double> empty;
            sets[c]->setPoints(heaterSampleNumbers, size_t(c) < heaterTemperatures.size() ? heaterTemperatures[size_t(c)] : empty,
                               true);
            sets[c]->setAutoScale(true, true);
        } else if (plot->findDataSet(name)) {
            plot->removeDataSet(name);
        }
    }
}
