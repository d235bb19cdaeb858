/*
 * Runs a four-channel live trace plot and keeps the controller's trace switches in step with the
 * page. Ticking graphEnable leads through endLineGraph to plotGraph, which builds the data sets
 * and hands them to a LineGraphWorker; unticking asks the worker to stop, and onLineGraphStop
 * clears the plot once it has finished. Many slots serve several widgets and find their channel
 * from the last digit of the sender's name, so those names are part of the logic. Axis limits are
 * read from the data store, and operator switches go to it through WriteGate. Traces can also be
 * saved to CSV files and loaded back, with the source number carried in the file name.
 */
#include "formusergraphics.h"
#include "readonlyfiledialog.h"
#include "panellook.h"
#include "pressgate.h"
#include "ui_formusergraphics.h"
#include "storewatch.h"

#include "driveregisterlink.h"
#include "graphpictures.h"
#include "processvalues.h"
#include "tracedriveconstants.h"
#include "writegate.h"

#include "datastore.h"

#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/plot/graphplotter.h>
#include <mivo/widgets/plot/range.h>
#include <mivo/widgets/plot/ruler.h>

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QThread>
#include <QTimer>

#include <iostream>

using Mivo::Widgets::Plot::DataSet;
using Mivo::Widgets::Plot::GraphPlotter;
using Mivo::Widgets::Plot::InterpolatorParameters;
using Mivo::Widgets::Plot::Point;
using Mivo::Widgets::Plot::Range;

// Source index chosen for each channel, kept across a stop: endLineGraph fills it from the combos
// when plotting ends and writes it to the SLGCh variables when the operator starts plotting again.
int savedChannelSelection[kTraceChannels] = {1, 2, 40, 5};

namespace {

// Order matters: four groups of four, one entry per channel, addressed as a base from the enum
// below plus the zero-based channel. MaxYBase + 2 is 6, which is "MaxYTrace3".
const char* const kLimitNames[16] = {
    "MinYTrace1", "MinYTrace2", "MinYTrace3", "MinYTrace4", "MaxYTrace1", "MaxYTrace2",
    "MaxYTrace3", "MaxYTrace4", "MinXTrace1", "MinXTrace2", "MinXTrace3", "MinXTrace4",
    "MaxXTrace1", "MaxXTrace2", "MaxXTrace3", "MaxXTrace4"};
enum { MinYBase = 0, MaxYBase = 4, MinXBase = 8, MaxXBase = 12 };

const Qt::GlobalColor kTraceColours[kTraceChannels] = {Qt::green, Qt::cyan, Qt::magenta, Qt::yellow};
// The sources the controller traces while plotting is off.
const int kRestingChannels[kTraceChannels] = {1, 2, 40, 5};
constexpr int kSetKind = 2;

// The digit that ends a name, or -1.
int lastDigit(const QString& name)
{
    // Only the last character counts, so a name ending in 12 gives 2. Whether the digit is
    // zero-based (cbTrace0, sampleT0) or one-based (cbAutoScale1, zoom1) is for the caller to
    // know.
    if (name.isEmpty() || !name.back().isDigit())
        return -1;
    return name.back().digitValue();
}

// Factor from a raw speed count to the scaled speed. With maxSpeed 3000, driving 20 and motor 1, a
// raw 16384 becomes 3000 * 20 / 6000 = 10.
double speedFactor(int maxSpeed, float driving, float motor)
{
    // The casts come before the products, so the whole calculation runs in long double and is
    // narrowed once, at the end.
    return double(static_cast<long double>(maxSpeed) * driving / (static_cast<long double>(motor) * 16384 * 6000));
}

// A name part built from a text: only letters, digits, '.' and '_' stay.
QString fileNamePart(const QString& text)
{
    QString out;
    // Turning '-' into '_' is what keeps saved names readable by loadTraces, which splits them at
    // '-'. "12 - Pos" becomes "12___Pos" and stays a single field.
    for (const QChar c : text)
        out += (c.isLetterOrNumber() || c == QLatin1Char('.') || c == QLatin1Char('_')) && c != QLatin1Char('/')
                   ? c : QLatin1Char('_');
    return out;
}

// The leading decimal number of a text, 0 when it has none.
int leadingNumber(const QString& text)
{
    int end = 0;
    while (end < text.size() && text.at(end).isDigit())
        ++end;
    // "12_Speed" gives 12 and "Speed" gives 0. A run of digits too long for an int also gives 0,
    // because toInt() returns 0 on failure.
    return end == 0 ? 0 : text.left(end).toInt();
}

} // namespace

