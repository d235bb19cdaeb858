/*
 * Builds the energy page and recomputes its figures once per counted machine cycle. The bound
 * counter label drives it: its value change is filtered by cycleCounterChanged(), and refreshKWH()
 * then reads the phase consumptions from the data store, fills the plain labels and bars and
 * signals the derived figures through PanelRule. Several inputs are taken from the text of labels
 * on the page, and widgets are found by object name, so the names given in buildForm() are a
 * contract with the rest of the code. Order total, five-cycle ring and per-gram figure live in
 * PanelState, outside the page object. The external meter's frame and the refresh of its variable
 * block follow the check box.
 */
#include "formenergy.h"

#include "energyvalues.h"
#include "pageform.h"
#include "panelrule.h"

#include "datastore.h"
#include "storenotifier.h"

#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/editinteger.h>
#include <mivo/widgets/label.h>

#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>

#include <climits>
#include <cmath>

using namespace PageForm;
using Mivo::Widgets::Label;

namespace {

// Computed phase slots, in the order the computation visits them.
const int kComputedSlots[] = {0, 12, 13, 14, 15, 17};

// One row of the phase table. The two variable names are bound directly to the Last and Prev.
// labels, whose indices the constructor later collects for the computation.
struct PhaseRow {
    // Both the suffix of the row's object names (slot 12 gives labelCurr12, labelPrev12,
    // labelKWh12, progressBar12) and the index into the per-slot member arrays, so it must be
    // unique and below kSlots.
    int slot;
    const char* frame;
    const char* captionName;
    const char* caption;
    const char* lastVar;
    const char* prevVar;
};

// The order here is the order on screen; the slot numbers are independent of it. Slots 2 to 8 are
// not in kComputedSlots: their Last and Prev. labels are bound, but refreshKWH() leaves their
// hourly text and bar at the initial zero and does not add them to the totals.
const PhaseRow kPhaseRows[] = {
    {12, "frame_10", "label_6", QT_TRANSLATE_NOOP("formEnergy", "MOLD CLOSING"), "RActClClPoW", "RPvCClClPoW"},
    {14, "frame_20", "label_7", QT_TRANSLATE_NOOP("formEnergy", "INJECTION"), "RActInjPoW", "RPvCInjPoW"},
    {15, "frame_13", "label_8", QT_TRANSLATE_NOOP("formEnergy", "FEEDING"), "RActDosPoW", "RPvCDosPoW"},
    {17, "frame_23", "label_9", QT_TRANSLATE_NOOP("formEnergy", "EJECTOR FW/BW"), "RActEjPoW", "RPvCEjPoW"},
    {13, "frame_14", "label_10", QT_TRANSLATE_NOOP("formEnergy", "MOLD OPENING"), "RActClOpPoW", "RPvCClOpPoW"},
    {0, "frame_22", "label_11", QT_TRANSLATE_NOOP("formEnergy", "BARREL HEATERS"), "RActHtZPoW0", "RPvCHtZPoW0"},
    {2, "frame_15", "label_12", QT_TRANSLATE_NOOP("formEnergy", "SPARE"), "RActHtZPoW2", "RPvCHtZPoW2"},
    {3, "frame_21", "label_13", QT_TRANSLATE_NOOP("formEnergy", "SPARE"), "RActHtZPoW3", "RPvCHtZPoW3"},
    {4, "frame_16", "label_38", QT_TRANSLATE_NOOP("formEnergy", "SPARE"), "RActHtZPoW4", "RPvCHtZPoW4"},
    {5, "frame_19", "label_48", QT_TRANSLATE_NOOP("formEnergy", "SPARE"), "RActHtZPoW5", "RPvCHtZPoW5"},
    {6, "frame_24", "label_39", QT_TRANSLATE_NOOP("formEnergy", "SPARE"), "RActHtZPoW6", "RPvCHtZPoW6"},
    {7, "frame_25", "label_49", QT_TRANSLATE_NOOP("formEnergy", "SPARE"), "RActHtZPoW7", "RPvCHtZPoW7"},
    {8, "frame_26", "label_40", QT_TRANSLATE_NOOP("formEnergy", "SPARE"), "RActHtZPoW8", "RPvCHtZPoW8"},
};

// One production figure: caption, bound value and optional unit, sharing one y. Widths are given
// for caption and value; the unit's width is fixed in buildForm().
struct FigureLine {
    const char* captionName;
    const char* caption;
    int captionX, captionW;
    const char* valueName;
    const char* variable;
    int valueX, valueW;
    const char* unitName; // nullptr: no unit text
    const char* unit;
    int unitX;
    int y;
};

// Some value names are looked up again: nCavity, piece4hour and weight4shot by labelNumber(),
// consOrder and consTotal for their variable index, mivoLbCounterpieces as the cycle trigger.
// weight4hour, watt4g and watt4gOrd display variables that refreshKWH() itself signals.
const FigureLine kFigures[] = {
    {"label_50", QT_TRANSLATE_NOOP("formEnergy", "Production Time"), 20, 162, "cycleTime", "RvPrdTCycT", 190, 60, "label_79",
     QT_TRANSLATE_NOOP("formEnergy", "sec."), 260, 565},
    {"label0", QT_TRANSLATE_NOOP("formEnergy", "Amount cavity"), 20, 162, "nCavity", "RSMldCav", 190, 60, nullptr, nullptr, 0, 595},
    {"label_45", QT_TRANSLATE_NOOP("formEnergy", "Weight for shot"), 20, 162, "weight4shot", "SWghSht", 190, 60, "label_51",
     QT_TRANSLATE_NOOP("formEnergy", "g"), 260, 625},
    {"label0_25", QT_TRANSLATE_NOOP("formEnergy", "Production speed"), 20, 162, "piece4hour", "RvPrdHr", 190, 60, "label0_24",
     QT_TRANSLATE_NOOP("formEnergy", "pc/h"), 260, 655},
    {"label_53", QT_TRANSLATE_NOOP("formEnergy", "Weight hourly production"), 20, 167, "weight4hour", "weight4hour", 190, 60,
     "label_54", QT_TRANSLATE_NOOP("formEnergy", "Kg/h"), 260, 685},
    {"label_64", QT_TRANSLATE_NOOP("formEnergy", "Watt hourly pour grams"), 20, 162, "watt4g", "watt4g", 190, 60, "label_63",
     QT_TRANSLATE_NOOP("formEnergy", "Wh/g"), 260, 715},
    {"label_56", QT_TRANSLATE_NOOP("formEnergy", "Consumption order in progress"), 370, 190, "consOrder", "OrderKWhCons", 560, 70,
     "label_55", QT_TRANSLATE_NOOP("formEnergy", "KWh"), 640, 565},
    {"label_57", QT_TRANSLATE_NOOP("formEnergy", "Current production"), 370, 190, "mivoLbCounterpieces", "RvPrdMCyCnt", 560, 70,
     "label0_3", QT_TRANSLATE_NOOP("formEnergy", "Sht"), 640, 595},
    {"label_59", QT_TRANSLATE_NOOP("formEnergy", "Watt hourly pour grams (order)"), 370, 190, "watt4gOrd", "watt4gOrd", 560, 70,
     "label_58", QT_TRANSLATE_NOOP("formEnergy", "Wh/g"), 640, 660},
    {"label_60", QT_TRANSLATE_NOOP("formEnergy", "Total machine Consumption"), 770, 190, "consTotal", "TotalKWhCons", 960, 70,
     "label_61", QT_TRANSLATE_NOOP("formEnergy", "KWh"), 1040, 690},
};

// A value truncated toward zero to a signed 32-bit integer; false when it has none.
bool toInt32(double v, int& out)
{
    // Casting a double outside the int range is undefined in C++, so NaN, infinity and range are
    // tested before the cast. 5555.6 gives 5555, -1.9 gives -1, and 2147483648.0 is refused with
    // out left unchanged; callers then skip the signal.
    if (!std::isfinite(v))
        return false;
    const double t = std::trunc(v);
    if (t < static_cast<double>(INT_MIN) || t > static_cast<double>(INT_MAX))
        return false;
    out = static_cast<int>(t);
    return true;
}

const QString kGrey = QStringLiteral("color: rgb(60, 60, 60); background: transparent; border: none;");

} // namespace

