/*
 * Runs the dosing page: it shows the step columns the profile numbers call for, keeps end
 * positions and volumes in agreement, and highlights the step the screw is in. An operator's entry
 * goes through dosingPrfChanged and deriveFrom, and the values derived from it are written as one
 * batch. PanelState::dosingUnitMode decides which of two overlaid fields is visible and in which
 * direction values are converted. While the page is shown, a timer calls refreshVars, which also
 * moves the bar of the graph shared with other pages.
 */
#include "dosingprofile.h"
#include "ui_dosingprofile.h"
#include "storewatch.h"

#include "clamppictures.h"
#include "operatorentry.h"
#include "pagegraph.h"
#include "processvalues.h"
#include "writegate.h"

#include "datastore.h"

#include <QMouseEvent>
#include <QTimer>

#include <cmath>
#include <limits>
#include <set>

namespace PanelState {
// 0 selects positions, other values volumes. Refreshed from DosUnitSel by the store watch and
// again in showEvent.
int dosingUnitMode = 0;
// Used by converted for the screw's cross-section, r * r * pi. While it is 0, no position can be
// derived from a volume.
float screwRadius = 0.0f;
}

const char* const DosingProfile::kHighlightStyle = "background-color: rgba(216, 182, 146, 255);\n color: rgb(60, 60, 60);";
const char* const DosingProfile::kNormalStyle = "color: rgb(60, 60, 60);";

namespace {
// Bits of PanelState::statusFlags that refreshVars tests to decide which group of fields may be
// highlighted.
constexpr int kDosingRunning = 0x800000;
constexpr int kSuckBackRunning = 0x400000;
constexpr double kPi = 3.141592653589793;
}

using Mivo::Widgets::ComboBox;
using Mivo::Widgets::EditInteger;

DosingProfile::DosingProfile(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::DosingProfile)
{
    initClampPictures(); // the combo boxes' arrow picture
    ui->setupUi(this);
    // The page shows what lies within the main window's page area: the extension table the
    // form parks right of it is not scrolled to.
    setProperty("designedSize", QSize(696, height()));

    for (ComboBox* c : {ui->SpdDosPNum, ui->TrqDosPNum, ui->SModSbk})
        connect(c, &ComboBox::integerVariableValueChanged, this, &DosingProfile::prfNumChanged);
    for (EditInteger* e :
         {ui->Speed0, ui->Speed1, ui->Speed2, ui->Speed3, ui->Speed4, ui->Speed5, ui->Speed6, ui->Speed7, ui->Speed8,
          ui->Speed9, ui->PosS0, ui->PosS1, ui->PosS2, ui->PosS3, ui->PosS4, ui->PosS5, ui->PosS6, ui->PosS7, ui->PosS8,
          ui->PosS9, ui->Force0, ui->Force1, ui->Force2, ui->Force3, ui->Force4, ui->Force5, ui->Force6, ui->Force7,
          ui->Force8, ui->Force9, ui->PosF0, ui->PosF1, ui->PosF2, ui->PosF3, ui->PosF4, ui->PosF5, ui->PosF6, ui->PosF7,
          ui->PosF8, ui->PosF9, ui->Cm3S0, ui->Cm3S1, ui->Cm3S2, ui->Cm3S3, ui->Cm3S4, ui->Cm3F0, ui->Cm3F1, ui->Cm3F2,
          ui->Cm3F3, ui->Cm3F4})
        connect(e, &EditInteger::integerVariableValueChanged, this, &DosingProfile::dosingPrfChanged);
    connect(ui->lbDosUnit, &Mivo::Widgets::Label::integerVariableValueChanged, this, &DosingProfile::dosingPrfChanged);

    // Slots 0 to 4 belong to the speed profile and 5 to 9 to the backpressure profile. The same
    // slot of positionFields is the same step end in the other unit; showTable, deriveFrom and
    // converted rely on this order.
    volumeFields = {ui->Cm3S0, ui->Cm3S1, ui->Cm3S2, ui->Cm3S3, ui->Cm3S4,
                    ui->Cm3F0, ui->Cm3F1, ui->Cm3F2, ui->Cm3F3, ui->Cm3F4};
    positionFields = {ui->PosS0, ui->PosS1, ui->PosS2, ui->PosS3, ui->PosS4,
                      ui->PosF0, ui->PosF1, ui->PosF2, ui->PosF3, ui->PosF4};
    store = ui->PosF9->dataStore();
    // Remembered because showEvent clears the labels' variable names in volume mode and needs
    // these to restore them.
    speedUnitVariable = ui->mivoUnitLabel->variableName();
    backpressureUnitVariable = ui->mivoUnitLabel_2->variableName();

    // Columns 5 to 9 start hidden; showTable reveals them when a profile number reaches them.
    for (EditInteger* e : {ui->Speed5, ui->Speed6, ui->Speed7, ui->Speed8, ui->Speed9, ui->PosS5, ui->PosS6, ui->PosS7,
                           ui->PosS8, ui->PosS9, ui->Force5, ui->Force6, ui->Force7, ui->Force8, ui->Force9, ui->PosF5,
                           ui->PosF6, ui->PosF7, ui->PosF8, ui->PosF9})
        e->hide();
    int number = 1;
    for (QLabel* l : {ui->label_48, ui->label_46, ui->label_52, ui->label_49, ui->label_51})
        l->setText(QString::number(number++));

    // Lets mouse moves arrive without a pressed button, so hovering is enough for switchGraph.
    setMouseTracking(true);

    refreshTimer = new QTimer(this);
    refreshTimer->setObjectName(QStringLiteral("refreshTimer"));
    connect(refreshTimer, &QTimer::timeout, this, &DosingProfile::refreshVars);
    refreshTimer->setInterval(100);

    if (store) {
        // Looked up once here, because refreshVars needs the value ten times a second. The index
        // stays negative if the variable is not found, which refreshVars checks.
        actPosIndex = store->indexOf("RActPosInj");
        // Positions or volumes: the controller's dosing unit, from its first report on.
        StoreWatch::follow(this, *store, {"DosUnitSel"},
                           [this] { PanelState::dosingUnitMode = store->getValueAsInt("DosUnitSel"); });
    }

    // Each volume field is laid over its position field, as showTable makes just one of the two
    // visible. It has to follow setupUi, which places the position fields.
    for (int i = 0; i < 10; ++i)
        volumeFields[size_t(i)]->move(positionFields[size_t(i)]->pos());
}