// Wires the page and fills the per-channel tables that the slots index. The order counts:
// unitLabels must be set before the combo signals are emitted by hand, and dataStore must be taken
// from mivoLabel before the limit variables are looked up.
formUserGraphics::formUserGraphics(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formUserGraphics)
{
    initGraphPictures();
    ui->setupUi(this);
    // The operator's area is the page's left part; the auxiliary widgets the form parks far
    // right of it are never scrolled to.
    setProperty("designedSize", QSize(696, 900));
    // Under a style sheet a child takes the application's font in place of its parent's:
    // each child gets its parent's font again (parents come first in the walk), with what
    // the form sets for it (a size, bold) kept.
    for (QWidget* child : findChildren<QWidget*>()) {
        QWidget* up = child->parentWidget();
        if (!up)
            continue;
        const QFont own = child->font();
        // The resolve mask tells which font properties were set on the child itself. Family, size
        // and weight are carried over when set; the rest comes from the parent.
        const uint set = own.resolve();
        QFont font = up->font();
        if (set & QFont::FamilyResolved)
            font.setFamily(own.family());
        if (set & QFont::SizeResolved)
            font.setPointSizeF(own.pointSizeF());
        if (set & QFont::WeightResolved)
            font.setWeight(own.weight());
        child->setFont(font);
    }
    // The axis settings' background picture is decoded when they are first opened.
    PanelLook::decodeSheetPicturesWhenShown(ui->frameSetAxis3);

    using Mivo::Widgets::EditInteger;
    const EditInteger* limitFields[16] = {
        ui->mivoEdMinY_1, ui->mivoEdMaxY_1, ui->mivoEdMinX_1, ui->mivoEdMaxX_1,
        ui->mivoEdMinY_2, ui->mivoEdMaxY_2, ui->mivoEdMinX_2, ui->mivoEdMaxX_2,
        ui->mivoEdMinY_3, ui->mivoEdMaxY_3, ui->mivoEdMinX_3, ui->mivoEdMaxX_3,
        ui->mivoEdMinY_4, ui->mivoEdMaxY_4, ui->mivoEdMinX_4, ui->mivoEdMaxX_4};
    // One slot serves all sixteen fields; it works out the channel and axis from the sender's
    // variable name, so the order of this array has no effect.
    for (const EditInteger* field : limitFields)
        connect(field, &EditInteger::integerVariableValueChanged, this, &formUserGraphics::minMaxChanged);
    // Connected to clicked, not toggled: applyTraceOptions sets these boxes from the store with
    // setChecked, which emits no clicked, so following the controller never writes back to it. The
    // lambda drops the signal's bool, and sender() still works inside autoScaleChanged.
    for (QCheckBox* box : {ui->cbAutoScale1, ui->cbAutoScale2, ui->cbAutoScale3, ui->cbAutoScale4})
        connect(box, &QCheckBox::clicked, this, [this] { autoScaleChanged(); });
    // Here toggled is wanted: plotting has to start and stop also when applyTraceOptions changes
    // the box from the stored value. endLineGraph sorts out which changes are the operator's.
    connect(ui->graphEnable, &QCheckBox::toggled, this, &formUserGraphics::endLineGraph);
    // Plotting and each channel's auto scale are the controller's switches, and saving every
    // trace writes files: a touch that the gate refuses never reaches the box (it says why),
    // so a refused switch changes nothing. Unticking "Graph Saving" stops writing: anybody.
    PressGate::install(this, {ui->graphEnable, ui->cbAutoScale1, ui->cbAutoScale2, ui->cbAutoScale3, ui->cbAutoScale4,
                              ui->graphSaving},
                       [this](QAbstractButton* box) {
                           // Without a data store there is no controller to ask, so the touch goes
                           // through.
                           if (!dataStore)
                               return true;
                           // The gate is asked before the box changes, so the state being
                           // requested is the opposite of the present one: an unticked graphEnable
                           // asks to write 1.
                           const bool on = !box->isChecked();
                           if (box == ui->graphSaving)
                               return !on || WriteGate::mayChange(*dataStore, box->text());
                           return WriteGate::mayWrite(*dataStore, switchVariable(box), on ? 1 : 0);
                       });
    parkedFieldsVisible(false);
    // applyTraceScale writes to these labels, and the first call comes from the emitted combo
    // signals below, so they have to be filled by then.
    unitLabels[0] = ui->labelUnit1;
    unitLabels[1] = ui->labelUnit2;
    unitLabels[2] = ui->labelUnit3;
    unitLabels[3] = ui->labelUnit4;

    Mivo::Widgets::ComboBox* combos[kTraceChannels] = {ui->cbTrace0, ui->cbTrace1, ui->cbTrace2, ui->cbTrace3};
    for (auto* combo : combos)
        connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &formUserGraphics::repaintTrace);
    for (EditInteger* field : {ui->sampleT0, ui->sampleT1, ui->sampleT2, ui->sampleT3})
        connect(field, &EditInteger::integerVariableValueChanged, this, &formUserGraphics::sampleTimeChanged);
    connect(ui->pbZoomOut, &QPushButton::clicked, this, &formUserGraphics::zoomOutClicked);
    connect(ui->pbDown, &QPushButton::clicked, this, &formUserGraphics::cursorDown);
    connect(ui->pbUp, &QPushButton::clicked, this, &formUserGraphics::cursorUp);
    connect(ui->pbRight, &QPushButton::clicked, this, &formUserGraphics::cursorRight);
    connect(ui->pbLeft, &QPushButton::clicked, this, &formUserGraphics::cursorLeft);
    // Emitted by hand so that repaintTrace works out each channel's first scale and unit. The
    // emission has to come from the combo itself, as repaintTrace finds its channel through
    // sender().
    for (auto* combo : combos)
        emit combo->currentIndexChanged(combo->currentIndex());

    EditInteger* sampleFields[kTraceChannels] = {ui->sampleT0, ui->sampleT1, ui->sampleT2, ui->sampleT3};
    // The fields' signal reports only later changes, so the starting values are read from their
    // texts.
    for (int i = 0; i < kTraceChannels; ++i)
        traceSampleTimes[i] = sampleFields[i]->text().toInt();

    for (QAbstractButton* b : std::initializer_list<QAbstractButton*>{ui->ckbTrack, ui->zoom1, ui->zoom2, ui->zoom3, ui->zoom4})
        connect(b, &QAbstractButton::clicked, this, &formUserGraphics::myCursorTracking);
    connect(ui->pbSave, &QPushButton::clicked, this, &formUserGraphics::saveTraces);
    connect(ui->pbLoad, &QPushButton::clicked, this, &formUserGraphics::loadTraces);

    // The hidden label serves as the page's way to the data store. The pointer can be null, and
    // the code tests it before use.
    dataStore = ui->mivoLabel->dataStore();
    ui->mivoLabel->hide();
    QLabel* readouts[8] = {ui->labelX1, ui->labelY1, ui->labelX2, ui->labelY2,
                           ui->labelX3, ui->labelY3, ui->labelX4, ui->labelY4};
    std::copy(readouts, readouts + 8, cursorLabels);
    std::copy(combos, combos + kTraceChannels, traceCombos);

    for (int i = 0; i < 16; ++i) {
        // -1 marks a limit the store doesn't have; limit() then returns 0 and makes no lookup.
        limitVariables[i] = -1;
        if (dataStore && dataStore->indexOf(kLimitNames[i]) >= 0)
            limitVariables[i] = dataStore->getDescription(std::string(kLimitNames[i])).index;
    }

    // Rulers: the time axis in fifths of a 2000-sample trace, the value axis in fifths of the
    // parked limits' span.
    const auto plot = plotter();
    ui->mivoHRuler->attachPlotter(plot);
    ui->mivoHRuler->setPlacement(3, true);
    // A fifth of 2000 samples is 400, so a sample time of 5 gives major steps of 2000 and minor
    // steps of 400. Channel 0 sets the scale until a trace is selected or its range changes.
    const double hMajor = traceSampleTimes[0] * 400.0;
    ui->mivoHRuler->setMajorStep(hMajor, true);
    ui->mivoHRuler->setMinorStep(hMajor * 0.2, true);
    ui->mivoHRuler->setLabelsSetting(-5, true);
    const double span = ui->mivoEdMaxY->text().toDouble() - ui->mivoEdMinY->text().toDouble();
    ui->mivoRuler->setPlacement(2, true);
    ui->mivoRuler->attachPlotter(plot);
    ui->mivoRuler->setMajorStep(span * 0.2, true);
    ui->mivoRuler->setMinorStep(span * 0.2 * 0.2, true);
    traceButtons[0] = ui->zoom1;
    traceButtons[1] = ui->zoom2;
    traceButtons[2] = ui->zoom3;
    traceButtons[3] = ui->zoom4;
    ui->frameSetAxis->hide();

    // saveNewTrace writes into this folder, relative to the working directory, so it is made
    // before a trace can be saved.
    if (!QDir(QStringLiteral("./graphs")).exists())
        QDir(QStringLiteral(".")).mkdir(QStringLiteral("graphs"));

    ui->labelGraphSaving->setText(QStringLiteral("0"));
    savedCount = 0;
    // Six points form three upright strokes side by side, which draw the trigger as a thick
    // vertical line. The Y values run far past ordinary limits so that the strokes cross the whole
    // view; traceSelected later moves the X values.
    triggerX = {999.9, 999.9, 1000.0, 1000.0, 1000.1, 1000.1};
    triggerY = {-99999.9, 99999.9, -99999.9, 99999.9, -99999.9, 99999.9};
    // The widget numbers don't follow the channel order: _11 and _12 belong to channels 0 and 1,
    // _9 and _10 to channels 2 and 3. Keep this table in step with the form.
    EditInteger* postFields[kTraceChannels] = {ui->mivoEditInteger_11, ui->mivoEditInteger_12,
                                               ui->mivoEditInteger_9, ui->mivoEditInteger_10};
    for (int i = 0; i < kTraceChannels; ++i) {
        postTriggerVariables[i] = postFields[i]->variableIndex();
        sampleTimeVariables[i] = sampleFields[i]->variableIndex();
    }
    if (dataStore) {
        // The plotting options follow the controller's, also while the page is shown.
        StoreWatch::follow(this, *dataStore,
                           {"GraphEnable", "AutoScale1Enable", "AutoScale2Enable", "AutoScale3Enable", "AutoScale4Enable"},
                           [this] { applyTraceOptions(); }, StoreWatch::Later);
        // The channels' scales and units follow the unit system and the drive constants; the
        // set-up pages work the constants out from the same changes first.
        StoreWatch::follow(this, *dataStore,
                           {"ConvUnitSel", "MNomTrqInj", "SpdMaxMInj", "DrShfRevInj", "MoShfRevInj", "EncPlRevInj",
                            "ScrPlDmtInj", "SpdMaxMDos", "DrShfRevDos", "MoShfRevDos", "SpdMaxMCl", "RActNomTrqCl",
                            "DrShfRevCl", "MoShfRevCl", "SpdMaxMEj", "RActNomTrqEj", "DrShfRevEj", "MoShfRevEj"},
                           [this] {
                               // Several of these variables can change together; the flag folds
                               // their notices into one pass on the next turn of the event loop.
                               // It is cleared before the rescale, so a change arriving later
                               // schedules a new pass.
                               if (rescalePending)
                                   return;
                               rescalePending = true;
                               QTimer::singleShot(0, this, [this] {
                                   rescalePending = false;
                                   for (int channel = 0; channel < kTraceChannels; ++channel)
                                       if (traceCombos[channel])
                                           applyTraceScale(channel, traceCombos[channel]);
                               });
                           },
                           StoreWatch::Later);
    }
}

