/*
 * Connects the ejector tab's widgets to each other and to the store. The constructor looks up the
 * force-step indices and makes the connections; showEvent and the watch on HwCfgEj both use
 * applyForceSource, so the read-outs follow one rule. An operator's new limit runs from its edit
 * field through forceFfwTorque or forceFbwTorque to writeForceSteps, which writes through
 * WriteGate. Slots shared by several widgets tell them apart by sender() and object name, so those
 * names in the form are part of the logic.
 */
#include "formtabejector.h"
#include "ui_formtabejector.h"
#include "storewatch.h"

#include "clamppictures.h"
#include "confirmedclick.h"
#include "modalbox.h"
#include "operatorentry.h"
#include "writegate.h"

#include "datastore.h"

#include <QDebug>

namespace {

// Store index of a force-step family's first step; -1 (logged) when the database lacks it.
int familyIndex(const Mivo::DataStore& store, const char* name)
{
    // The negative index is returned as it is: writeForceSteps uses it to skip the family.
    const int index = store.indexOf(name);
    if (index < 0)
        qWarning() << "formTabEjector: no variable" << name << "- its force steps are left alone";
    return index;
}

} // namespace

formTabEjector::formTabEjector(QWidget* parent)
    : QTabWidget(parent)
    , ui(new Ui::formTabEjector)
{
    initClampPictures(); // the combo boxes' arrow
    ui->setupUi(this);

    connect(ui->mivoEditInteger, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
            &formTabEjector::forceFfwTorque);
    connect(ui->mivoEditIntegerBw, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
            &formTabEjector::forceFbwTorque);
    // clicked() is not emitted by setChecked(), so when duplicateNotSel unticks the other box it
    // does not call itself again.
    connect(ui->EjByPosChk, &QAbstractButton::clicked, this, &formTabEjector::duplicateNotSel);
    connect(ui->EjByTimeChk, &QAbstractButton::clicked, this, &formTabEjector::duplicateNotSel);

    // The store comes from a bound widget, so this must follow setupUi. Without a store the four
    // indices stay -1 and the force steps are not written.
    dataStore = ui->mivoCheckBoxSIFront->dataStore();
    if (dataStore) {
        idxTrqEjFw0 = familyIndex(*dataStore, "TrqEjFw0");
        idxTrqEjPFw0 = familyIndex(*dataStore, "TrqEjPFw0");
        idxTrqEjBw0 = familyIndex(*dataStore, "TrqEjBw0");
        idxTrqEjPBw0 = familyIndex(*dataStore, "TrqEjPBw0");
    }

    connect(ui->mivoCheckBoxSIFront, &QAbstractButton::clicked, this, &formTabEjector::stayInFront);

    prepareConfirmBox();
    confirmBox.hide();

    ConfirmedClick::install(ui->mivoCheckBox_16, [this] { checkConfirm(); });
    for (Mivo::Widgets::ComboBox* mode : {ui->mivoCB0, ui->mivoCB1, ui->mivoCB2, ui->mivoCB3})
        connect(mode, &Mivo::Widgets::ComboBox::integerVariableValueChanged, this,
                &formTabEjector::changeAirBlowSelection);

    // The three position fields of an air blow share the spot of its clamp position field.
    QWidget* const clamp[4] = {ui->mivoEd2, ui->mivoEd5, ui->mivoEd2_2, ui->mivoEd5_2};
    QWidget* const injection[4] = {ui->mivoEdPosInj1, ui->mivoEdPosInj2, ui->mivoEdPosInj3, ui->mivoEdPosInj4};
    QWidget* const ejector[4] = {ui->mivoEdPosEj1, ui->mivoEdPosEj2, ui->mivoEdPosEj3, ui->mivoEdPosEj4};
    // Stacking works because the visibility rules in showEvent and changeAirBlowSelection show at
    // most one of the three fields per air blow.
    for (int i = 0; i < 4; ++i)
        injection[i]->move(clamp[i]->pos());
    for (int i = 0; i < 4; ++i)
        ejector[i]->move(clamp[i]->pos());
    if (dataStore)
        StoreWatch::follow(this, *dataStore, {"HwCfgEj"}, [this] { applyForceSource(); }, StoreWatch::Later);
}

