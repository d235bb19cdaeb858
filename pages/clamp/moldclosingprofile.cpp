/*
 * Runs the mould profile page by turning the two profile selectors into visible, numbered step
 * columns and by following the mould while it moves. Selector and field changes arrive as value
 * signals and end in a graph rebuild for the direction concerned, while a 100 ms timer, running
 * only between show and hide, reads the actual position from the data store. Each tick compares
 * that position with the step limits, restyles the fields whose state changed and moves the graph
 * marker. Column visibility feeds back into the highlight, because a hidden limit field no longer
 * bounds a step.
 */
#include "moldclosingprofile.h"
#include "ui_moldclosingprofile.h"

#include "clamppictures.h"
#include "operatorentry.h"
#include "processvalues.h"
#include "profilegraphlink.h"
#include "writegate.h"

#include "datastore.h"

#include <QDebug>
#include <QMouseEvent>
#include <QMovie>
#include <QTimer>

const char* const MoldClosingProfile::kActiveStyle = "background-color: rgba(62,154,188, 100);\n color: rgb(60, 60, 60);";
// Has no background entry, so applying it removes the highlight colour that the active style set.
const char* const MoldClosingProfile::kIdleStyle = "color: rgb(60, 60, 60);";

namespace {
constexpr int kOpeningCommanded = 0x20000;
constexpr int kClosingCommanded = 0x40000;
}

MoldClosingProfile::MoldClosingProfile(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::MoldClosingProfile)
{
    initClampPictures();
    ui->setupUi(this);

    using Edit = Mivo::Widgets::EditInteger;
    connect(ui->SpdClPNum, &Mivo::Widgets::ComboBox::integerVariableValueChanged, this,
            &MoldClosingProfile::prfNumChanged);
    for (Edit* e : {ui->Speed0, ui->Speed1, ui->Speed2, ui->Speed3, ui->Speed4, ui->PosS1, ui->PosS2, ui->PosS3,
                    ui->PosS4, ui->Force9})
        connect(e, &Edit::integerVariableValueChanged, this, &MoldClosingProfile::closingPrfChanged);
    connect(ui->SpdOpPNum, &Mivo::Widgets::ComboBox::integerVariableValueChanged, this,
            &MoldClosingProfile::prfNumChanged);
    for (Edit* e : {ui->Speed0_2, ui->Speed1_2, ui->Speed2_2, ui->Speed3_2, ui->Speed4_2, ui->PosS0_2, ui->PosS1_2,
                    ui->PosS2_2, ui->PosS3_2, ui->PosS4_2, ui->Force9_2})
        connect(e, &Edit::integerVariableValueChanged, this, &MoldClosingProfile::openingPrfChanged);
    // PosS0_2 feeds two slots: Qt runs them in connection order, so the graph rebuild comes before
    // the ejector check.
    connect(ui->PosS0_2, &Edit::integerVariableValueChanged, this, &MoldClosingProfile::checkEjectorPositions);

    dataStore = ui->PosS1->dataStore();
    // Without tracking, Qt sends move events only while a button is held, and hovering would not
    // switch the graph.
    setMouseTracking(true);

    refreshTimer = new QTimer(this);
    refreshTimer->setObjectName(QStringLiteral("refreshTimer"));
    connect(refreshTimer, &QTimer::timeout, this, &MoldClosingProfile::refreshVars);
    refreshTimer->setInterval(100);

    // If the lookup fails, actPosIndex stays -1 and refreshVars returns at once, so neither
    // highlight nor marker moves.
    if (dataStore) {
        if (const auto descr = dataStore->getDescriptionPtr("RActPosCl"))
            actPosIndex = descr->index;
        else
            qWarning() << "MoldClosingProfile: RActPosCl is not in the data store";
    }
}

MoldClosingProfile::~MoldClosingProfile()
{
    delete ui;
}

// Here n is the highest step index, not a count: 0 leaves one speed, and 2 shows Speed0_2 to
// Speed2_2 with PosS1_2 and PosS2_2. PosS0_2 is not touched.
void MoldClosingProfile::showOpeningSteps(int n)
{
    ui->Speed0_2->setVisible(n >= 0);
    ui->Speed1_2->setVisible(n >= 1);
    ui->PosS1_2->setVisible(n >= 1);
    ui->Speed2_2->setVisible(n >= 2);
    ui->PosS2_2->setVisible(n >= 2);
    ui->Speed3_2->setVisible(n >= 3);
    ui->PosS3_2->setVisible(n >= 3);
    ui->Speed4_2->setVisible(n >= 4);
    ui->PosS4_2->setVisible(n >= 4);
}