formUserGraphics::~formUserGraphics()
{
    // A running worker hands its traces to this page's sets: end it before they go.
    if (workerGuard) {
        // stop() only asks the worker to end; the wait() that follows makes sure its thread has
        // finished before the sets and the ui are destroyed.
        workerGuard->stop();
        if (workerThread)
            workerThread->wait();
        if (workerGuard)
            workerGuard->forgetPastSets();
    }
    delete ui;
}

// Wraps the plotter for calls that want a shared_ptr. The ui keeps ownership, hence the empty
// deleter: a normal one would delete the widget a second time. A holder must not use the pointer
// after the page is gone.
std::shared_ptr<GraphPlotter> formUserGraphics::plotter() const
{
    return std::shared_ptr<GraphPlotter>(ui->mivoGraphPlotter, [](GraphPlotter*) {});
}

formUserGraphics::DataSetPtr formUserGraphics::traceSet(int channel) const
{
    // An out-of-range channel gives a null pointer, and so does a channel for which no plot has
    // been started yet; callers have to test the result.
    return channel >= 0 && channel < kTraceChannels ? traceSets[channel] : DataSetPtr();
}

formUserGraphics::DataSetPtr formUserGraphics::pastSet(int channel, int slot) const
{
    if (channel < 0 || channel >= kTraceChannels || slot < 0 || slot >= kTracePastSlots)
        return DataSetPtr();
    // Past sets lie in one flat array, all slots of channel 0 first, then those of channel 1.
    // plotGraph and loadTraces use the same formula, so a change of layout has to be made in all
    // three places.
    return pastSets[channel * kTracePastSlots + slot];
}

// Reads a limit afresh from the store; which is a base from the enum plus the zero-based channel.
// With no store, or a variable it doesn't know, the result is 0, so both ends of a range can come
// back as 0.
float formUserGraphics::limit(int which) const
{
    return dataStore && limitVariables[which] >= 0 ? dataStore->getValueAsFloat(limitVariables[which]) : 0.0f;
}