// Builds the widgets first, then caches pointers and variable indices and connects the cycle
// trigger. The lookups rely on every name being present, because most results are used without a
// null test.
formEnergy::formEnergy(QWidget* parent)
    : QFrame(parent)
{
    // -1 marks a slot without a variable; refreshKWH() reads such a slot as 0. Slots that have a
    // table row get their real index below.
    for (int i = 0; i < kSlots; ++i)
        m_lastIndex[i] = m_prevIndex[i] = -1;

    // Must come before the findChild() calls, which can only find widgets that already exist.
    buildForm();

    m_counter = findChild<Label*>(QStringLiteral("mivoLbCounterpieces"));
    m_meterCheck = findChild<Mivo::Widgets::CheckBox*>(QStringLiteral("cbGavazzi"));
    m_meterFrame = findChild<QFrame*>(QStringLiteral("frameMainGav"));
    connect(m_counter, &Label::integerVariableValueChanged, this, &formEnergy::cycleCounterChanged);
    connect(m_meterCheck, &QCheckBox::toggled, m_meterFrame, &QWidget::setVisible);

    // The page has no store of its own but uses the one its counter label is attached to. Without
    // it refreshKWH() returns at once and the meter block is not looked up.
    m_store = m_counter->dataStore();
    if (m_store) {
        // Remembers the counter as it stands now, so that the first change can be told apart: one
        // step further is a finished cycle, any other non-zero value is just the current count
        // arriving.
        m_lastCounter = m_counter->isBound() ? m_store->getValueAsInt(m_counter->variableIndex()) : 0;
        // After the link was lost, the counter's next value is a new starting point.
        connect(m_store->notifier(), &Mivo::StoreNotifier::onlineChanged, this, [this](bool online) {
            if (!online)
                m_counterSeen = false;
        });
    }

    // The indices are taken from the bound labels, so the computation reads exactly the variables
    // that the row displays.
    for (const PhaseRow& r : kPhaseRows) {
        m_bar[r.slot] = findChild<QProgressBar*>(QStringLiteral("progressBar%1").arg(r.slot));
        m_hourly[r.slot] = findChild<QLabel*>(QStringLiteral("labelKWh%1").arg(r.slot));
        m_lastIndex[r.slot] = findChild<Label*>(QStringLiteral("labelCurr%1").arg(r.slot))->variableIndex();
        m_prevIndex[r.slot] = findChild<Label*>(QStringLiteral("labelPrev%1").arg(r.slot))->variableIndex();
    }

    if (m_store) {
        // The refresh setting belongs to a whole variable block, which is reached here through one
        // of its variables. If there is no description, applyMeterRefresh() has nothing to act on.
        m_meterDescr = m_store->getDescriptionPtr("Gava0269");
        if (m_meterDescr)
            m_meterBlock = m_meterDescr->getVariableBlock();
    }
    applyMeterRefresh(true);

    // The auxiliary sockets line (caption, edit field and unit) is built and bound like the others
    // but kept hidden.
    for (const char* name : {"label_52", "labelKWh18", "label_66"})
        findChild<QWidget*>(QLatin1String(name))->hide();
}

