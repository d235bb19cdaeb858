/*
 * Runs the ejector page: it shows the profile fields in use, limits forward positions and colours
 * the torque indicator. Each step selector calls its slot, which passes the fields to showSteps()
 * and, for some profiles, renumbers the columns. An operator's entry in a forward position goes
 * through checkMoldOpenPosition() to keepBelowMouldOpen(), which may write a lower value back.
 * Torque changes reach checkProgressValue(), which compares them with the position held in
 * positionVariable; applyPositionSource() chooses that variable at each show and when the hardware
 * configuration changes.
 */
#include "ejectorprofile.h"
#include "ui_ejectorprofile.h"
#include "storewatch.h"

#include "clamppictures.h"
#include "ejectorprofilepictures.h"
#include "operatorentry.h"
#include "writegate.h"

#include "datastore.h"

#include <QDebug>
#include <QPixmap>

#include <exception>
#include <initializer_list>

namespace {

// A negative n asks for the selector's present index, which is how the constructor and showEvent()
// refresh a profile without a signal. The result is one less than the number of steps: index 0
// means one step.
int stepCount(int n, const QComboBox* selector)
{
    return n < 0 ? selector->currentIndex() : n;
}

// Shows the fields of the steps in use: the last step from one step on, the middle one from
// two, the first one from three.
void showSteps(int n, std::initializer_list<QWidget*> last, std::initializer_list<QWidget*> middle,
               std::initializer_list<QWidget*> first)
{
    for (QWidget* w : last)
        w->setVisible(n >= 0);
    for (QWidget* w : middle)
        w->setVisible(n > 0);
    for (QWidget* w : first)
        w->setVisible(n > 1);
}

// Numbers the step columns from the first step in use.
void numberSteps(int n, QLabel* first, QLabel* middle, QLabel* last)
{
    // All three are cleared first, so a column that is no longer in use does not keep its old
    // number.
    first->clear();
    middle->clear();
    last->clear();
    if (n == 0) {
        last->setText(QStringLiteral("1"));
    } else if (n == 1) {
        middle->setText(QStringLiteral("1"));
        last->setText(QStringLiteral("2"));
    } else {
        first->setText(QStringLiteral("1"));
        middle->setText(QStringLiteral("2"));
        last->setText(QStringLiteral("3"));
    }
}

} // namespace