// Divides the span into five major steps with five minor steps each: a span of 1000 gives 200 and
// 40. There is one ruler per axis for all four traces, so the last caller decides the steps.
void formUserGraphics::setRulerSteps(bool vertical, double span)
{
    Mivo::Widgets::Plot::Ruler* ruler = vertical ? ui->mivoRuler : ui->mivoHRuler;
    const double major = span * 0.2;
    ruler->setMajorStep(major, true);
    ruler->setMinorStep(major * 0.2, true);
}

void formUserGraphics::parkedFieldsVisible(bool shown)
{
    for (QWidget* w : std::initializer_list<QWidget*>{ui->mivoEdMaxY, ui->mivoEdMinY, ui->mivoEdMaxX, ui->mivoEdMinX})
        w->setVisible(shown);
}

// ---- acquisition ----------------------------------------------------------------------

void formUserGraphics::plotGraph()
{
    // worker stays set until onLineGraphStop has run, so two workers never fill the same sets.
    if (worker)
        return;
    traceHost = QString::fromStdString(ui->cbTrace0->variableDescr().remoteInfo.connection());
    std::cerr << "plotGraph() called" << std::endl;

    GraphPlotter* plot = ui->mivoGraphPlotter;
    plot->clear();
    plot->setHMajorTics(10.0, true);
    plot->setHMinorTics(4.0, true);
    plot->setVMajorTics(10.0, true);
    plot->setVMinorTics(4.0, true);

    // Recomputes each channel's scale and unit through repaintTrace. With graphEnable ticked this
    // also copies the combos' indexes into savedChannelSelection, so endLineGraph reads that array
    // for its writes before it calls plotGraph.
    for (QComboBox* combo : traceCombos)
        emit combo->currentIndexChanged(combo->currentIndex());

    for (int n = 0; n < kTraceChannels; ++n) {
        minY[n] = limit(MinYBase + n);
        maxY[n] = limit(MaxYBase + n);
    }
    for (auto& counter : traceCounters)
        counter = 0;

    for (int n = 0; n < kTraceChannels; ++n) {
        traceSets[n] = plot->createDataSet("dsTrace" + std::to_string(n), QColor(kTraceColours[n]), kSetKind,
                                           InterpolatorParameters());
        traceSets[n]->setYRange(Range(minY[n], maxY[n]), true);
    }
    triggerSet = plot->createDataSet("dsTrigger", QColor(Qt::red), kSetKind, InterpolatorParameters());
    triggerSet->setEditable(false, true);
    // The trigger line starts out on channel 0's range; selecting a trace moves it to that trace's
    // range, since each channel has its own.
    triggerSet->setRange(traceSets[0]->range(), true);
    triggerSet->setPoints(triggerX, triggerY, true);
    triggerSet->redraw();

    saveLimit = dataStore ? dataStore->getValueAsInt("NGraphSaving") : 0;
    // Kept between 1 and kTracePastSlots, because it bounds the loops over pastSets. A stored 0 or
    // a negative number becomes 1.
    overlapCount = dataStore ? dataStore->getValueAsInt("NGraphOverlap") : 1;
    if (overlapCount > kTracePastSlots)
        overlapCount = kTracePastSlots;
    if (overlapCount <= 0)
        overlapCount = 1;
    for (int i = 0; i < overlapCount; ++i) {
        for (int n = 0; n < kTraceChannels; ++n) {
            DataSetPtr& past = pastSets[n * kTracePastSlots + i];
            // The number keeps the names apart: channel 2, slot 3 becomes "dsTracePast203". Each
            // past set takes its live set's colour and range, so the old curves lie on the same
            // axes.
            past = plot->createDataSet(QStringLiteral("dsTracePast%1").arg(i + 100 * n).toStdString(),
                                       QColor(kTraceColours[n]), kSetKind, InterpolatorParameters());
            past->setEditable(false, true);
            past->setRange(traceSets[n]->range(), true);
        }
    }

    // plotGraph runs at every start while the plotter and rulers live on; without UniqueConnection
    // each restart would add one more call per range change.
    connect(plot, &GraphPlotter::rangeChanged, ui->mivoHRuler, &Mivo::Widgets::Plot::Ruler::updateSceneRect,
            Qt::UniqueConnection);
    connect(plot, &GraphPlotter::rangeChanged, ui->mivoRuler, &Mivo::Widgets::Plot::Ruler::updateSceneRect,
            Qt::UniqueConnection);

    for (QCheckBox* box : {ui->cbAutoScale1, ui->cbAutoScale2, ui->cbAutoScale3, ui->cbAutoScale4})
        box->setEnabled(true);
    parkedFieldsVisible(true);

    QThread* thread = nullptr;
    // An overlap of 0 tells the worker to keep no past traces. The graphOverlap box is read for it
    // here, at the start of the run.
    worker = startLineGraphWorker(thread, kTraceChannels, traceSets, pastSets,
                                  ui->graphOverlap->isChecked() ? overlapCount : 0, ui->graphSaving->isChecked());
    workerThread = thread;
    // The guard is what the page tests before it calls the worker, while the plain pointer marks a
    // run that onLineGraphStop hasn't closed yet.
    workerGuard = worker;

    connect(worker, &LineGraphWorker::finished, this, &formUserGraphics::onLineGraphStop);
    connect(worker, &LineGraphWorker::overlapped, this, &formUserGraphics::overlapCounter);
    connect(worker, &LineGraphWorker::tracePlotted, this, &formUserGraphics::saveNewTrace);
    // The direct connection runs changeEmitTrace in the page's thread at once, without waiting for
    // the worker's event loop. That function must therefore bear being called while the worker is
    // busy.
    connect(ui->graphSaving, &QCheckBox::toggled, worker, &LineGraphWorker::changeEmitTrace, Qt::DirectConnection);
    for (int n = 0; n < kTraceChannels; ++n) {
        traceSets[n]->setEditable(false, true);
        traceSets[n]->setSelected(traceButtons[n]->isChecked(), true);
        // endLineGraph takes this connection away again, so selecting a trace acts on the rulers
        // and trigger only during a run.
        connect(traceButtons[n], &QAbstractButton::clicked, this, &formUserGraphics::traceSelected, Qt::UniqueConnection);
    }
    plot->cursorLayer()->setCallback([this](GraphPlotter& p, Point cursor, Mivo::Widgets::Plot::CursorLayer::Pairs pairs) {
        cursorReadout(p, cursor, std::move(pairs));
    });
}

