/*
 * Shows the step fields that the point counts call for, keeps the shared PageGraph in line with
 * edits, and marks the running step while visible. Field signals pass through fillingPrfChanged or
 * holdingPrfChanged to refreshGraph, which sets the graph's mode and has it build and draw. The
 * graph page is reached through PanelState::pageGraph and may be missing, so its users check the
 * pointer. Values that follow from an operator's entry go through WriteGate, and only while
 * OperatorEntry reports that entry as being written. refreshVars reads the holding curve back from
 * the graph page to find the step.
 */
#include "injectorprofile.h"
#include "ui_injectorprofile.h"

#include "clamppictures.h"
#include "operatorentry.h"
#include "pagegraph.h"
#include "processvalues.h"
#include "writegate.h"

#include "datastore.h"

#include <QMouseEvent>
#include <QTimer>

#include <cmath>

const char* const injectorProfile::kHighlightStyle =
    "QWidget {\n background-color: rgba(216, 182, 146, 255);\n color: rgb(60, 60, 60);\n}";
const char* const injectorProfile::kNormalStyle = "QWidget {\n color: rgb(60, 60, 60);\n}";

namespace {
// Bit 21 of PanelState::statusFlags; refreshVars highlights steps only while it is set.
constexpr int kInjectionRunning = 0x200000;
}

using Mivo::Widgets::ComboBox;
using Mivo::Widgets::EditInteger;

injectorProfile::injectorProfile(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::injectorProfile)
{
    initClampPictures(); // the combo boxes' arrow picture
    ui->setupUi(this);
    // The page shows what lies within the main window's page area: the spare grids and
    // fields the form parks right of it are not scrolled to.
    setProperty("designedSize", QSize(696, height()));

    for (ComboBox* c : {ui->SpdInjFPNum, ui->TrqInjFPNum, ui->TrqInjHPNum})
        connect(c, &ComboBox::integerVariableValueChanged, this, &injectorProfile::prfNumChanged);
    for (EditInteger* e : {ui->Speed9, ui->Speed8, ui->Speed7, ui->Speed6, ui->Speed5, ui->Speed4, ui->Speed3,
                           ui->Speed2, ui->Speed1, ui->Speed0, ui->PosS9, ui->PosS8, ui->PosS7, ui->PosS6, ui->PosS5,
                           ui->PosS4, ui->PosS3, ui->PosS2, ui->PosS1, ui->PosS0, ui->Force9, ui->Force8, ui->Force7,
                           ui->Force6, ui->Force5, ui->Force4, ui->Force3, ui->Force2, ui->Force1, ui->Force0, ui->PosF0})
        connect(e, &EditInteger::integerVariableValueChanged, this, &injectorProfile::fillingPrfChanged);
    for (EditInteger* e : {ui->ForceH9, ui->ForceH8, ui->ForceH7, ui->ForceH6, ui->ForceH5, ui->ForceH4, ui->ForceH3,
                           ui->ForceH2, ui->ForceH1, ui->ForceH0, ui->TimeH9, ui->TimeH8, ui->TimeH7, ui->TimeH6,
                           ui->TimeH5, ui->TimeH4, ui->TimeH3, ui->TimeH2, ui->TimeH1, ui->TimeH0})
        connect(e, &EditInteger::integerVariableValueChanged, this, &injectorProfile::holdingPrfChanged);
    connect(ui->mivoED2_8, &EditInteger::integerVariableValueChanged, this, &injectorProfile::redrawHoldingGraph);
    connect(ui->CamTypInjH, &ComboBox::integerVariableValueChanged, this, &injectorProfile::camTypeChanged);
    connect(ui->mivoEditSrampTime, &EditInteger::integerVariableValueChanged, this, &injectorProfile::camTypeChanged);
    connect(ui->SelRampInj, &ComboBox::integerVariableValueChanged, this, &injectorProfile::setInjRampValue);

    // Any field of the form can supply the store, but only after setupUi. It may be null, so slots
    // that use it check first.
    store = ui->TimeH0->dataStore();

    // The fields of steps 5 to 9 start hidden. showSpeedColumns and showPressureColumns bring them
    // back when a count reaches them; the five labels are not shown again by this class.
    for (QWidget* w : {static_cast<QWidget*>(ui->Speed9), static_cast<QWidget*>(ui->Speed8),
                       static_cast<QWidget*>(ui->Speed7), static_cast<QWidget*>(ui->Speed6),
                       static_cast<QWidget*>(ui->Speed5), static_cast<QWidget*>(ui->PosS9),
                       static_cast<QWidget*>(ui->PosS8), static_cast<QWidget*>(ui->PosS7),
                       static_cast<QWidget*>(ui->PosS6), static_cast<QWidget*>(ui->PosS5),
                       static_cast<QWidget*>(ui->Force9), static_cast<QWidget*>(ui->Force8),
                       static_cast<QWidget*>(ui->Force7), static_cast<QWidget*>(ui->Force6),
                       static_cast<QWidget*>(ui->Force5), static_cast<QWidget*>(ui->label_40),
                       static_cast<QWidget*>(ui->label_41), static_cast<QWidget*>(ui->label_42),
                       static_cast<QWidget*>(ui->label_43), static_cast<QWidget*>(ui->label_44)})
        w->hide();

    refreshTimer = new QTimer(this);
    refreshTimer->setObjectName(QStringLiteral("refreshTimer"));
    connect(refreshTimer, &QTimer::timeout, this, &injectorProfile::refreshVars);
    refreshTimer->setInterval(100);

    // The index is looked up once because refreshVars needs it ten times a second. It stays -1
    // without a store, and the position then reads as 0.
    if (store)
        actPosIndex = store->indexOf("RActPosInj");

    connect(ui->SelHoldInj, &ComboBox::integerVariableValueChanged, this, &injectorProfile::hide_show_holding);
}