DosingProfile::~DosingProfile()
{
    delete ui;
}

// ---- step columns ------------------------------------------------------------------------------

void DosingProfile::showTable(bool backpressure, int n)
{
    const int m = PanelState::dosingUnitMode;
    EditInteger* const values[10] = {
        backpressure ? ui->Force0 : ui->Speed0, backpressure ? ui->Force1 : ui->Speed1,
        backpressure ? ui->Force2 : ui->Speed2, backpressure ? ui->Force3 : ui->Speed3,
        backpressure ? ui->Force4 : ui->Speed4, backpressure ? ui->Force5 : ui->Speed5,
        backpressure ? ui->Force6 : ui->Speed6, backpressure ? ui->Force7 : ui->Speed7,
        backpressure ? ui->Force8 : ui->Speed8, backpressure ? ui->Force9 : ui->Speed9};
    EditInteger* const ends[10] = {
        backpressure ? ui->PosF0 : ui->PosS0, backpressure ? ui->PosF1 : ui->PosS1,
        backpressure ? ui->PosF2 : ui->PosS2, backpressure ? ui->PosF3 : ui->PosS3,
        backpressure ? ui->PosF4 : ui->PosS4, backpressure ? ui->PosF5 : ui->PosS5,
        backpressure ? ui->PosF6 : ui->PosS6, backpressure ? ui->PosF7 : ui->PosS7,
        backpressure ? ui->PosF8 : ui->PosS8, backpressure ? ui->PosF9 : ui->PosS9};
    // The profile number counts from 0, so n = 2 shows columns 0, 1 and 2. With n = -1, the index
    // of a combo box without a selection, all ten columns are hidden.
    for (int k = 0; k < 10; ++k) {
        values[k]->setVisible(n >= k);
        // Only the first five columns have a volume twin; from column 5 on the end position is
        // shown in either unit. For backpressure, column 2 uses slot 5 * 1 + 2 = 7, which is
        // Cm3F2.
        if (k < 5) {
            ends[k]->setVisible(n >= k && m == 0);
            volumeFields[size_t(5 * int(backpressure) + k)]->setVisible(n >= k && m != 0);
        } else {
            ends[k]->setVisible(n >= k);
        }
    }
}