// Runs on every change of graphEnable, whether the operator made it or applyTraceOptions did. With
// a stored 0, an operator's tick gives switched = true and the controller is written; when the box
// follows a stored 1, the values agree, plotting starts and nothing is written.
void formUserGraphics::endLineGraph()
{
    const bool ticked = ui->graphEnable->isChecked();
    // The box leaves the controller's GraphEnable only by the operator's switch (following
    // the controller, it takes the stored value): only that switch writes.
    const bool switched = dataStore && ticked != dataStore->getValueAsBool("GraphEnable");
    if (switched && !WriteGate::mayWrite(*dataStore, "GraphEnable", ticked ? 1 : 0)) {
        // Refused since the touch began (the link went): nothing changes.
        const QSignalBlocker quiet(ui->graphEnable);
        ui->graphEnable->setChecked(!ticked);
        return;
    }
    if (ticked) {
        // The channel sources are sent before GraphEnable, which is written last, so the
        // controller has its selection before tracing is switched. They are marked Derived as they
        // follow from the operator's switch and aren't touched by the operator directly.
        if (switched) {
            WriteGate::Batch channels;
            for (int n = 0; n < kTraceChannels; ++n)
                channels.set("SLGCh" + std::to_string(n), savedChannelSelection[n]);
            WriteGate::write(*dataStore, channels, WriteGate::Origin::Derived);
        }
        plotGraph();
    } else {
        // The worker is only asked to stop here. The pointer stays set and the plot stays filled
        // until the finished signal brings onLineGraphStop.
        if (worker) {
            if (workerGuard)
                workerGuard->stop();
            for (QRadioButton* b : traceButtons)
                disconnect(b, &QAbstractButton::clicked, this, &formUserGraphics::traceSelected);
            for (QCheckBox* box : {ui->cbAutoScale1, ui->cbAutoScale2, ui->cbAutoScale3, ui->cbAutoScale4})
                box->setEnabled(false);
            qDebug() << "lgwork stopped";
        }
        // Must come before the resting sources are written, so that the operator's choice is what
        // gets kept. The box is already unticked, so repaintTrace no longer changes the array when
        // a combo moves.
        for (int n = 0; n < kTraceChannels; ++n)
            savedChannelSelection[n] = traceCombos[n]->currentIndex();
        if (switched) {
            WriteGate::Batch channels;
            for (int n = 0; n < kTraceChannels; ++n)
                channels.set("SLGCh" + std::to_string(n), kRestingChannels[n]);
            WriteGate::write(*dataStore, channels, WriteGate::Origin::Derived);
        }
    }
    if (switched)
        WriteGate::set(*dataStore, "GraphEnable", ticked ? 1 : 0, WriteGate::Origin::Operator);
}

// Gives the controller variable behind a switch, for the press gate: cbAutoScale3 leads to
// "AutoScale3Enable". A box without a digit from 1 to 4 gives an empty name.
std::string formUserGraphics::switchVariable(const QAbstractButton* box) const
{
    if (box == ui->graphEnable)
        return "GraphEnable";
    const int n = lastDigit(box->objectName());
    return n >= 1 && n <= kTraceChannels ? "AutoScale" + std::to_string(n) + "Enable" : std::string();
}

void formUserGraphics::onLineGraphStop()
{
    // A second finished signal for the same run finds worker null and does nothing. The trace sets
    // aren't released here, so saveTraces can still write the last traces after a stop.
    if (!worker)
        return;
    ui->mivoGraphPlotter->clear();
    worker = nullptr;
    parkedFieldsVisible(false);
}

void formUserGraphics::overlapCounter(int channel, int slot)
{
    Q_UNUSED(channel);
    ui->labelOverlsp->setText(ui->graphOverlap->isChecked() ? QString::number(slot) : QStringLiteral("0"));
}

void formUserGraphics::sampleTimeChanged(int value)
{
    auto* field = qobject_cast<Mivo::Widgets::EditInteger*>(sender());
    if (!field)
        return;
    // These field names count from 0, so the digit is the channel itself, with no 1 to take off.
    const int channel = lastDigit(field->objectName());
    if (channel >= 0 && channel < kTraceChannels)
        traceSampleTimes[channel] = value;
}

// ---- trace files ----------------------------------------------------------------------

formUserGraphics::DataSetPtr formUserGraphics::setOf(DataSet* set) const
{
    // The worker's signal carries a plain pointer; comparing addresses finds the shared pointer
    // that owns the set. An unknown set gives null.
    for (const DataSetPtr& s : traceSets)
        if (s.get() == set)
            return s;
    return DataSetPtr();
}

// Writes one trace as CSV, both for the worker's tracePlotted signal and for the save button. The
// name is made of fields joined by '-': six for date and time, then the source text, then the
// count shown in labelGraphSaving. loadTraces relies on this order.
void formUserGraphics::saveNewTrace(DataSet* set, int channel)
{
    if (!set || channel < 0 || channel >= kTraceChannels)
        return;
    const QString name = QStringLiteral("./graphs/")
                         + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-hh-mm-ss-"))
                         + fileNamePart(traceCombos[channel]->currentText()) + QStringLiteral("-")
                         + fileNamePart(ui->labelGraphSaving->text().replace(QLatin1Char(' '), QLatin1Char('-')))
                         + QStringLiteral(".csv");
    set->save(name, true, true, true, set->points().size(), -1.0);
    if (ui->graphSaving->isChecked())
        ++savedCount;
    else
        savedCount = 0;
    // The count runs over all channels together. With saveLimit 10 the eleventh save makes it 11,
    // which unticks graphSaving and starts again from 0; the untick also reaches the worker
    // through changeEmitTrace.
    if (savedCount > saveLimit) {
        ui->graphSaving->setChecked(false);
        savedCount = 0;
    }
    ui->labelGraphSaving->setText(QString::number(savedCount));
}