// Unlike the opening side, n counts from 2: with 3, Speed2, Speed3 and PosS3 are shown while
// Speed4 and PosS4 are hidden.
void MoldClosingProfile::showClosingSteps(int n)
{
    ui->Speed2->setVisible(n >= 2);
    ui->Speed3->setVisible(n >= 3);
    ui->PosS3->setVisible(n >= 3);
    ui->Speed4->setVisible(n >= 4);
    ui->PosS4->setVisible(n >= 4);
}

void MoldClosingProfile::numberClosingSteps(int n)
{
    QLabel* const labels[3] = {ui->labelMoldClose1, ui->labelMoldClose2, ui->labelMoldClose3};
    for (QLabel* l : labels)
        l->clear();
    const int used = n == 2 ? 1 : n == 3 ? 2 : 3; // numbered headers in use, counted from the right
    // Filled from the right: n = 3 gives two headers, so labels[1] reads 1, labels[2] reads 2 and
    // labels[0] stays empty.
    for (int i = 0; i < used; ++i)
        labels[3 - used + i]->setText(QString::number(i + 1));
}

void MoldClosingProfile::numberOpeningSteps(int n)
{
    QLabel* const labels[5] = {ui->labelMoldOpen1, ui->labelMoldOpen2, ui->labelMoldOpen3, ui->labelMoldOpen4,
                               ui->labelMoldOpen5};
    for (QLabel* l : labels)
        l->clear();
    // The index becomes a count, so n = 1 uses two headers and writes 1 and 2 into labels[3] and
    // labels[4].
    const int used = (n >= 0 && n <= 3) ? n + 1 : 5;
    for (int i = 0; i < used; ++i)
        labels[5 - used + i]->setText(QString::number(i + 1));
}

void MoldClosingProfile::refreshGraph(int mode)
{
    // Requests that come too early or while the page is hidden are dropped, not queued.
    if (PanelState::refreshTickCount < 50 || !isVisible())
        return;
    ProfileGraphLink::rebuild(mode);
}

void MoldClosingProfile::prfNumChanged(int n)
{
    // Both selectors share this slot and their values have different bases, so the sender decides
    // which helpers may interpret n.
    if (sender() == ui->SpdClPNum) {
        showClosingSteps(n);
        refreshGraph(ProfileGraphLink::Closing);
        numberClosingSteps(n);
    } else if (sender() == ui->SpdOpPNum) {
        showOpeningSteps(n);
        refreshGraph(ProfileGraphLink::Opening);
        numberOpeningSteps(n);
    }
}

void MoldClosingProfile::closingPrfChanged(int)
{
    refreshGraph(ProfileGraphLink::Closing);
}

void MoldClosingProfile::openingPrfChanged(int)
{
    refreshGraph(ProfileGraphLink::Opening);
}

void MoldClosingProfile::showEvent(QShowEvent* event)
{
    const int opening = ui->SpdOpPNum->currentIndex();
    showOpeningSteps(opening);
    numberOpeningSteps(opening);
    // The closing helpers expect values from 2 upwards, so list index 0 becomes 2; the opening
    // index is passed unchanged.
    const int closing = ui->SpdClPNum->currentIndex() + 2;
    showClosingSteps(closing);
    numberClosingSteps(closing);
    refreshTimer->start(100);
    QFrame::showEvent(event);
}

void MoldClosingProfile::hideEvent(QHideEvent* event)
{
    refreshTimer->stop();
    QFrame::hideEvent(event);
}

// Pairs 0 to 3 are opening steps and 4 to 6 closing steps. The remembered state avoids setting a
// style sheet on every tick, and its initial -1 matches neither true nor false, so the first call
// always applies a style.
void MoldClosingProfile::setStepActive(int pair, bool active)
{
    if (pairState[pair] == int(active))
        return;
    pairState[pair] = int(active);
    using Edit = Mivo::Widgets::EditInteger;
    // The order here must match openingPairs followed by closingPairs in refreshVars, or the wrong
    // fields light up.
    Edit* const speeds[7] = {ui->Speed3_2, ui->Speed2_2, ui->Speed1_2, ui->Speed0_2, ui->Speed3, ui->Speed2, ui->Speed1};
    Edit* const positions[7] = {ui->PosS3_2, ui->PosS2_2, ui->PosS1_2, ui->PosS0_2, ui->PosS3, ui->PosS2, ui->PosS1};
    const QString style = QString::fromLatin1(active ? kActiveStyle : kIdleStyle);
    speeds[pair]->setStyleSheet(style);
    positions[pair]->setStyleSheet(style);
}