// Numbers are aligned to the right: n = 2 uses three labels, so labelDosing3 to labelDosing5 read
// 1, 2, 3. Values outside 0 to 3 number all five. Both profiles share these labels, so they follow
// the profile number changed last.
void DosingProfile::numberStepLabels(int n)
{
    QLabel* const labels[5] = {ui->labelDosing1, ui->labelDosing2, ui->labelDosing3, ui->labelDosing4,
                               ui->labelDosing5};
    // Cleared first, since a smaller step count would otherwise leave old numbers on the left.
    for (QLabel* l : labels)
        l->setText(QString());
    const int used = (n >= 0 && n <= 3) ? n + 1 : 5;
    for (int i = 0; i < used; ++i)
        labels[5 - used + i]->setText(QString::number(i + 1));
}

// Mode 1 enables the BfD fields, 2 the AfD fields and 3 both; with other values both groups are
// disabled.
void DosingProfile::enableSuckBack(int mode)
{
    for (EditInteger* e : {ui->SpdSbkBfD, ui->PosSbkBfD, ui->TrqSbkBfD})
        e->setEnabled(mode == 1 || mode == 3);
    for (EditInteger* e : {ui->SpdSbkAfD, ui->PosSbkAfD, ui->TrqSbkAfD})
        e->setEnabled(mode == 2 || mode == 3);
}

// ---- changes -----------------------------------------------------------------------------------

void DosingProfile::prfNumChanged(int num)
{
    // Which combo box changed is known only from sender(), so the slot does nothing useful when
    // called directly.
    auto* combo = qobject_cast<ComboBox*>(sender());
    if (combo == ui->SpdDosPNum || combo == ui->TrqDosPNum) {
        showTable(combo == ui->TrqDosPNum, num);
        refreshGraph();
        numberStepLabels(num);
    } else if (combo == ui->SModSbk) {
        enableSuckBack(num);
    }
}

// Takes the shared graph over for this page whatever mode it was in. The mode is set first and the
// dosing vector built before buttonAddClicked. Without a graph it does nothing.
void DosingProfile::refreshGraph()
{
    PageGraph* graph = PanelState::pageGraph;
    if (!graph)
        return;
    graph->mode = 4;
    graph->buildDosingVector();
    graph->buttonAddClicked();
}

// Serves both the edit fields and the unit label and tells them apart by the sender's type. The
// graph is refreshed for a change from any source, even when nothing is derived.
void DosingProfile::dosingPrfChanged(int value)
{
    auto* field = qobject_cast<EditInteger*>(sender());
    // Only the operator's entry derives values; a value from the controller or a recipe
    // comes with the machine's own.
    if (field && store && field->variableIndex() >= 0 && OperatorEntry::isWriting(field->variableIndex())) {
        WriteGate::Batch batch;
        // The edited field counts as handled from the start, so no derived value can overwrite
        // what the operator typed.
        std::set<int> seen{field->variableIndex()};
        deriveFrom(field, value, batch, seen);
        if (!batch.isEmpty())
            WriteGate::write(*store, batch, WriteGate::Origin::Derived);
    } else if (auto* label = qobject_cast<Mivo::Widgets::Label*>(sender())) {
        if (label->variableName() == QLatin1String("DosUnitSel") && isVisible()) {
            // Hiding and showing again runs showEvent, which reads the new unit, swaps the unit
            // labels and picks the matching fields. A hidden page needs none of this, since its
            // next showEvent does the same.
            hide();
            show();
        }
    }
    refreshGraph();
}

// Collects into the batch what follows from one value, then what follows from each of those. In
// position mode an entry in PosS0 gives PosF0, from that Cm3F0, and finally Cm3S0. Nothing is
// written to the store here.
void DosingProfile::deriveFrom(EditInteger* field, int value, WriteGate::Batch& batch, std::set<int>& seen)
{
    // Fields without a variable are skipped, and so are indexes already in seen. That ends the
    // recursion and makes the first value derived for a variable the one that counts.
    auto add = [&](EditInteger* target, int v) {
        const int index = target->variableIndex();
        if (index < 0 || !seen.insert(index).second)
            return;
        batch.set(index, v);
        deriveFrom(target, v, batch, seen);
    };
    // The speed profile's end positions of columns 0 to 3 are the backpressure profile's too.
    for (int k = 0; k < 4; ++k)
        if (field == positionFields[size_t(k)])
            add(positionFields[size_t(5 + k)], value);
    // An end position in the unit selected is converted into the other unit.
    const int m = PanelState::dosingUnitMode;
    for (int k = 0; k < 5; ++k) {
        int s_f = -1;
        // Only a field in the selected unit is a source. A field just derived in the other unit is
        // thus not converted back, which could shift the value through truncation. s_f is 0 for
        // the speed profile and 1 for backpressure.
        if (m != 0 && field == volumeFields[size_t(k)])
            s_f = 0;
        else if (m != 0 && field == volumeFields[size_t(5 + k)])
            s_f = 1;
        else if (m == 0 && field == positionFields[size_t(k)])
            s_f = 0;
        else if (m == 0 && field == positionFields[size_t(5 + k)])
            s_f = 1;
        if (s_f < 0)
            continue;
        EditInteger* target = nullptr;
        int result = 0;
        if (converted(value, k, s_f, &target, &result))
            add(target, result);
        break;
    }
}