injectorProfile::~injectorProfile()
{
    delete ui;
}

// ---- step columns ------------------------------------------------------------------------------

void injectorProfile::showSpeedColumns(int n)
{
    // The count n is that of the points between the ends, so n + 1 columns show: n = 0 shows
    // column 0, n = 3 shows columns 0 to 3 and n = 9 shows all ten. An empty combo's index of -1
    // hides them all.
    EditInteger* const speeds[10] = {ui->Speed0, ui->Speed1, ui->Speed2, ui->Speed3, ui->Speed4,
                                     ui->Speed5, ui->Speed6, ui->Speed7, ui->Speed8, ui->Speed9};
    EditInteger* const ends[10] = {ui->PosS0, ui->PosS1, ui->PosS2, ui->PosS3, ui->PosS4,
                                   ui->PosS5, ui->PosS6, ui->PosS7, ui->PosS8, ui->PosS9};
    for (int k = 0; k < 10; ++k) {
        speeds[k]->setVisible(n >= k);
        ends[k]->setVisible(n >= k);
    }
}

// Counts as showSpeedColumns does, m + 1 columns for m. PosF0 is a single field that goes with
// column 0, so it disappears only for a negative m.
void injectorProfile::showPressureColumns(int m)
{
    EditInteger* const forces[10] = {ui->Force0, ui->Force1, ui->Force2, ui->Force3, ui->Force4,
                                     ui->Force5, ui->Force6, ui->Force7, ui->Force8, ui->Force9};
    for (int k = 0; k < 10; ++k)
        forces[k]->setVisible(m >= k);
    ui->PosF0->setVisible(m >= 0);
}