void formUserGraphics::saveTraces()
{
    if (dataStore && !WriteGate::mayChange(*dataStore, ui->pbSave->text()))
        return;
    for (int n = 0; n < kTraceChannels; ++n) {
        // Source 0 means that the channel traces nothing worth a file, and a set is null until
        // plotting has been started once.
        if (traceCombos[n]->currentIndex() != 0 && traceSets[n])
            saveNewTrace(traceSets[n].get(), n);
    }
}

QStringList formUserGraphics::chooseTraceFiles()
{
    ReadOnlyFileDialog dialog(this, tr("Traces Records"), QStringLiteral("./graphs"), tr("CSV Files (*.csv)"));
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.setModal(true);
    // A cancelled dialog gives an empty list, which makes loadTraces load nothing.
    if (dialog.exec() == QDialog::Accepted)
        return dialog.selectedFiles();
    return QStringList();
}

// Spreads the chosen files over the plot: the first four go to the live sets, the others to the
// past sets, channel by channel. Files from 4 * overlapCount on are ignored, and a file whose set
// doesn't exist is skipped.
void formUserGraphics::loadTraces()
{
    // A chooser set in traceFileChooser takes the place of the dialog.
    const QStringList files = traceFileChooser ? traceFileChooser() : chooseTraceFiles();
    qDebug() << "Load Traces filenames= " << files;
    for (int p = 0; p < files.size() && p < 4 * overlapCount; ++p) {
        if (p < kTraceChannels) {
            if (!traceSets[p])
                continue;
            traceSets[p]->load(files.at(p), true, true);
            const QString base = files.at(p).section(QLatin1Char('/'), -1);
            const QStringList fields = base.split(QLatin1Char('-'));
            // Fields 0 to 5 are date and time, so field 6 is the source text; a name starting that
            // field with "12_" selects source 12. Names with fewer fields select 0. The change of
            // index also updates the scale and unit through repaintTrace.
            traceCombos[p]->setCurrentIndex(fields.size() > 6 ? leadingNumber(fields.at(6)) : 0);
        } else {
            // File 9 gives b = 5, so channel 1 and slot 1: each group of four files fills one slot
            // across the channels.
            const int b = p - 4;
            DataSetPtr& past = pastSets[(b % 4) * kTracePastSlots + b / 4];
            if (!past)
                continue;
            past->load(files.at(p), true, true);
            past->redraw();
        }
    }
    ui->mivoGraphPlotter->update();
}

void formUserGraphics::modbusReadTest()
{
    bool ok = false;
    // A text that is no decimal number is read as address 0.
    const int address = ui->leAddr->text().toInt(&ok, 10);
    // In the drive link's worker: the page goes on while the drive answers (or not).
    DriveRegisterLink::shared().request(
        {{false, DriveRegisterLink::kInjectionDriveUnit, ok ? address : 0, 1}}, kRegisterTestDeadlineMs, this, {},
        [this](const DriveRegisterLink::Result& result) {
            // Only a completed read of the one register changes the label; otherwise the previous
            // value stays on show.
            if (result.done == 1) {
                registerBuffer[0] = result.data[0][0];
                ui->labelVal->setText(QString::number(unsigned(registerBuffer[0])));
            }
        });
}

// ---- display --------------------------------------------------------------------------

void formUserGraphics::repaintTrace(int index)
{
    auto* combo = qobject_cast<QComboBox*>(sender());
    if (!combo)
        return;
    const int channel = lastDigit(combo->objectName());
    if (channel < 0 || channel >= kTraceChannels)
        return;
    // The choice is remembered only while plotting is on, so the resting sources set after a stop
    // don't replace it. An index that no longer matches the combo is out of date and is left out.
    if (ui->graphEnable->isChecked() && index == combo->currentIndex())
        savedChannelSelection[channel] = index;
    applyTraceScale(channel, combo);
}

// Sets a channel's factor from raw trace values to display values, and the unit label that goes
// with it. Both are chosen in the same switch so that they can't drift apart. Source 0 and numbers
// without a case keep factor 1 and the plain count label.
void formUserGraphics::applyTraceScale(int channel, QComboBox* combo)
{
    const TraceDriveConstants c = traceDriveConstants();
    // Literal means that text already holds the label; Speed and Pressure have theirs filled in
    // after the switch, in one place for all sources.
    enum Unit { Literal, Speed, Pressure };
    double factor = 1.0;
    Unit unit = Literal;
    QString text = tr("n°");
    const int source = combo->currentIndex();
    switch (source) {
    case 1: case 2:
        factor = speedFactor(c.mot_max_spd_inj, c.drv_shf_rev_inj, c.mot_shf_rev_inj);
        unit = Speed;
        break;
    case 3: case 4: case 5: case 8: case 9:
        // Full scale is 4096 counts: with press_nom 200, a raw 2048 gives 100. The torque cases
        // below work the same way with their nominal torque.
        factor = double(static_cast<long double>(c.press_nom) / 4096);
        unit = Pressure;
        break;
    case 6: case 7:
        // Shaft speed, so the division by 6000 that speedFactor makes is absent here: a maximum of
        // 3000 with equal shaft values turns a raw 8192 into 1500 rpm.
        factor = double(static_cast<long double>(c.mot_max_spd_dos) * c.drv_shf_rev_dos
                        / (static_cast<long double>(c.mot_shf_rev_dos) * 16384));
        text = tr("rpm");
        break;
    case 10: case 11: case 14: case 15:
        factor = speedFactor(c.mot_max_spd_cl, c.drv_shf_rev_cl, c.mot_shf_rev_cl);
        unit = Speed;
        break;
    case 12: case 13: case 16: case 17:
        factor = double(static_cast<long double>(c.nom_trq_cl) / 4096);
        text = tr("Nm");
        break;
    case 18: case 19: case 22: case 23:
        factor = speedFactor(c.mot_max_spd_ej, c.drv_shf_rev_ej, c.mot_shf_rev_ej);
        unit = Speed;
        break;
    case 20: case 21: case 24: case 25:
        factor = double(static_cast<long double>(c.nom_trq_ej) / 4096);
        text = tr("Nm");
        break;
    case 26: case 27: case 29: case 30: case 31: case 32: case 33: case 34: case 35:
        // Raw values count tenths: 125 is shown as 12.5 mm. Source 28 counts hundredths, so 250
        // becomes 2.5 turns.
        factor = 0.1;
        text = tr("mm");
        break;
    case 28:
        factor = 0.01;
        text = tr("turn");
        break;
    case 36: case 37: case 38: case 39:
        factor = double(static_cast<long double>(c.nom_trq_inj) / 4096);
        text = tr("Nm");
        break;
    default:
        break;
    }
    traceScales[channel] = factor;
    // The label names the unit the scaled numbers are in, whatever the display units: the
    // speed factors give mm/s, the pressure factor the unit of press_nom (kg/cm2 in the
    // unit system 2, else MPa).
    if (unit == Speed)
        text = tr("mm/s");
    else if (unit == Pressure)
        text = PanelState::unitSystem == 2 ? tr("Kg/cm2") : tr("MPa");
    unitLabels[channel]->setText(text);
}