// Converts an end value into the unit not selected and names the field it belongs to, without
// writing. The target may already be set when false is returned, so callers must go by the return
// value.
bool DosingProfile::converted(int value, int index, int s_f, EditInteger** target, int* result) const
{
    if (index < 0 || index > 4 || s_f < 0 || s_f > 1)
        return false;
    const double r = double(PanelState::screwRadius);
    const size_t slot = size_t(5 * s_f + index);
    double v = 0.0;
    if (PanelState::dosingUnitMode != 0) {
        *target = positionFields[slot];
        // Volume to position: with radius 20 the section is about 1256.64, so 6283 gives 4.99985,
        // times 1000 and truncated 4999.
        const float q = float(value / (std::pow(r, 2.0) * kPi));
        v = std::trunc(q * 1000);
    } else {
        *target = volumeFields[slot];
        // Position to volume: with radius 20, 5000 becomes 5.0, times pi and 400 gives 6283.19,
        // truncated to 6283. Converting that back yields 4999, so a round trip may lose one unit.
        const float a = float(value * 0.001);
        const double b = a * kPi;
        v = std::trunc(float(std::pow(r, 2.0) * b));
    }
    // Without a screw radius a volume has no position: leave the position as it is.
    if (!std::isfinite(v) || v > double(std::numeric_limits<int>::max())
        || v < double(std::numeric_limits<int>::min()))
        return false;
    *result = int(v);
    return true;
}

// The direction follows dosingUnitMode, not the name: in volume mode the value is taken as a
// volume and a position is written. Unlike deriveFrom, it writes this one value and does not carry
// it over to the other profile.
void DosingProfile::conv_mm_2_cc(int value, int index, int s_f)
{
    EditInteger* target = nullptr;
    int result = 0;
    if (store && converted(value, index, s_f, &target, &result) && target->variableIndex() >= 0)
        WriteGate::set(*store, target->variableIndex(), result, WriteGate::Origin::Derived);
}

// ---- show, hide, highlight ---------------------------------------------------------------------

void DosingProfile::showEvent(QShowEvent* event)
{
    // Read before anything else, because the captions, the unit labels and showTable below depend
    // on it.
    if (store)
        PanelState::dosingUnitMode = store->getValueAsInt("DosUnitSel");
    const bool volume = PanelState::dosingUnitMode != 0;
    ui->lbPosS->setText(volume ? tr("Volume") : tr("Position"));
    ui->lbPosP->setText(volume ? tr("Volume") : tr("Position"));
    // In volume mode the unit labels leave their position variables, whose changes would
    // show the length unit again beside the volumes; in position mode they show the unit
    // the end positions are shown in.
    ui->mivoUnitLabel->setVariableName(volume ? QString() : speedUnitVariable);
    ui->mivoUnitLabel_2->setVariableName(volume ? QString() : backpressureUnitVariable);
    // The text is set after the variable names were cleared above, as the labels have no variable
    // to supply it in this mode.
    if (volume) {
        ui->mivoUnitLabel->setText(QStringLiteral("cm3"));
        ui->mivoUnitLabel_2->setText(QStringLiteral("cm3"));
    }
    // The combo box index serves as the profile number. The step labels start out with the speed
    // profile's count.
    const int speedCount = ui->SpdDosPNum->currentIndex();
    showTable(false, speedCount);
    numberStepLabels(speedCount);
    showTable(true, ui->TrqDosPNum->currentIndex());
    enableSuckBack(ui->SModSbk->currentIndex());
    refreshTimer->start(100);
    QFrame::showEvent(event);
}

// Stopping the timer keeps a hidden page from restyling its fields and moving the shared graph's
// bar.
void DosingProfile::hideEvent(QHideEvent* event)
{
    refreshTimer->stop();
    QFrame::hideEvent(event);
}