// Here h is the number of columns itself, unlike the two methods above: h = 3 shows columns 0 to
// 2, and h = 0 shows none.
void injectorProfile::showHoldingColumns(int h)
{
    EditInteger* const forces[10] = {ui->ForceH0, ui->ForceH1, ui->ForceH2, ui->ForceH3, ui->ForceH4,
                                     ui->ForceH5, ui->ForceH6, ui->ForceH7, ui->ForceH8, ui->ForceH9};
    EditInteger* const times[10] = {ui->TimeH0, ui->TimeH1, ui->TimeH2, ui->TimeH3, ui->TimeH4,
                                    ui->TimeH5, ui->TimeH6, ui->TimeH7, ui->TimeH8, ui->TimeH9};
    QLabel* const headings[10] = {ui->labelHolding0, ui->labelHolding1, ui->labelHolding2, ui->labelHolding3,
                                  ui->labelHolding4, ui->labelHolding5, ui->labelHolding6, ui->labelHolding7,
                                  ui->labelHolding8, ui->labelHolding9};
    for (int k = 0; k < 10; ++k) {
        forces[k]->setVisible(h > k);
        times[k]->setVisible(h > k);
        headings[k]->setVisible(h > k);
    }
}

// Columns lie 60 pixels apart, counted from PosS1: n = 0 puts the marker on PosS1 and n = 2 puts
// it 120 pixels to the right.
void injectorProfile::moveActInjector(int n)
{
    ui->actInjector->move(ui->PosS1->x() + 60 * n, ui->PosS1->y());
}

// Must run before numberStepLabels, which writes only the labels in use and would leave old
// numbers in the others.
void injectorProfile::clearStepLabels()
{
    for (QLabel* l : {ui->labelInjection1, ui->labelInjection2, ui->labelInjection3, ui->labelInjection4,
                      ui->labelInjection5})
        l->setText(QString());
}

void injectorProfile::numberStepLabels(int count)
{
    QLabel* const labels[5] = {ui->labelInjection1, ui->labelInjection2, ui->labelInjection3, ui->labelInjection4,
                               ui->labelInjection5};
    // The numbers are set flush with the last label. A count of 2 uses three labels, so labels 3,
    // 4 and 5 read 1, 2 and 3 and the first two stay empty. Counts above 3, and negative ones, use
    // all five.
    const int used = (count >= 0 && count <= 3) ? count + 1 : 5;
    for (int i = 0; i < used; ++i)
        labels[5 - used + i]->setText(QString::number(i + 1));
}

// ---- changes -----------------------------------------------------------------------------------

void injectorProfile::prfNumChanged(int num)
{
    // The combo is recognised by sender(), so this works only as a slot; a direct call from
    // outside a signal finds no sender and changes nothing.
    auto* combo = qobject_cast<ComboBox*>(sender());
    if (combo == ui->SpdInjFPNum) {
        showSpeedColumns(num);
        // The operator's count of filling points is the count of pressure points too; a
        // count from the controller or a recipe comes with the machine's own.
        if (store && OperatorEntry::isWriting(combo->variableIndex()))
            WriteGate::set(*store, "NPTrqInjFl", num, WriteGate::Origin::Derived);
        // The columns, the marker and the curve follow the new count whoever changed it; only the
        // store write above is kept for the operator's own entry.
        moveActInjector(num);
        showPressureColumns(num);
        fillingPrfChanged(num);
        clearStepLabels();
        numberStepLabels(num);
    } else if (combo == ui->TrqInjHPNum) {
        showHoldingColumns(num);
        holdingPrfChanged(num);
    }
}

void injectorProfile::refreshGraph(int profile)
{
    PageGraph* graph = PanelState::pageGraph;
    if (!graph)
        return;
    // The operator's first holding pressure is the first holding pressure outside the panel
    // too, in every language (machine data never depend on the interface language).
    if (store && OperatorEntry::isWriting(ui->ForceH0->variableIndex()))
        copyFirstHoldingPressure("TrqInjH0");
    // buttonAddClicked chooses what to build and draw by mode, so mode has to be set before it is
    // called. Profile 3 is the filling curve and 0 the holding curve.
    graph->mode = profile;
    if (profile == 3)
        graph->buildFillingVector();
    else
        graph->buildHoldingVector();
    graph->buttonAddClicked();
}

void injectorProfile::fillingPrfChanged(int)
{
    refreshGraph(3);
}

void injectorProfile::holdingPrfChanged(int)
{
    refreshGraph(0);
}