formEnergy::~formEnergy() = default;

// Sets the meter block's refresh from the check box: one value while it is checked, another while
// it is not. The constructor asks for a log line, showEvent() does not, so that showing the page
// repeatedly does not fill the log.
void formEnergy::applyMeterRefresh(bool logChange)
{
    if (!m_meterBlock)
        return;
    if (m_meterCheck->isChecked()) {
        if (logChange) {
            // Logged before setRefresh(), so the line shows the refresh value that was in force
            // until now. A block without a first variable is logged with an empty name.
            const auto first = m_meterBlock->first();
            qDebug().noquote() << QStringLiteral("Block ") + (first ? QString::fromStdString(first->name) : QString())
                    + QStringLiteral(" refresh=") + QString::number(m_meterBlock->refresh());
        }
        m_meterBlock->setRefresh(10);
    } else {
        m_meterBlock->setRefresh(-1);
    }
}

// Brings the meter frame and the block refresh back in step with the check box each time the page
// is shown.
void formEnergy::showEvent(QShowEvent* event)
{
    m_meterFrame->setVisible(m_meterCheck->isChecked());
    applyMeterRefresh(false);
    QFrame::showEvent(event);
}

void formEnergy::hideEvent(QHideEvent* event)
{
    QFrame::hideEvent(event);
}

double formEnergy::labelNumber(const char* name) const
{
    const QLabel* l = findChild<QLabel*>(QLatin1String(name));
    bool ok = false;
    const double v = l ? l->text().trimmed().toDouble(&ok) : 0.0;
    return ok && std::isfinite(v) ? v : 0.0;
}

// Decides whether a new counter value stands for a finished cycle. The first value after the link
// was lost counts only if it is the remembered value plus one, or 0. With 41 remembered, 42
// triggers a computation; 57 is only stored, and the following 58 triggers one. Once a value has
// been seen, any change counts as one cycle, even a jump of several.
void formEnergy::cycleCounterChanged(int counter)
{
    const bool cycle = m_counterSeen || counter == m_lastCounter + 1 || counter == 0;
    m_counterSeen = true;
    m_lastCounter = counter;
    if (cycle)
        refreshKWH(counter);
}