// Makes the clicked trace the one that the limit fields, rulers and trigger line refer to. The
// fields are redirected even when no set exists yet; the rest needs one.
void formUserGraphics::traceSelected(bool checked)
{
    Q_UNUSED(checked);
    QObject* from = sender();
    if (!from)
        return;
    const QString senderName = from->objectName();
    const int n = lastDigit(senderName);
    // The digit at position 4 of "zoom1" is used below, hence the least length of 5.
    if (n < 1 || n > kTraceChannels || senderName.size() < 5)
        return;
    for (Mivo::Widgets::EditInteger* field : {ui->mivoEdMaxX, ui->mivoEdMaxY, ui->mivoEdMinX, ui->mivoEdMinY}) {
        QString name = field->variableName();
        if (name.size() > 9) {
            // In a name like "MinYTrace1" position 9 holds the trace digit, so replacing it points
            // the same field at another trace's limit. Shorter names are left alone.
            name[9] = senderName.at(4);
            field->setVariableName(name);
        }
    }
    const DataSetPtr& set = traceSets[n - 1];
    if (!set)
        return;
    ui->mivoHRuler->attachDataSet(set, true);
    ui->mivoRuler->attachDataSet(set, true);
    set->setSelected(traceButtons[n - 1]->isChecked(), true);
    const Range y = set->yRange();
    const Range x = set->xRange();
    setRulerSteps(true, y.hi() - y.lo());
    setRulerSteps(false, x.hi() - x.lo());
    if (triggerSet) {
        triggerSet->setRange(set->range(), true);
        const float sample = dataStore && sampleTimeVariables[n - 1] >= 0
                                 ? dataStore->getValueAsFloat(sampleTimeVariables[n - 1]) : 0.0f;
        const float post = dataStore && postTriggerVariables[n - 1] >= 0
                               ? dataStore->getValueAsFloat(postTriggerVariables[n - 1]) : 0.0f;
        // The trigger lies the post-trigger samples before the end of a 2000-sample trace: sample
        // time 5 and post 500 give 5 * 1500 = 7500. The three strokes then stand at 7500, 7500.75
        // and 7501.5.
        const double t = double(sample) * (2000.0 - double(post));
        triggerX = {t, t, t * 1.0001, t * 1.0001, t * 1.0002, t * 1.0002};
        triggerSet->setPoints(triggerX, triggerY, true);
        triggerSet->redraw();
    }
}

// Applies a changed limit to the channel's live set and, with overlap on, to its past sets.
// Channel and axis come from the variable name: "MaxXTrace2" means channel index 1 and the X axis.
void formUserGraphics::minMaxChanged(int value)
{
    Q_UNUSED(value);
    auto* field = dynamic_cast<Mivo::Widgets::EditInteger*>(sender());
    if (!field)
        return;
    const QString name = field->variableName();
    const int n = lastDigit(name);
    if (n < 1 || n > kTraceChannels || !traceSets[n - 1])
        return;
    const DataSetPtr& set = traceSets[n - 1];
    const bool overlap = ui->graphOverlap->isChecked();
    if (name.contains(QLatin1Char('Y'))) {
        // Both ends are read from the store, since a range needs the pair and the signal brings
        // only one value.
        const double lo = limit(MinYBase + n - 1);
        const double hi = limit(MaxYBase + n - 1);
        set->setYRange(Range(lo, hi), true);
        if (overlap)
            for (int i = 0; i < overlapCount; ++i)
                if (DataSetPtr past = pastSet(n - 1, i))
                    past->setYRange(Range(lo, hi), true);
        setRulerSteps(true, hi - lo);
    } else if (name.contains(QLatin1Char('X'))) {
        const double lo = limit(MinXBase + n - 1);
        const double hi = limit(MaxXBase + n - 1);
        set->setXRange(Range(lo, hi), true);
        if (overlap)
            for (int i = 0; i < overlapCount; ++i)
                if (DataSetPtr past = pastSet(n - 1, i))
                    past->setXRange(Range(lo, hi), true);
        setRulerSteps(false, hi - lo);
    }
}