// The curve type and its parameter are read only when the data sets are made. repaintGraph forces
// new sets, whereas buttonAddClicked alone would keep the old ones if the holding curve was
// already drawn.
void injectorProfile::camTypeChanged(int)
{
    PageGraph* graph = PanelState::pageGraph;
    if (!graph)
        return;
    graph->mode = 0;
    graph->repaintGraph();
}

void injectorProfile::redrawHoldingGraph(int value)
{
    // Puts a new value into the curve's leftmost point without rebuilding the curve, so an empty
    // pressure list has to be ruled out before element 0 is written. A raw value of 505 is drawn
    // as 50.5.
    PageGraph* graph = PanelState::pageGraph;
    if (!graph || graph->holdingPressure.empty() || PanelState::currentLanguage == 4)
        return;
    // A pressure of one decimal, as every holding pressure.
    graph->holdingPressure[0] = value * 0.1;
    // This keeps the changed point only if the holding curve is the one on screen. Otherwise
    // redrawCurrentGraph rebuilds the vectors from the store, and buildHoldingVector sets point 0
    // back to 0.
    graph->redrawCurrentGraph(0);
}

void injectorProfile::hide_show_holding(int value)
{
    const int v = value;
    struct Group {
        QWidget* caption;
        QWidget* unit;
        QWidget* field;
        bool shown;
    };
    // Each set-point shows with its caption and unit for the modes listed. Mode 4 gives pressure
    // and position, 5 time alone, 3 position alone, 2 and 7 position and speed; any other mode,
    // such as 0, hides all four groups.
    const Group groups[4] = {
        {ui->labelPress, ui->unitPress, ui->mivoEdHoldPrs, v == 4},
        {ui->labelTime, ui->unitTime, ui->mivoEdHoldTime, v == 5},
        {ui->labelPos, ui->unitPos, ui->mivoEdHoldPos, v == 2 || v == 3 || v == 4 || v == 7},
        {ui->labelSpeed, ui->unitSpeed, ui->mivoEdHoldSpeed, v == 2 || v == 7},
    };
    for (const Group& g : groups)
        for (QWidget* w : {g.caption, g.unit, g.field})
            w->setVisible(g.shown);
}

// The caller must have checked the store, as refreshGraph does. If either the field's variable or
// the source name is unknown, nothing is written.
void injectorProfile::copyFirstHoldingPressure(const char* source)
{
    const int first = ui->mivoED2_8->variableIndex();
    const int from = store->indexOf(source);
    if (first < 0 || from < 0)
        return;
    WriteGate::set(*store, first, store->getValueAsInt(from), WriteGate::Origin::Derived);
}

// ---- injection ramp preset ---------------------------------------------------------------------

void injectorProfile::setInjRampSpeeds(int value)
{
    // Gives six ramps the same value in a single batch, so they are accepted or refused together.
    // It uses the store unchecked and relies on setInjRampValue for that.
    WriteGate::Batch batch;
    for (const char* name : {"SpdRmpInjFEnd", "SpdRmpInjF9", "SpdRmpInjF8", "SpdRmpInjF7", "SpdRmpInjF6", "SpdRmpInjF5"})
        batch.set(name, value);
    WriteGate::write(*store, batch, WriteGate::Origin::Preset);
}