// Runs once per cycle, whether or not the page is visible, and adds to the running totals each
// time, so an extra call would count the same cycle twice. The counter is the divisor for the
// order's per-gram figures.
void formEnergy::refreshKWH(int counter)
{
    if (!m_store)
        return;
    Mivo::DataStore& store = *m_store;
    using PanelState::energyAvg5Cycles;
    using PanelState::energyOrderTotal;
    using PanelState::energyPerGram;
    using PanelState::energyRing;
    using PanelState::energyRingPosition;

    // Scaled to seconds: 20000 becomes 20. With 0 or less no hourly value can be formed; the
    // hourly texts then show 0.0 and the ring receives a 0 for this cycle.
    const float t = static_cast<float>(store.getValueAsFloat("RvPrdTCycT") * 0.001);

    // Throughput: pieces per hour times the weight of one piece; none without a cavity count.
    const double cavities = labelNumber("nCavity");
    // The shot weight covers all cavities, hence the division. 360 pieces per hour, 50 g per shot
    // and 2 cavities give 360 * 50 * 0.001 / 2 = 9 kg/h.
    const double throughput = cavities != 0.0
        ? (labelNumber("piece4hour") * labelNumber("weight4shot") * 0.001) / cavities
        : 0.0;
    m_throughput = std::isfinite(throughput) ? static_cast<float>(throughput) : 0.0f;
    int ival = 0;
    // Signalled as an integer in thousandths: 9 kg/h goes out as 9000.
    if (toInt32(static_cast<double>(m_throughput) * 1000, ival))
        PanelRule::signal(this, store, "weight4hour", ival);

    // 64-bit sums, because six 32-bit readings together can exceed the int range.
    qint64 sumLast = 0;
    qint64 sumPrev = 0;
    float sumHourly = 0;
    for (int slot : kComputedSlots) {
        m_last[slot] = m_lastIndex[slot] >= 0 ? store.getValueAsInt(m_lastIndex[slot]) : 0;
        m_prev[slot] = m_prevIndex[slot] >= 0 ? store.getValueAsInt(m_prevIndex[slot]) : 0;
        sumLast += m_last[slot];
        sumPrev += m_prev[slot];
        if (t > 0) {
            // 3.6 is 3600 seconds per hour divided by 1000. A reading of 50000 in a 20 s cycle
            // gives 50000 * 3.6 / 20 = 9000.
            m_hourlyValue[slot] = static_cast<float>(m_last[slot] * 3.6 / t);
            sumHourly += m_hourlyValue[slot];
        }
    }
    // The progress bars take only int, so the 64-bit sum is limited to that range.
    const int barMax = static_cast<int>(qBound<qint64>(INT_MIN, sumLast, INT_MAX));
    // A second pass is needed because each bar is scaled to the sum of all phases, known only
    // after the first. A phase with 10000 out of 50000 fills 20 % of its bar.
    for (int slot : kComputedSlots) {
        m_hourly[slot]->setText(t > 0 ? QString::number(static_cast<double>(m_hourlyValue[slot]), 'f', 1)
                                      : QStringLiteral("0.0"));
        // The maximum has to be set before the value: QProgressBar ignores a value above its
        // current maximum, which starts at 100 here.
        m_bar[slot]->setMaximum(barMax);
        m_bar[slot]->setValue(m_last[slot]);
    }
    auto* total = findChild<QLabel*>(QStringLiteral("labelKWhTot"));
    // Has to be read before the next line overwrites the label. On the first computation it picks
    // up the initial "0.000".
    prevCycleTotalText = total->text(); // the total shown until now: the previous cycle's
    total->setText(QString::number(static_cast<double>(sumHourly), 'f', 1));
    findChild<QLabel*>(QStringLiteral("labelPrevTot"))
        ->setText(QString::number(static_cast<double>(static_cast<float>(sumPrev * 0.001)), 'f', 3));
    // One thousandth of the raw sum, so 50000 shows as 50.000. A further factor of 0.001 below
    // brings it to the kWh of the running totals, here 0.05.
    const float cycleTotal = static_cast<float>(sumLast * 0.001);
    findChild<QLabel*>(QStringLiteral("labelCurrTot"))->setText(QString::number(static_cast<double>(cycleTotal), 'f', 3));
    auto* totalBar = findChild<QProgressBar*>(QStringLiteral("progressBarTot"));
    totalBar->setMaximum(barMax);
    // Value and maximum are equal, so the total row stands for the 100 % that the phase bars are
    // parts of.
    totalBar->setValue(barMax);

    // Both indices come from the labels' bindings, so kFigures decides which variables hold the
    // running totals.
    const int orderIndex = findChild<Label*>(QStringLiteral("consOrder"))->variableIndex();
    const int totalIndex = findChild<Label*>(QStringLiteral("consTotal"))->variableIndex();
    // A figure not sent yet (its value stale when it was due) is the one to add to.
    double order = store.getValueAsFloat(orderIndex);
    PanelRule::kept(store, orderIndex, &order);
    // Adds this cycle to the order: 1.95 kWh and a cycle total of 50 give 2.00.
    const float orderTotal = static_cast<float>(order + cycleTotal * 0.001);
    energyOrderTotal = orderTotal;
    PanelRule::signal(this, store, orderIndex, orderTotal);
    if (toInt32(orderTotal, ival))
        PanelRule::signal(this, store, "RActCntPoKWh", ival);
    if (counter != 0) {
        // Per gram of the order: only with a throughput to divide by.
        const float orderWh = static_cast<float>(orderTotal * 1000.0);
        // Consumption divided by hourly throughput and by shot count. With 2.00 kWh, 9 kg/h and
        // counter 40, 2000 / 9 / 40 is 5.55: KWhGaWattG gets 5, watt4gOrd gets 5555 because it
        // carries an extra factor of 1000. Without a throughput both are left as they were.
        if (m_throughput != 0.0f) {
            if (toInt32(orderWh / m_throughput / counter, ival))
                PanelRule::signal(this, store, "KWhGaWattG", ival);
            if (toInt32(orderWh * 1000.0 / m_throughput / counter, ival))
                PanelRule::signal(this, store, "watt4gOrd", ival);
        }
    } else {
        // At counter 0 there is no shot count to divide by. The order's consumption and per-gram
        // figure are signalled as 0, after the sum signalled above, so the order of the two
        // signals matters.
        PanelRule::signal(this, store, orderIndex, 0);
        PanelRule::signal(this, store, "watt4gOrd", 0);
    }
    // The machine total grows in the same way as the order's but is not set back when the counter
    // is 0.
    double machineTotal = store.getValueAsFloat(totalIndex);
    PanelRule::kept(store, totalIndex, &machineTotal);
    PanelRule::signal(this, store, totalIndex, static_cast<float>(machineTotal + cycleTotal * 0.001));

    // The position is advanced at the end of each computation and can stand at 5 in between, so it
    // must be wrapped before it is used as an index.
    if (energyRingPosition > 4)
        energyRingPosition = 0;
    energyRing[energyRingPosition] = sumHourly;
    double ringSum = 0;
    for (float e : energyRing)
        ringSum += e;
    // Always a fifth of the sum, even while the ring is not yet full: after a reset, a first cycle
    // of 9000 gives an average of 1800, and only the fifth cycle makes it a true mean.
    energyAvg5Cycles = static_cast<float>(ringSum * 0.2);

    // With the external instrument enabled in the store, this page does not signal its own average
    // to KWhGaMed5C. The test reads the variable bound to the check box, not the box itself.
    if (!store.getValueAsBool(m_meterCheck->variableIndex()) && toInt32(energyAvg5Cycles * 1000.0, ival))
        PanelRule::signal(this, store, "KWhGaMed5C", ival);
    if (m_throughput != 0.0f) {
        // An average of 9000 at 9 kg/h gives 9000 / 9 * 0.001 = 1.0, signalled as 1000. With no
        // throughput the previous per-gram value stays.
        energyPerGram = static_cast<float>(energyAvg5Cycles / m_throughput * 0.001);
        if (toInt32(energyPerGram * 1000.0, ival))
            PanelRule::signal(this, store, "watt4g", ival);
    }
    findChild<QLabel*>(QStringLiteral("labelKWhTotAvg"))
        ->setText(QString::number(static_cast<double>(energyAvg5Cycles), 'f', 3));
    ++energyRingPosition;
}