// Handles an operator's click on an auto scale box. The controller is written first and the plot
// changes only when that is accepted, so the two can't disagree.
void formUserGraphics::autoScaleChanged()
{
    auto* box = qobject_cast<QCheckBox*>(sender());
    if (!box)
        return;
    const int n = lastDigit(box->objectName());
    if (n < 1 || n > kTraceChannels)
        return;
    const bool ticked = box->isChecked();
    const std::string variable = "AutoScale" + std::to_string(n) + "Enable";
    if (dataStore && !WriteGate::set(*dataStore, variable, ticked ? 1 : 0, WriteGate::Origin::Operator)) {
        // Refused since the touch began (the link went): the box shows the controller's again.
        box->setChecked(dataStore->getValueAsBool(variable));
        return;
    }
    const DataSetPtr& set = traceSets[n - 1];
    if (!set)
        return;
    const bool overlap = ui->graphOverlap->isChecked();
    if (ticked) {
        // Auto scale may change the ranges, so they are read only after it is switched on; the
        // ruler steps then fit the new span.
        set->setAutoScale(true, true);
        const Range x = set->xRange();
        const Range y = set->yRange();
        setRulerSteps(true, y.hi() - y.lo());
        setRulerSteps(false, x.hi() - x.lo());
        if (overlap) {
            for (int i = 0; i < overlapCount; ++i)
                if (DataSetPtr past = pastSet(n - 1, i))
                    past->setAutoScale(true, true);
            setRulerSteps(true, y.hi() - y.lo());
        }
    } else {
        // Leaving auto scale returns the channel to its stored limits, and the past sets copy the
        // live set's range so that the curves stay comparable.
        const double minX = limit(MinXBase + n - 1);
        const double maxX = limit(MaxXBase + n - 1);
        const double minYv = limit(MinYBase + n - 1);
        const double maxYv = limit(MaxYBase + n - 1);
        set->setXRange(Range(minX, maxX), true);
        set->setYRange(Range(minYv, maxYv), true);
        if (overlap)
            for (int i = 0; i < overlapCount; ++i)
                if (DataSetPtr past = pastSet(n - 1, i))
                    past->setRange(set->range(), true);
        setRulerSteps(true, maxYv - minYv);
        setRulerSteps(false, maxX - minX);
    }
    if (triggerSet) {
        // The trigger line has a range of its own and would stand at a wrong place if it didn't
        // follow the live set.
        triggerSet->setRange(set->range(), true);
        triggerSet->setPoints(triggerX, triggerY, true);
        triggerSet->redraw();
    }
    ui->mivoGraphPlotter->redraw();
}

// Undoes zooming for all four channels at once: a channel with its auto scale box ticked is scaled
// to its data again, another one goes back to its stored limits. Channels without a set are
// skipped.
void formUserGraphics::zoomOutClicked()
{
    QCheckBox* boxes[kTraceChannels] = {ui->cbAutoScale1, ui->cbAutoScale2, ui->cbAutoScale3, ui->cbAutoScale4};
    const bool overlap = ui->graphOverlap->isChecked();
    for (int n = 1; n <= kTraceChannels; ++n) {
        const double minX = limit(MinXBase + n - 1);
        const double maxX = limit(MaxXBase + n - 1);
        const double minYv = limit(MinYBase + n - 1);
        const double maxYv = limit(MaxYBase + n - 1);
        const DataSetPtr& set = traceSets[n - 1];
        if (!set)
            continue;
        const bool automatic = boxes[n - 1]->isChecked();
        // Auto scale is set before the limits are applied, so a channel with fixed limits has it
        // off by the time it receives its ranges.
        set->setAutoScaleX(automatic, true);
        set->setAutoScaleY(automatic, true);
        if (!automatic) {
            set->setXRange(Range(minX, maxX), true);
            set->setYRange(Range(minYv, maxYv), true);
        }
        if (overlap)
            for (int i = 0; i < overlapCount; ++i)
                if (DataSetPtr past = pastSet(n - 1, i))
                    past->setRange(set->range(), true);
    }
    ui->mivoGraphPlotter->redraw();
}

// Serves the tracking box and the four zoom buttons alike, so the signal's own flag says nothing
// certain and ckbTrack is read instead. A click on a zoom button thereby moves the tracked cursor
// to that trace.
void formUserGraphics::myCursorTracking(bool checked)
{
    Q_UNUSED(checked);
    const bool tracking = ui->ckbTrack->isChecked();
    ui->mivoGraphPlotter->setCursorTracking(tracking, true);
    if (ui->graphEnable->isChecked() && tracking) {
        for (int n = 0; n < kTraceChannels; ++n) {
            if (traceButtons[n]->isChecked()) {
                if (traceSets[n])
                    ui->mivoGraphPlotter->setCursorDataSet(traceSets[n]);
                // The first ticked button decides, even when its channel has no set.
                break;
            }
        }
    }
}

void formUserGraphics::cursorReadout(GraphPlotter& plot, Point cursor, Mivo::Widgets::Plot::CursorLayer::Pairs pairs)
{
    Q_UNUSED(plot);
    Q_UNUSED(cursor);
    // cursorLabels alternates X and Y, so pair 2 goes to entries 4 and 5. Only four pairs have
    // labels; with fewer pairs the remaining labels keep their old text.
    for (size_t i = 0; i < pairs.size() && i < 4; ++i) {
        QString x;
        QString y;
        cursorLabels[2 * i]->setText(x.setNum(pairs[i].second.x(), 'f', 1));
        cursorLabels[2 * i + 1]->setText(y.setNum(pairs[i].second.y(), 'f', 1));
    }
}

void formUserGraphics::cursorLeft()
{
    ui->mivoGraphPlotter->cursorLayer()->moveCursor(0);
}

void formUserGraphics::cursorRight()
{
    ui->mivoGraphPlotter->cursorLayer()->moveCursor(1);
}

void formUserGraphics::cursorUp()
{
    ui->mivoGraphPlotter->cursorLayer()->moveCursor(2);
}

void formUserGraphics::cursorDown()
{
    ui->mivoGraphPlotter->cursorLayer()->moveCursor(3);
}

// ---- show and hide --------------------------------------------------------------------

void formUserGraphics::showEvent(QShowEvent* event)
{
    // Brings the boxes up to date as the page appears. When the stored GraphEnable is 1 and the
    // box isn't ticked yet, this starts plotting, without writing to the controller.
    applyTraceOptions();
    QFrame::showEvent(event);
}

// Copies the controller's switches into the boxes. A real change of graphEnable emits toggled and
// so starts or stops the plot; the auto scale boxes change in looks only, as their slot waits for
// clicked.
void formUserGraphics::applyTraceOptions()
{
    if (dataStore) {
        ui->graphEnable->setChecked(dataStore->getValueAsBool("GraphEnable"));
        QCheckBox* boxes[kTraceChannels] = {ui->cbAutoScale1, ui->cbAutoScale2, ui->cbAutoScale3, ui->cbAutoScale4};
        for (int n = 0; n < kTraceChannels; ++n)
            boxes[n]->setChecked(dataStore->getValueAsBool("AutoScale" + std::to_string(n + 1) + "Enable"));
    }
}

// Hiding the page stops nothing: a running worker goes on filling the sets and, if asked to,
// saving traces.
void formUserGraphics::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
}