void injectorProfile::setInjRampValue(int num)
{
    // The ramp preset the operator picks sets the ramps; a preset number that comes from the
    // controller or a recipe comes with the machine's own ramps.
    if (!store || !OperatorEntry::isWriting(ui->SelRampInj->variableIndex()))
        return;
    const int v = num;
    // Integer division drops the last digit, so 2500 and 2505 both give size 250.
    const int size = store->getValueAsInt("MIMachTons") / 10;
    // Preset 0 has no fixed numbers: it copies six stored Load values to the ramps they are paired
    // with, source first and target second in each pair.
    if (v == 0) {
        const char* const pairs[6][2] = {{"SpdRmpInjFLoadEnd", "SpdRmpInjFEnd"}, {"SpdRmpInjFLoad9", "SpdRmpInjF9"},
                                         {"SpdRmpInjFLoad8", "SpdRmpInjF8"},     {"SpdRmpInjFLoad7", "SpdRmpInjF7"},
                                         {"SpdRmpInjFLoad6", "SpdRmpInjF6"},     {"SpdRmpInjFLoad5", "SpdRmpInjF5"}};
        WriteGate::Batch batch;
        for (const auto& p : pairs)
            batch.set(p[1], store->getValueAsInt(p[0]));
        WriteGate::write(*store, batch, WriteGate::Origin::Preset);
        return;
    }
    if (v < 1 || v > 4)
        return;
    // The size selects the table's column. A size that is not listed leaves column at -1, and the
    // ramps then keep their present values.
    int column = -1;
    if (size == 80 || size == 120)
        column = 0;
    else if (size == 170)
        column = 1;
    else if (size == 250 || size == 330)
        column = 2;
    if (column < 0)
        return;
    // Rows are presets 1 to 4 and columns the size groups. Preset 3 at size 250 reads
    // speeds[2][2], so all six ramps are set to 3500.
    static const int speeds[4][3] = {{4000, 2500, 2000}, {5000, 3000, 2500}, {6500, 4500, 3500}, {9000, 6000, 4500}};
    setInjRampSpeeds(speeds[v - 1][column]);
}

// ---- show, hide, highlight ---------------------------------------------------------------------

void injectorProfile::showEvent(QShowEvent* event)
{
    // The counts may have changed while the page was hidden, so the columns, labels and marker are
    // set again from the combos' current indexes.
    const int n = ui->SpdInjFPNum->currentIndex();
    showSpeedColumns(n);
    clearStepLabels();
    numberStepLabels(n);
    moveActInjector(n);
    showPressureColumns(ui->TrqInjFPNum->currentIndex());
    // The combo's index starts at 0 while showHoldingColumns expects a number of columns, hence
    // the added 1: index 0 shows one column.
    showHoldingColumns(ui->TrqInjHPNum->currentIndex() + 1);
    refreshTimer->start(100);
    hide_show_holding(store ? store->getValueAsInt("SModHlInj") : 0);
    QFrame::showEvent(event);
}

void injectorProfile::hideEvent(QHideEvent* event)
{
    refreshTimer->stop();
    QFrame::hideEvent(event);
}

// Needs a store, which refreshVars checks before calling. A raw 2350 returns 23.5, and a field
// without a variable returns 0.
float injectorProfile::fieldValue(EditInteger* field) const
{
    // End positions are compared as the store holds them (hundredths of a millimetre), so
    // the highlight does not depend on the unit the fields show.
    const int index = field->variableIndex();
    return index >= 0 ? float(store->getValueAsFloat(index) * 0.01) : 0.0f;
}