// Creates all widgets at fixed positions and gives them the object names that the constructor and
// refreshKWH() search for; changing a name here means changing it there too.
void formEnergy::buildForm()
{
    setObjectName(QStringLiteral("formEnergy"));
    resize(1088, 938);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Plain);
    setFont(pageFont(latinFamily(), 10));
    setStyleSheet(QStringLiteral("QFrame#formEnergy { background-color: rgb(242, 243, 243); }"));
    setWindowTitle(tr("Frame"));

    QFrame* bar = titleBar(this, "KorvelinFrame", 10, 10, 678, 25);
    titleText(bar, "label_42", tr("<html><head/><body><p>Energy Consumption</p></body></html>"), 10, 0, 181, 25);

    // ---- phase table ----
    QFrame* table = panel(this, "frame_2", 10, 34, 678, 523, QStringLiteral("rgb(243, 245, 246)"),
                          QStringLiteral("border-bottom-left-radius: 10px; border-bottom-right-radius: 10px;"));
    auto caption = [](QWidget* parent, const char* name, const QString& text, int x, int y, int w, int h,
                      Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
        auto* l = label(parent, name, text, x, y, w, h);
        l->setFont(pageFont(koreanFamily(), 10));
        l->setStyleSheet(kGrey);
        l->setAlignment(align);
        return l;
    };
    caption(table, "label", tr("Wh Consumption"), 10, 10, 162, 20);
    caption(table, "label_2", tr("Last"), 189, 10, 64, 20, Qt::AlignCenter);
    caption(table, "label_3", tr("Prev."), 256, 10, 64, 20, Qt::AlignCenter);
    caption(table, "label_4", tr("Hourly"), 323, 10, 64, 20, Qt::AlignCenter);
    caption(table, "label_5", tr("Last cycle real Watt Consumption (%)"), 390, 10, 281, 20, Qt::AlignCenter);

    const QString barStyle = QStringLiteral(
        "QProgressBar { border: none; border-radius: 7px; padding-top: 1px; padding-bottom: 1px; text-align: center;"
        " color: rgb(60, 60, 60); background: qlineargradient(x1:0, y1:1, x2:0, y2:0, stop:0 white, stop:1 rgb(230, 230, 230)); }"
        "QProgressBar::chunk { border-radius: 7px;"
        " background: qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgba(64, 161, 198, 50), stop:1 rgba(64, 161, 198, 105)); }");
    // Row k lies at y = 40 + 30 * k with alternating background, so row 13 starts at 430.
    auto row = [table](int k, const char* name) {
        return band(table, name, 1, 40 + 30 * k, 676, 30,
                    k % 2 == 0 ? QStringLiteral("white") : QStringLiteral("rgb(243, 245, 246)"));
    };
    // A plain label that shows only what refreshKWH() writes into it; boundValue below makes one
    // tied to a store variable instead.
    auto value = [](QWidget* parent, const QString& name, int x, int w) {
        auto* l = new QLabel(parent);
        l->setObjectName(name);
        l->setGeometry(x, 0, w, 27);
        l->setText(QStringLiteral("0.000"));
        l->setFont(pageFont(koreanFamily(), 10, true));
        l->setStyleSheet(kGrey);
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    auto boundValue = [](QWidget* parent, const QString& name, const char* variable, int x, int w) {
        auto* l = new Label(parent);
        l->setObjectName(name);
        l->setGeometry(x, 0, w, 27);
        l->setText(QStringLiteral("0.000"));
        l->setVariableName(variable);
        l->setFont(pageFont(koreanFamily(), 10, true));
        l->setStyleSheet(kGrey);
        l->setAlignment(Qt::AlignCenter);
        return l;
    };
    auto shareBar = [barStyle](QWidget* parent, const QString& name) {
        auto* b = new QProgressBar(parent);
        b->setObjectName(name);
        b->setGeometry(390, 0, 280, 27);
        b->setRange(0, 100);
        b->setValue(0);
        b->setTextVisible(true);
        b->setAlignment(Qt::AlignCenter);
        b->setStyleSheet(barStyle);
        return b;
    };
    int k = 0;
    for (const PhaseRow& r : kPhaseRows) {
        QFrame* f = row(k++, r.frame);
        caption(f, r.captionName, tr(r.caption), 10, 0, 162, 27);
        boundValue(f, QStringLiteral("labelCurr%1").arg(r.slot), r.lastVar, 190, 60);
        boundValue(f, QStringLiteral("labelPrev%1").arg(r.slot), r.prevVar, 260, 60);
        value(f, QStringLiteral("labelKWh%1").arg(r.slot), 330, 60);
        shareBar(f, QStringLiteral("progressBar%1").arg(r.slot));
    }
    // The 13 phase rows take positions 0 to 12, so total and average are placed at 13 and 14 by
    // fixed numbers. Adding a phase row means moving both.
    QFrame* total = row(13, "frame_18");
    caption(total, "label_46", tr("TOTAL"), 10, 0, 162, 27);
    value(total, QStringLiteral("labelCurrTot"), 190, 60);
    value(total, QStringLiteral("labelPrevTot"), 260, 60);
    value(total, QStringLiteral("labelKWhTot"), 330, 60);
    shareBar(total, QStringLiteral("progressBarTot"));
    QFrame* average = row(14, "frame_17");
    caption(average, "label_47", tr("LAST 5 CYCLE TOTAL AVERAGE"), 10, 0, 231, 27);
    // Placed in the hourly column because it averages the hourly totals, not the consumption per
    // cycle.
    value(average, QStringLiteral("labelKWhTotAvg"), 330, 64);

    // ---- production figures ----
    const QString blue = QStringLiteral("color: rgb(0, 105, 165); background: transparent; border: none;");
    for (const FigureLine& f : kFigures) {
        caption(this, f.captionName, tr(f.caption), f.captionX, f.y, f.captionW, 27);
        auto* v = bound<Label>(this, f.valueName, f.variable, f.valueX, f.y, f.valueW, 27);
        v->setFont(pageFont(koreanFamily(), 10, true));
        v->setStyleSheet(blue);
        v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (f.unitName)
            caption(this, f.unitName, tr(f.unit), f.unitX, f.y, 48, 27);
    }
    Label* counterLabel = findChild<Label*>(QStringLiteral("mivoLbCounterpieces"));
    // Without a bound variable the counter label keeps this fixed text and no cycle is triggered
    // by the store.
    if (!counterLabel->isBound())
        counterLabel->setText(QStringLiteral("9"));
    caption(this, "label_52", tr("AUXILIARY SOCKETS"), 370, 625, 190, 27);
    auto* aux = bound<Mivo::Widgets::EditInteger>(this, "labelKWh18", "RSetAuxPoKWH", 570, 625, 62, 27);
    aux->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    if (!aux->isBound())
        aux->setText(QStringLiteral("0.000"));
    caption(this, "label_66", tr("KWh"), 640, 625, 40, 27);

    // Has to exist before the meter frame is finished, since its state decides the frame's
    // visibility at the end of this method.
    auto* meterCheck = bound<Mivo::Widgets::CheckBox>(this, "cbGavazzi", "EnGavazzi", 460, 720, 221, 20);
    meterCheck->setText(tr("External Energy Instrument"));
    meterCheck->setLayoutDirection(Qt::RightToLeft);
    meterCheck->setFont(pageFont(koreanFamily(), 10));
    meterCheck->setStyleSheet(checkBoxStyle());

    // ---- uncaptioned values right of the table ----
    auto side = [this, blue](const char* name, const char* variable, int x, int y, int w, int h, bool bold) {
        auto* l = bound<Label>(this, name, variable, x, y, w, h);
        l->setFont(pageFont(koreanFamily(), 10, bold));
        l->setStyleSheet(blue);
    };
    side("mivoLabel_2", "RvPrdClPoT", 760, 80, 31, 16, false);
    side("labelCurr1_3", "RvPrdInjPoT", 780, 100, 61, 21, true);
    side("labelCurr_4", "RvPrdDosPoT", 770, 170, 61, 21, true);
    side("labelCurr_6", "RvPrdEjPoT", 780, 230, 61, 21, true);

    // ---- external meter ----
    auto* meter = place<QFrame>(this, "frameMainGav", 0, 740, 691, 161);
    meter->setStyleSheet(QStringLiteral("QFrame#frameMainGav { background: transparent; border: none; }"));
    QFrame* meterBar = titleBar(meter, "frameGavazzi", 10, 10, 671, 25);
    titleText(meterBar, "lbGavazzi", tr("<html><head/><body><p>Energy Consumption by external device</p></body></html>"), 10,
              0, 401, 25);
    auto* gridHost = place<QWidget>(meter, "gridLayoutWidget", 10, 35, 671, 121);
    auto* grid = new QGridLayout(gridHost);
    grid->setObjectName(QStringLiteral("gridLayout"));
    grid->setSpacing(1);
    grid->setContentsMargins(0, 0, 0, 0);
    // Column 4 holds the long captions and takes 4 of the 10 stretch parts; the other six columns
    // share the rest equally.
    const int stretch[7] = {1, 1, 1, 1, 4, 1, 1};
    for (int c = 0; c < 7; ++c)
        grid->setColumnStretch(c, stretch[c]);
    for (int r = 0; r < 4; ++r)
        grid->setRowStretch(r, 1);
    // Rows 1 and 3 are white, rows 0 and 2 transparent, giving the grid the same banded look as
    // the phase table.
    auto cellStyle = [](int r, const QString& colour) {
        return QStringLiteral("color: %1; border: none; background-color: %2;")
            .arg(colour, r % 2 == 1 ? QStringLiteral("white") : QStringLiteral("transparent"));
    };
    auto gridCaption = [&](const char* name, const QString& text, int r, int c, Qt::Alignment align) {
        auto* l = new QLabel(text, gridHost);
        l->setObjectName(QLatin1String(name));
        l->setFont(pageFont(koreanFamily(), 10));
        l->setStyleSheet(cellStyle(r, QStringLiteral("rgb(60, 60, 60)")));
        l->setAlignment(align);
        grid->addWidget(l, r, c);
    };
    auto gridValue = [&](const char* name, const char* variable, int r, int c) {
        auto* l = new Label(gridHost);
        l->setObjectName(QLatin1String(name));
        l->setVariableName(variable);
        l->setFont(pageFont(koreanFamily(), 10, true));
        l->setStyleSheet(cellStyle(r, QStringLiteral("rgb(0, 160, 232)")));
        l->setAlignment(Qt::AlignCenter);
        grid->addWidget(l, r, c);
        return l;
    };
    // Fills the heading row's cells that get no caption, columns 0 and 4 to 6, so that every grid
    // cell has a widget with the row's style.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 7; ++c)
            if ((r == 0 && (c == 0 || c >= 4))) {
                auto* empty = new QLabel(gridHost);
                empty->setStyleSheet(cellStyle(r, QStringLiteral("rgb(60, 60, 60)")));
                grid->addWidget(empty, r, c);
            }
    gridCaption("label_68", tr("L1"), 0, 1, Qt::AlignCenter);
    gridCaption("label_70", tr("L2"), 0, 2, Qt::AlignCenter);
    gridCaption("label_71", tr("L3"), 0, 3, Qt::AlignCenter);
    gridCaption("label_69", tr("A"), 1, 0, Qt::AlignCenter);
    gridCaption("label_72", tr("W"), 2, 0, Qt::AlignCenter);
    gridCaption("label_67", tr("V"), 3, 0, Qt::AlignCenter);
    gridValue("gavaL1A", "Gava0291", 1, 1);
    gridValue("gavaL2A", "Gava0305", 1, 2);
    gridValue("gavaL3A", "Gava0319", 1, 3);
    gridValue("gavaL1W", "Gava0293", 2, 1);
    gridValue("gavaL2W", "Gava0307", 2, 2);
    gridValue("gavaL3W", "Gava0321", 2, 3);
    gridValue("gavaL1V", "Gava0289", 3, 1)->setTrace(false);
    gridValue("gavaL2V", "Gava0303", 3, 2)->setTrace(false);
    gridValue("gavaL3V", "Gava0317", 3, 3)->setTrace(false);
    const Qt::Alignment right = Qt::AlignRight | Qt::AlignVCenter;
    gridCaption("label_73", tr("Watt hourly pour grams"), 1, 4, right);
    gridCaption("label_75", tr("Consumption order in progress"), 2, 4, right);
    gridCaption("label_77", tr("Power Cons. Average last 5 cycles"), 3, 4, right);
    // KWhGaWattG and KWhGaMed5C are among the figures refreshKWH() signals, the latter only while
    // the external instrument is disabled; KWhGaPrdCo is only displayed by this page.
    gridValue("watt4gGav", "KWhGaWattG", 1, 5);
    gridValue("consOrderGav", "KWhGaPrdCo", 2, 5);
    gridValue("consTotal_2", "KWhGaMed5C", 3, 5);
    gridCaption("label_76", tr("Wh/g"), 1, 6, Qt::AlignCenter);
    gridCaption("label_74", tr("KWh"), 2, 6, Qt::AlignCenter);
    gridCaption("label_78", tr("KWh"), 3, 6, Qt::AlignCenter);
    // Sets the starting state only; later changes come through the toggled connection and
    // showEvent().
    meter->setVisible(meterCheck->isChecked());
}