EjectorProfile::EjectorProfile(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::EjectorProfile)
{
    initClampPictures(); // the selectors' arrow
    initEjectorProfilePictures();
    ui->setupUi(this);
    // The page shows what lies within the main window's page area: the profile blocks and
    // the counter field the form parks right of it are not scrolled to.
    setProperty("designedSize", QSize(696, height()));

    using Mivo::Widgets::ComboBox;
    using Mivo::Widgets::EditInteger;
    connect(ui->SpdEjFWPNum, &ComboBox::integerVariableValueChanged, this, &EjectorProfile::SpdEjFWPNumChanged);
    connect(ui->TrqOpPNum, &ComboBox::integerVariableValueChanged, this, &EjectorProfile::TrqOpPNumChanged);
    connect(ui->SpdEjBWPNum, &ComboBox::integerVariableValueChanged, this, &EjectorProfile::SpdEjBWPNumChanged);
    connect(ui->TrqClPNum, &ComboBox::integerVariableValueChanged, this, &EjectorProfile::TrqClPNumChanged);
    connect(ui->SpdEjFWPNum_2, &ComboBox::integerVariableValueChanged, this, &EjectorProfile::SpdEjFWPNumChanged2);
    connect(ui->TrqOpPNum_2, &ComboBox::integerVariableValueChanged, this, &EjectorProfile::TrqOpPNumChanged2);
    connect(ui->SpdEjBWPNum2, &ComboBox::integerVariableValueChanged, this, &EjectorProfile::SpdEjBWPNumChanged2);
    connect(ui->TrqClPNum_2, &ComboBox::integerVariableValueChanged, this, &EjectorProfile::TrqClPNumChanged2);
    connect(ui->SpdEjFWPNum_3, &ComboBox::integerVariableValueChanged, this, &EjectorProfile::SpdEjFWPNumChanged_3);
    connect(ui->mivoCheckBoxOscill, &QAbstractButton::clicked, this, &EjectorProfile::ChangeFrameVisible);
    connect(ui->mivoCheckBoxPartial, &QAbstractButton::clicked, this, &EjectorProfile::ChangeFrameVisible);
    connect(ui->PosEnd, &EditInteger::integerVariableValueChanged, this, &EjectorProfile::checkMoldOpenPosition);
    connect(ui->PosS1, &EditInteger::integerVariableValueChanged, this, &EjectorProfile::checkMoldOpenPosition);
    connect(ui->PosS0, &EditInteger::integerVariableValueChanged, this, &EjectorProfile::checkMoldOpenPosition);
    connectTorque();

    // The store comes from a bound field, so this has to follow setupUi(). Without a store the
    // page still shows its steps, but the position guard and the torque indicator do nothing.
    store = ui->SpeedBw2->dataStore();
    if (store) {
        try {
            positionVariable = store->getDescription(std::string("RActPosEj")).index;
        } catch (const std::exception& e) {
            // The torque indicator stays without a position source.
            qWarning() << "EjectorProfile: no actual ejector position:" << e.what();
            positionVariable = -1;
        }
        // A negative index switches the guard off in keepBelowMouldOpen().
        mouldOpenVariable = store->indexOf("PosClOp");
        if (mouldOpenVariable < 0)
            qWarning() << "EjectorProfile: no mould-open position; the forward positions are not guarded";
    }
    // Matches none of the states 0 to 2, so the first evaluation that reaches a state sets its
    // picture.
    indicatorState = -1;

    // Brings the fields in line with the selectors' present indexes, since no change signal need
    // have arrived yet.
    SpdEjFWPNumChanged(-1);
    TrqOpPNumChanged(-1);
    SpdEjBWPNumChanged(-1);
    TrqClPNumChanged(-1);
    SpdEjFWPNumChanged2(-1);
    TrqOpPNumChanged2(-1);
    SpdEjBWPNumChanged2(-1);
    TrqClPNumChanged2(-1);
    SpdEjFWPNumChanged_3(-1);

    setMouseTracking(true);
    // The position read-out follows the controller's hardware configuration, also while shown.
    if (store)
        StoreWatch::follow(this, *store, {"HwCfgEj"}, [this] {
            // A hidden page can skip this, because showEvent() applies the source itself.
            if (isVisible())
                applyPositionSource();
        }, StoreWatch::Later);
}

EjectorProfile::~EjectorProfile()
{
    delete ui;
}

void EjectorProfile::connectTorque()
{
    // Called from the constructor and again whenever the non-analog source is applied; the unique
    // connection keeps one torque change from being evaluated several times.
    connect(ui->actTorque, &Mivo::Widgets::Label::integerVariableValueChanged, this,
            &EjectorProfile::checkProgressValue, Qt::UniqueConnection);
}

void EjectorProfile::SpdEjFWPNumChanged(int n)
{
    n = stepCount(n, ui->SpdEjFWPNum);
    // Steps fill up from the last one. Index 1 shows Speed2, Speed1 and PosS1 and hides Speed0 and
    // PosS0; the last step brings no position field with it.
    showSteps(n, {ui->Speed2}, {ui->Speed1, ui->PosS1}, {ui->Speed0, ui->PosS0});
    numberSteps(n, ui->labelEjectorForward1, ui->labelEjectorForward2, ui->labelEjectorForward3);
}

void EjectorProfile::TrqOpPNumChanged(int n)
{
    n = stepCount(n, ui->TrqOpPNum);
    showSteps(n, {ui->Force2}, {ui->Force1, ui->PosF1_2}, {ui->Force0, ui->PosF0_2});
}

void EjectorProfile::SpdEjBWPNumChanged(int n)
{
    n = stepCount(n, ui->SpdEjBWPNum);
    showSteps(n, {ui->SpeedBw2}, {ui->SpeedBw1, ui->PosSBw1}, {ui->SpeedBw0, ui->PosSBw0});
    numberSteps(n, ui->labelEjectorBackward1, ui->labelEjectorBackward2, ui->labelEjectorBackward3);
}

void EjectorProfile::TrqClPNumChanged(int n)
{
    n = stepCount(n, ui->TrqClPNum);
    showSteps(n, {ui->Force2_3}, {ui->Force1_3, ui->PosF1_3}, {ui->Force0_3, ui->PosF0_3});
}