double DosingProfile::fieldValue(EditInteger* field) const
{
    // Compared as the store holds the value, so the highlight does not depend on the unit
    // the fields show.
    const int index = field->variableIndex();
    if (index < 0)
        return 0.0;
    // Scales the stored number by the variable's decimals: 5000 with two decimals gives 50.0. The
    // store is not checked here; refreshVars returns early without one.
    return store->getValueAsFloat(index) * std::pow(10.0, -field->variableDescr().decimals);
}

void DosingProfile::refreshVars()
{
    if (!store)
        return;
    // The actual position is scaled by a fixed 0.01, so 4250 becomes 42.5, comparable with what
    // fieldValue returns.
    const float act = actPosIndex >= 0 ? float(store->getValueAsFloat(actPosIndex) * 0.01) : 0.0f;
    const QString highlight = QString::fromLatin1(kHighlightStyle);
    const QString normal = QString::fromLatin1(kNormalStyle);

    const bool dosing = (PanelState::statusFlags & kDosingRunning) != 0;
    EditInteger* const speeds[5] = {ui->Speed0, ui->Speed1, ui->Speed2, ui->Speed3, ui->Speed4};
    EditInteger* const forces[5] = {ui->Force0, ui->Force1, ui->Force2, ui->Force3, ui->Force4};
    // The sixth field is there only as the lower neighbour of column 4.
    EditInteger* const ends[6] = {ui->PosS0, ui->PosS1, ui->PosS2, ui->PosS3, ui->PosS4, ui->PosS5};
    for (int k = 4; k >= 0; --k) {
        EditInteger* next = ends[k + 1];
        // A column is active from just above the next column's end up to its own end, inclusive.
        // With ends of 60 and 40 in columns 1 and 2, 50 highlights column 1 and exactly 40 column
        // 2. The last column shown has no lower bound, because its neighbour is hidden.
        const bool active = dosing && ends[k]->isVisibleTo(this) && fieldValue(ends[k]) >= act
                         && (act > fieldValue(next) || !next->isVisibleTo(this));
        for (EditInteger* e : {speeds[k], forces[k], ends[k]})
            e->setStyleSheet(active ? highlight : normal);
    }

    const bool suckBack = (PanelState::statusFlags & kSuckBackRunning) != 0;
    const double before = fieldValue(ui->PosSbkBfD);
    // PosSbkBfD is the border between the two groups: at 30.0, an actual position of 28 highlights
    // the BfD fields and 32 the AfD fields. Exactly 30 counts as before, so the two are not lit
    // together.
    const bool beforeActive = suckBack && before >= act;
    const bool afterActive = suckBack && before < act;
    for (EditInteger* e : {ui->SpdSbkBfD, ui->PosSbkBfD, ui->TrqSbkBfD})
        e->setStyleSheet(beforeActive ? highlight : normal);
    for (EditInteger* e : {ui->SpdSbkAfD, ui->PosSbkAfD, ui->TrqSbkAfD})
        e->setStyleSheet(afterActive ? highlight : normal);

    PageGraph* graph = PanelState::pageGraph;
    if (!graph)
        return;
    if (graph->mode == 4) {
        const double v = act;
        // Two pairs of x values 0.001 apart draw the bar as a nearly vertical line at the actual
        // position: 42.5 gives 42.499, 42.5, 42.499, 42.5.
        graph->slideBarX.resize(4);
        graph->slideBarX[0] = v - 0.001;
        graph->slideBarX[1] = v;
        graph->slideBarX[2] = v - 0.001;
        graph->slideBarX[3] = v;
    }
    // Checks the mode the graph was built for as well, since the requested mode may already be 4
    // while another page's curves are still in place.
    if (PanelState::graphBuiltMode == 4 && graph->slideBar)
        graph->slideBar->setPoints(graph->slideBarX, graph->slideBarY, true);
}

// ---- graph switching ---------------------------------------------------------------------------

void DosingProfile::switchGraph(int y)
{
    PageGraph* graph = PanelState::pageGraph;
    // Only the top 150 pixels of the page switch the graph. Leaving early in mode 4 keeps a stream
    // of mouse moves from triggering buttonAddClicked again and again.
    if (y >= 150 || !graph || graph->mode == 4)
        return;
    graph->mode = 4;
    graph->buttonAddClicked();
}

void DosingProfile::mousePressEvent(QMouseEvent* event)
{
    switchGraph(event->pos().y());
    QFrame::mousePressEvent(event);
}

void DosingProfile::mouseMoveEvent(QMouseEvent* event)
{
    switchGraph(event->pos().y());
    QFrame::mouseMoveEvent(event);
}