void injectorProfile::refreshVars()
{
    if (!store)
        return;
    const float act = actPosIndex >= 0 ? float(store->getValueAsFloat(actPosIndex) * 0.01) : 0.0f;
    const bool injecting = (PanelState::statusFlags & kInjectionRunning) != 0;
    const QString highlight = QString::fromLatin1(kHighlightStyle);
    const QString normal = QString::fromLatin1(kNormalStyle);

    EditInteger* const speeds[5] = {ui->Speed0, ui->Speed1, ui->Speed2, ui->Speed3, ui->Speed4};
    EditInteger* const ends[6] = {ui->PosS0, ui->PosS1, ui->PosS2, ui->PosS3, ui->PosS4, ui->PosS5};
    // End positions rise with the column number, so step k runs from its own end position up to
    // that of column k + 1. With ends of 20 and 35 in columns 1 and 2, an actual position of 27.5
    // marks column 1. The last shown column has no upper limit. isVisibleTo asks about the field
    // within this page, whatever hides the page itself.
    for (int k = 4; k >= 0; --k) {
        EditInteger* next = ends[k + 1];
        const bool active = injecting && ends[k]->isVisibleTo(this) && fieldValue(ends[k]) <= act
                         && (fieldValue(next) > act || !next->isVisibleTo(this));
        speeds[k]->setStyleSheet(active ? highlight : normal);
        ends[k]->setStyleSheet(active ? highlight : normal);
    }

    // Elapsed holding time as negative milliseconds, the scale of the holding curve's x.
    const auto& held = ui->actHoldTime->variableDescr();
    // The raw value is scaled by the variable's own decimals: 125 with two decimals is 1.25 s,
    // which makes t -1250.
    const int heldIndex = ui->actHoldTime->variableIndex();
    const double seconds = heldIndex >= 0 ? store->getValueAsFloat(heldIndex) * std::pow(10.0, -held.decimals) : 0.0;
    const float t = float(-1000.0 * seconds);

    PageGraph* graph = PanelState::pageGraph;
    static const std::vector<double> none;
    // Without a graph page the empty list makes s 0, and then no holding step is marked.
    const std::vector<double>& holdingTime = graph ? graph->holdingTime : none;
    const int s = int(holdingTime.size());
    EditInteger* const forces[10] = {ui->ForceH0, ui->ForceH1, ui->ForceH2, ui->ForceH3, ui->ForceH4,
                                     ui->ForceH5, ui->ForceH6, ui->ForceH7, ui->ForceH8, ui->ForceH9};
    EditInteger* const times[10] = {ui->TimeH0, ui->TimeH1, ui->TimeH2, ui->TimeH3, ui->TimeH4,
                                    ui->TimeH5, ui->TimeH6, ui->TimeH7, ui->TimeH8, ui->TimeH9};
    // The curve stores time backwards, so step k starts at element s - k - 1 and ends at element s
    // - k - 2. Steps of 1000 and 2000 give {-3000, -3000, -1000, 0}; at t = -1250, step 1 is
    // active because t lies between -3000 and -1000. The test s > k + 1 comes first to keep both
    // indexes from going below 0.
    for (int k = 9; k >= 0; --k) {
        bool active = s > k + 1 && injecting && times[k]->isVisibleTo(this)
                   && holdingTime[size_t(s - k - 1)] >= t;
        if (active && k < 9)
            active = t > holdingTime[size_t(s - k - 2)] || !times[k + 1]->isVisibleTo(this);
        forces[k]->setStyleSheet(active ? highlight : normal);
        times[k]->setStyleSheet(active ? highlight : normal);
    }

    if (!graph)
        return;
    // The bar's x is the position in filling mode and the negative time in holding mode. The four
    // points pair x values 0.001 apart with the far low and far high y values of slideBarY, which
    // draws a nearly vertical line. In other modes x stays as it was.
    if (graph->mode == 3 || graph->mode == 0) {
        const double v = graph->mode == 3 ? double(act) : double(t);
        graph->slideBarX.resize(4);
        graph->slideBarX[0] = v - 0.001;
        graph->slideBarX[1] = v;
        graph->slideBarX[2] = v - 0.001;
        graph->slideBarX[3] = v;
    }
    // The mode last drawn can differ from the mode just chosen, so the bar is moved only while a
    // filling or holding graph is really on the plotter.
    if ((PanelState::graphBuiltMode == 0 || PanelState::graphBuiltMode == 3) && graph->slideBar)
        graph->slideBar->setPoints(graph->slideBarX, graph->slideBarY, true);
}

// ---- graph switching ---------------------------------------------------------------------------

void injectorProfile::switchGraph(int y)
{
    PageGraph* graph = PanelState::pageGraph;
    if (!graph)
        return;
    // A y of 149 or less selects the filling curve, 150 or more the holding curve.
    const int wanted = y < 150 ? 3 : 0;
    // Mouse moves call this repeatedly; leaving when the mode already fits avoids rebuilding the
    // graph on each of them.
    if (graph->mode == wanted)
        return;
    graph->mode = wanted;
    graph->buttonAddClicked();
}

void injectorProfile::mousePressEvent(QMouseEvent* event)
{
    switchGraph(event->pos().y());
    QFrame::mousePressEvent(event);
}

void injectorProfile::mouseMoveEvent(QMouseEvent* event)
{
    switchGraph(event->pos().y());
    QFrame::mouseMoveEvent(event);
}