void EjectorProfile::SpdEjFWPNumChanged2(int n)
{
    n = stepCount(n, ui->SpdEjFWPNum_2);
    showSteps(n, {ui->Speed2_2}, {ui->Speed1_2, ui->PosS1_2}, {ui->Speed0_2, ui->PosS0_2});
}

void EjectorProfile::TrqOpPNumChanged2(int n)
{
    n = stepCount(n, ui->TrqOpPNum_2);
    showSteps(n, {ui->Force2_2}, {ui->Force1_2, ui->PosF1_4}, {ui->Force0_2, ui->PosF0_4});
}

void EjectorProfile::SpdEjBWPNumChanged2(int n)
{
    n = stepCount(n, ui->SpdEjBWPNum2);
    showSteps(n, {ui->SpeedBw2_2}, {ui->SpeedBw1_2, ui->PosSBw1_2}, {ui->SpeedBw0_2, ui->PosSBw0_2});
}

void EjectorProfile::TrqClPNumChanged2(int n)
{
    n = stepCount(n, ui->TrqClPNum_2);
    showSteps(n, {ui->Force2_4}, {ui->Force1_4, ui->PosF1_5}, {ui->Force0_4, ui->PosF0_5});
}

void EjectorProfile::SpdEjFWPNumChanged_3(int n)
{
    // Two steps only; the end position goes with the last step.
    n = stepCount(n, ui->SpdEjFWPNum_3);
    showSteps(n, {ui->PosSBw2_7, ui->PosSBw2_3}, {ui->PosSBw2_8, ui->PosSBw2_4}, {});
    ui->label_30->clear();
    ui->label_31->clear();
    if (n == 0) {
        ui->label_31->setText(QStringLiteral("1"));
    } else {
        ui->label_30->setText(QStringLiteral("1"));
        ui->label_31->setText(QStringLiteral("2"));
    }
}

void EjectorProfile::ChangeFrameVisible()
{
    const bool oscillation = ui->mivoCheckBoxOscill->isChecked();
    const bool partial = ui->mivoCheckBoxPartial->isChecked();
    ui->frame_7->setVisible(oscillation || partial);

    // Read afresh at each call. The page connects no signal for this variable, so a change shows
    // at the next click on one of the two check boxes or the next show.
    const bool stayInFront = store && store->getValueAsBool(std::string("MSEj_StFrn"));
    // The function's picture and the caption over its lower band.
    struct Function {
        const char* picture;
        const char* caption;
    };
    // [stay in front][oscillation][partially forward]
    static const Function functions[2][2][2] = {
        {{{":/Normal.png", QT_TR_NOOP("Normal")}, {":/Partiallyforward.png", QT_TR_NOOP("Partially forward")}},
         {{":/Oscillation.png", QT_TR_NOOP("Oscillation")},
          {":/PartiallyforwardOscillation.png", QT_TR_NOOP("Partially forward\nOscillation")}}},
        {{{":/Stayinfront.png", QT_TR_NOOP("Stay in front")},
          {":/PartiallyforwardStayinfront.png", QT_TR_NOOP("Partially forward\nStay in front")}},
         {{":/OscillationStayinfront.png", QT_TR_NOOP("Oscillation\nStay in front")},
          {":/PartiallyforwardOscillationStayinfront.png", QT_TR_NOOP("Partially fw. + Oscillation\nStay in front")}}},
    };
    // The flags index the table as 0 or 1: oscillation and partial without stay in front is
    // functions[0][1][1], "Partially forward\nOscillation".
    const Function& f = functions[stayInFront][oscillation][partial];
    ui->information_label->setPixmap(QPixmap(QLatin1String(f.picture)));
    ui->informationCaption->setText(tr(f.caption));
}

void EjectorProfile::ViewChangePosition()
{
}

void EjectorProfile::FinishView()
{
}

void EjectorProfile::checkMoldOpenPosition(int value)
{
    auto* field = qobject_cast<Mivo::Widgets::EditInteger*>(sender());
    // The field is known only through sender(), so a direct call has no effect.
    if (!store || !field || (field != ui->PosEnd && field != ui->PosS1 && field != ui->PosS0))
        return;
    // Only the operator's entry is guarded: a value from the controller or a recipe is the
    // machine's own and stays as it is.
    if (OperatorEntry::isWriting(field->variableIndex()))
        keepBelowMouldOpen(field->variableIndex(), value);
}