formTabEjector::~formTabEjector()
{
    // Frees the Ui object itself; the widgets are children of the page and are destroyed by the
    // base class.
    delete ui;
}

// Runs at construction and again before each question. setWindowFlags hides a visible window, so
// it has to come before the box is shown.
void formTabEjector::prepareConfirmBox()
{
    confirmBox.setWindowFlags(Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    confirmBox.setStyleSheet(QStringLiteral(
        "QMessageBox{background-color: rgb(192, 192, 192); border-top-left-radius: 1px; "
        "border-top-right-radius: 1px;border-bottom-left-radius: 1px; border-bottom-right-radius: 1px; "
        "border: 1px solid rgb(0, 0, 0);}"));
}

void formTabEjector::showEvent(QShowEvent* event)
{
    // Air blows: the position field that belongs to each mode.
    Mivo::Widgets::ComboBox* const modes[4] = {ui->mivoCB0, ui->mivoCB1, ui->mivoCB2, ui->mivoCB3};
    QWidget* const clamp[4] = {ui->mivoEd2, ui->mivoEd5, ui->mivoEd2_2, ui->mivoEd5_2};
    QWidget* const injection[4] = {ui->mivoEdPosInj1, ui->mivoEdPosInj2, ui->mivoEdPosInj3, ui->mivoEdPosInj4};
    QWidget* const ejector[4] = {ui->mivoEdPosEj1, ui->mivoEdPosEj2, ui->mivoEdPosEj3, ui->mivoEdPosEj4};
    // Modes 0 to 2 show the clamp field, 3 the injection field and 4 the ejector field. An empty
    // selection (-1) also counts as clamp; a mode above 4 shows none.
    for (int i = 0; i < 4; ++i)
        clamp[i]->setVisible(modes[i]->currentIndex() <= 2);
    for (int i = 0; i < 4; ++i)
        injection[i]->setVisible(modes[i]->currentIndex() == 3);
    for (int i = 0; i < 4; ++i)
        ejector[i]->setVisible(modes[i]->currentIndex() == 4);

    applyForceSource();
    QTabWidget::showEvent(event);
}

// Every read-out is set in both cases, so the page can switch either way while it exists. Without
// a store the torque layout is shown.
void formTabEjector::applyForceSource()
{
    // Force measured as a pressure (configuration 2) or as a motor torque.
    const bool pressure = dataStore && dataStore->getValueAsInt("HwCfgEj") == 2;
    ui->actPos->setVisible(!pressure);
    ui->actEjectorADC->setVisible(pressure);
    ui->actBar->setVisible(pressure);
    ui->actBar2->setVisible(pressure);
    ui->actTorque->setVisible(!pressure);
    ui->labelBar->setVisible(pressure);
    ui->mivoUnitLabel_33->setVisible(!pressure);
    if (pressure) {
        ui->labelPercBw->setText(tr("(Bar)"));
        ui->labelPercFw->setText(tr("(Bar)"));
        ui->labelTorque->setText(tr("Pressure"));
    } else {
        ui->labelPercBw->setText(tr("(%)"));
        ui->labelPercFw->setText(tr("(%)"));
        ui->labelTorque->setText(tr("Torque"));
    }
}

// Relies on the four steps of a family having consecutive store indices. With first = 100 and
// value = 60, indices 100 to 102 get 60 and 103 gets 0; second is filled the same way.
void formTabEjector::writeForceSteps(int first, int second, int value, int limitIndex)
{
    if (!dataStore || !OperatorEntry::isWriting(limitIndex))
        return;
    WriteGate::Batch batch;
    // A family missing from the database is skipped by itself; the other one is still written.
    for (int family : {first, second}) {
        if (family < 0)
            continue;
        for (int step = 0; step < 3; ++step)
            batch.set(family + step, value);
        batch.set(family + 3, 0);
    }
    WriteGate::write(*dataStore, batch, WriteGate::Origin::Derived);
}

void formTabEjector::forceFfwTorque(int value)
{
    // The limit field's own index lets writeForceSteps check that the operator is writing this
    // very limit.
    writeForceSteps(idxTrqEjFw0, idxTrqEjPFw0, value, ui->mivoEditInteger->variableIndex());
}

void formTabEjector::forceFbwTorque(int value)
{
    writeForceSteps(idxTrqEjBw0, idxTrqEjPBw0, value, ui->mivoEditIntegerBw->variableIndex());
}

void formTabEjector::stayInFront()
{
    emit emitStayInFront();
}

// Acts on a tick, not on an untick, so both starts may be off. Ticking EjByPosChk while
// EjByTimeChk is on clears EjByTimeChk, and the reverse.
void formTabEjector::duplicateNotSel(bool checked)
{
    if (!checked)
        return;
    // sender() is null when the slot is called directly instead of through a signal.
    auto* box = qobject_cast<Mivo::Widgets::CheckBox*>(sender());
    if (!box)
        return;
    Mivo::Widgets::CheckBox* other = nullptr;
    if (box->objectName() == QLatin1String("EjByPosChk") && ui->EjByTimeChk->isChecked())
        other = ui->EjByTimeChk;
    else if (box->objectName() == QLatin1String("EjByTimeChk") && ui->EjByPosChk->isChecked())
        other = ui->EjByPosChk;
    if (!other)
        return;
    other->setChecked(false);
    // The box does not write on setChecked: clear its variable too, so that the controller
    // never holds both starts.
    if (dataStore && other->variableIndex() >= 0)
        WriteGate::set(*dataStore, other->variableIndex(), 0, WriteGate::Origin::Derived);
}

// Finds the air blow from the last digit of the sending box's name: mivoCB2 gives row 2, that is
// mivoEdPosInj3, mivoEdPosEj3 and mivoEd2_2. Renaming a mode box in the form breaks this link.
void formTabEjector::changeAirBlowSelection(int mode)
{
    auto* box = qobject_cast<Mivo::Widgets::ComboBox*>(sender());
    if (!box || box->objectName().isEmpty())
        return;
    const QChar last = box->objectName().back();
    if (!last.isDigit())
        return;
    struct Fields {
        QWidget* injection;
        QWidget* ejector;
        QWidget* clamp;
    };
    const Fields rows[4] = {{ui->mivoEdPosInj1, ui->mivoEdPosEj1, ui->mivoEd2},
                            {ui->mivoEdPosInj2, ui->mivoEdPosEj2, ui->mivoEd5},
                            {ui->mivoEdPosInj3, ui->mivoEdPosEj3, ui->mivoEd2_2},
                            {ui->mivoEdPosInj4, ui->mivoEdPosEj4, ui->mivoEd5_2}};
    // A digit from 4 to 9 would index past the end of rows.
    const int row = last.digitValue();
    if (row < 0 || row > 3)
        return;
    // Must stay in step with the rule in showEvent, which sets the same fields from the boxes'
    // current index.
    rows[row].injection->setVisible(mode == 3);
    rows[row].ejector->setVisible(mode == 4);
    rows[row].clamp->setVisible(mode < 3);
}

// Asks first, then emits the box's clicked() with the wanted state. With the tick on, Yes emits
// false and No emits true, the state it already has.
void formTabEjector::checkConfirm()
{
    Mivo::Widgets::CheckBox* vacuum = ui->mivoCheckBox_16;
    prepareConfirmBox();
    confirmBox.setText(tr("You are changing a safety configuration! Are you sure?"));
    confirmBox.setInformativeText(tr("Press Yes to confirm.\n Press No to discard."));
    confirmBox.setIcon(QMessageBox::Question);
    confirmBox.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // A safety setting is overwritten only by Yes itself: Return answers No.
    confirmBox.setDefaultButton(QMessageBox::No);
    const int answer = ModalBox::exec(confirmBox);
    confirmBox.hide();
    // The box's own click writes first; the tick shows once the store holds it.
    emit vacuum->clicked(answer == QMessageBox::Yes ? !vacuum->isChecked() : vacuum->isChecked());
}