void MoldClosingProfile::refreshVars()
{
    if (!dataStore || actPosIndex < 0)
        return;
    // Positions are compared as the store holds them (hundredths of a millimetre), so the
    // highlight does not depend on the unit the fields show.
    const float p = float(dataStore->getValueAsFloat(actPosIndex) * 0.01);
    // Uses the same scaling and float rounding as p, so equal stored values also compare equal at
    // a step limit.
    auto pos = [this](Mivo::Widgets::EditInteger* field) {
        return float(dataStore->getValueAsFloat(field->variableIndex()) * 0.01);
    };

    using Edit = Mivo::Widgets::EditInteger;
    struct Pair {
        Edit* end;
        Edit* previous;
    };
    // With the flag clear, every opening pair is set inactive, which removes a highlight left from
    // the last movement.
    const bool opening = (PanelState::statusFlags & kOpeningCommanded) != 0;
    const Pair openingPairs[4] = {{ui->PosS3_2, ui->PosS4_2}, {ui->PosS2_2, ui->PosS3_2}, {ui->PosS1_2, ui->PosS2_2},
                                  {ui->PosS0_2, ui->PosS1_2}};
    for (int i = 0; i < 4; ++i) {
        const Pair& pr = openingPairs[i];
        // Opening counts upwards: with PosS2_2 at 200 and PosS1_2 at 300, a position of 250
        // activates pair 2, and exactly 200 still belongs to pair 1. A hidden previous field drops
        // the lower bound. isVisibleTo ignores whether the page itself is shown.
        const bool active = opening && pr.end->isVisibleTo(this) && pos(pr.end) >= p
                         && (p > pos(pr.previous) || !pr.previous->isVisibleTo(this));
        setStepActive(i, active);
    }
    const bool closing = (PanelState::statusFlags & kClosingCommanded) != 0;
    const Pair closingPairs[3] = {{ui->PosS3, ui->PosS4}, {ui->PosS2, ui->PosS3}, {ui->PosS1, ui->PosS2}};
    for (int i = 0; i < 3; ++i) {
        const Pair& pr = closingPairs[i];
        // Closing mirrors this downwards: with PosS3 at 300 and PosS2 at 200, positions from 200
        // up to but not including 300 activate the PosS2 pair.
        const bool active = closing && pr.end->isVisibleTo(this) && pos(pr.end) <= p
                         && (pos(pr.previous) > p || !pr.previous->isVisibleTo(this));
        setStepActive(4 + i, active);
    }

    ProfileGraphLink::moveMarker(p);
}

void MoldClosingProfile::mousePressEvent(QMouseEvent* event)
{
    // The page is split by height: y = 149 selects closing, y = 150 opening.
    ProfileGraphLink::switchTo(event->pos().y() < 150 ? ProfileGraphLink::Closing : ProfileGraphLink::Opening);
    QFrame::mousePressEvent(event);
}

void MoldClosingProfile::mouseMoveEvent(QMouseEvent* event)
{
    ProfileGraphLink::switchTo(event->pos().y() < 150 ? ProfileGraphLink::Closing : ProfileGraphLink::Opening);
    QFrame::mouseMoveEvent(event);
}

void MoldClosingProfile::checkEjectorPositions(int value)
{
    // Only the operator's new mould-open position moves the ejector's forward positions: one
    // that comes from the controller or a recipe comes with the machine's own positions.
    if (value < 0 || !dataStore || !OperatorEntry::isWriting(ui->PosS0_2->variableIndex()))
        return;
    const char* const names[3] = {"PosSEjFw0", "PosSEjFw1", "PosEjFw"};
    for (int i = 0; i < 3; ++i) {
        const int index = dataStore->indexOf(names[i]);
        if (index < 0)
            continue;
        const int e = dataStore->getValueAsInt(index);
        qDebug().nospace() << i + 1 << ")posEj = " << e << " value = " << value;
        // Only a position beyond the new value is moved: for 30000, a stored 32000 is requested as
        // 29999 before limiting, while 30000 stays.
        if (e > value)
            WriteGate::set(*dataStore, index, WriteGate::withinLimits(*dataStore, index, value - 1),
                           WriteGate::Origin::Derived);
    }
}

namespace {

void startMovie(QLabel* label, const QString& picture)
{
    // The label is the parent and so deletes the movie with itself; setMovie alone would not take
    // ownership.
    auto* movie = new QMovie(picture, QByteArray(), label);
    label->setMovie(movie);
    label->raise();
    label->setStyleSheet(QString());
    label->setAttribute(Qt::WA_TranslucentBackground);
    movie->start();
}

void stopMovie(QLabel* label)
{
    // A label that never had a movie returns null here, so stopping before any start does nothing.
    if (QMovie* movie = label->movie())
        movie->stop();
}

} // namespace

void MoldClosingProfile::showCloseTime()
{
    startMovie(ui->Closing_Ani, QStringLiteral(":/Movement-R.png"));
}

void MoldClosingProfile::showEndCloseTime()
{
    stopMovie(ui->Closing_Ani);
}

void MoldClosingProfile::showOpenTime()
{
    startMovie(ui->Opening_Ani, QStringLiteral(":/Movement-L.png"));
}

void MoldClosingProfile::showEndOpenTime()
{
    stopMovie(ui->Opening_Ani);
}