void EjectorProfile::keepBelowMouldOpen(int index, int value)
{
    if (index < 0 || mouldOpenVariable < 0)
        return;
    const int mouldOpen = store->getValueAsInt(mouldOpenVariable);
    // With the mould-open position at 4000, an entry of 4200 is replaced by 3999, after
    // withinLimits() has fitted that to the variable's own limits. The write is marked as derived,
    // not as an operator's entry.
    if (value > mouldOpen)
        WriteGate::set(*store, index, WriteGate::withinLimits(*store, index, mouldOpen - 1), WriteGate::Origin::Derived);
}

void EjectorProfile::checkProgressValue(int value)
{
    if (!store || positionVariable < 0)
        return;
    const int reference = ui->PosSBw2->variableIndex();
    // The distance from the PosSBw2 set point, or from 0 when that field is unbound. It is
    // computed in 64 bits because the difference of two ints can overflow.
    const qint64 d = qint64(store->getValueAsInt(positionVariable))
        - (reference >= 0 ? qint64(store->getValueAsInt(reference)) : 0);

    // State 0 is green, 1 amber and 2 red. Green needs a distance above 500 and a torque of at
    // least -150. Otherwise the torque alone decides: -2500 is red, -1500 amber, and -800 changes
    // nothing, so the last colour stays. Red is tested before amber because a value below -2000 is
    // also below -1000. The picture is replaced only when the state changes.
    if (d > 500 && value >= -150) {
        if (indicatorState != 0)
            ui->lbOkEjBack->setPixmap(QPixmap(QStringLiteral(":/led-green.png")));
        ui->actTorque->setStyleSheet(QStringLiteral("background-color: rgb(0, 255, 0);"));
        indicatorState = 0;
    } else if (value < -2000) {
        ui->actTorque->setStyleSheet(QStringLiteral("background-color: red;"));
        if (indicatorState != 2)
            ui->lbOkEjBack->setPixmap(QPixmap(QStringLiteral(":/led-red.png")));
        indicatorState = 2;
    } else if (value < -1000) {
        ui->actTorque->setStyleSheet(QStringLiteral("background-color: yellow;"));
        if (indicatorState != 1)
            ui->lbOkEjBack->setPixmap(QPixmap(QStringLiteral(":/led-amber.png")));
        indicatorState = 1;
    }
}

void EjectorProfile::showEvent(QShowEvent* event)
{
    // Comes first so that the position source and the visible read-outs already fit the hardware
    // when the page appears.
    applyPositionSource();
    SpdEjFWPNumChanged(-1);
    SpdEjBWPNumChanged(-1);
    SpdEjFWPNumChanged_3(-1);
    QFrame::showEvent(event);
    // Picks up a stay-in-front setting that changed while the page was hidden.
    ChangeFrameVisible();
}

void EjectorProfile::applyPositionSource()
{
    // Value 2 selects the analog read-out. The torque signal is then disconnected and the
    // indicator hidden, so checkProgressValue() is no longer driven by it. The choice replaces the
    // variable looked up in the constructor.
    const bool analog = store && store->getValueAsInt(std::string("HwCfgEj")) == 2;
    if (analog) {
        positionVariable = ui->actEjectorADC->variableIndex();
        disconnect(ui->actTorque, &Mivo::Widgets::Label::integerVariableValueChanged, this,
                   &EjectorProfile::checkProgressValue);
    } else {
        positionVariable = ui->opnTime_2->variableIndex();
        connectTorque();
    }
    ui->actEjectorADC->setVisible(analog);
    // The casts give the list a single element type; the loop could not deduce one from different
    // widget classes.
    for (QWidget* w : {static_cast<QWidget*>(ui->opnTime_2), static_cast<QWidget*>(ui->lbOkEjBack),
                       static_cast<QWidget*>(ui->actCurrent), static_cast<QWidget*>(ui->mivoUnitLabel_32)})
        w->setVisible(!analog);
    // A torque of 0 passes the green test, so the indicator turns green at once if the distance is
    // above 500, and otherwise keeps its state until the next torque change.
    if (!analog)
        checkProgressValue(0);
}
