/*
 * Keeps one position field visible for each of four air blows and puts a question in front of a
 * safety check box. airBlow() maps an index to its three fields, and the constructor, showEvent()
 * and the mode slot all go through it. A mode change reaches changeAirBlowSelection(), which finds
 * the air blow from the sender's name; showEvent() applies the same rule from the combo boxes'
 * current indices. checkConfirm() reuses one message box held as a member.
 */
#include "formtabairunscrew.h"
#include "ui_formtabairunscrew.h"

#include "clamppictures.h"
#include "confirmedclick.h"
#include "modalbox.h"

namespace {

const Qt::WindowFlags kBoxFlags = Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint;

} // namespace

formTabAirUnscrew::formTabAirUnscrew(QWidget* parent)
    : QTabWidget(parent)
    , ui(new Ui::formTabAirUnscrew)
{
    initClampPictures(); // the combo boxes' arrow
    ui->setupUi(this);

    // One slot serves all four combo boxes and tells them apart by sender(), so it works only when
    // called through a signal.
    for (Mivo::Widgets::ComboBox* mode : {ui->mivoCB0, ui->mivoCB1, ui->mivoCB2, ui->mivoCB3})
        connect(mode, &Mivo::Widgets::ComboBox::integerVariableValueChanged, this,
                &formTabAirUnscrew::changeAirBlowSelection);

    msgBox.setWindowFlags(kBoxFlags);
    msgBox.setStyleSheet(QStringLiteral(
        "QMessageBox{background-color: rgb(192, 192, 192); border-top-left-radius: 1px; "
        "border-top-right-radius: 1px;border-bottom-left-radius: 1px; border-bottom-right-radius: 1px; "
        "border: 1px solid rgb(0, 0, 0);}"));
    msgBox.hide();
    ConfirmedClick::install(ui->mivoCheckBox_15, [this] { checkConfirm(); });

    dataStore = ui->mivoCB0->dataStore();

    // The three position fields of an air blow share the mould field's place.
    for (int i = 0; i < 4; ++i) {
        // pos() is relative to the parent widget, so the fields coincide only while they share the
        // mould field's parent.
        const AirBlowFields f = airBlow(i);
        f.injection->move(f.mould->pos());
    }
    for (int i = 0; i < 4; ++i) {
        const AirBlowFields f = airBlow(i);
        f.ejector->move(f.mould->pos());
    }
}

formTabAirUnscrew::~formTabAirUnscrew()
{
    delete ui;
}

// Index 3 and anything outside 0 to 2 give the fourth air blow; the slot checks the range before
// it calls.
formTabAirUnscrew::AirBlowFields formTabAirUnscrew::airBlow(int index) const
{
    switch (index) {
    case 0: return {ui->mivoEd2, ui->mivoEdPosInj1, ui->mivoEdPosEj1};
    case 1: return {ui->mivoEd5, ui->mivoEdPosInj2, ui->mivoEdPosEj2};
    case 2: return {ui->mivoEd2_2, ui->mivoEdPosInj3, ui->mivoEdPosEj3};
    default: return {ui->mivoEd5_2, ui->mivoEdPosInj4, ui->mivoEdPosEj4};
    }
}

// Modes up to 2 show the mould field, 3 the injection field and 4 the ejector field; a mode above
// 4 hides all three.
void formTabAirUnscrew::applyMode(const AirBlowFields& fields, int mode)
{
    fields.injection->setVisible(mode == 3);
    fields.ejector->setVisible(mode == 4);
    fields.mould->setVisible(mode <= 2);
}

void formTabAirUnscrew::showEvent(QShowEvent* event)
{
    // These passes repeat the rule of applyMode(), so a change to the mode numbers has to be made
    // in both places.
    Mivo::Widgets::ComboBox* const modes[4] = {ui->mivoCB0, ui->mivoCB1, ui->mivoCB2, ui->mivoCB3};
    for (int i = 0; i < 4; ++i)
        airBlow(i).mould->setVisible(modes[i]->currentIndex() <= 2);
    for (int i = 0; i < 4; ++i)
        airBlow(i).injection->setVisible(modes[i]->currentIndex() == 3);
    for (int i = 0; i < 4; ++i)
        airBlow(i).ejector->setVisible(modes[i]->currentIndex() == 4);
    QTabWidget::showEvent(event);
}

void formTabAirUnscrew::changeAirBlowSelection(int value)
{
    auto* mode = qobject_cast<Mivo::Widgets::ComboBox*>(sender());
    if (!mode)
        return;
    const QString name = mode->objectName();
    if (name.isEmpty())
        return;
    bool ok = false;
    // The last character of the object name is the index: "mivoCB2" gives 2.
    const int index = name.right(1).toInt(&ok);
    if (!ok || index < 0 || index > 3)
        return;
    applyMode(airBlow(index), value);
}

void formTabAirUnscrew::checkConfirm()
{
    msgBox.setWindowFlags(kBoxFlags);
    msgBox.setText(tr("You are changing a safety configuration! Are you sure?"));
    msgBox.setInformativeText(tr("Press Yes to confirm.\n Press No to discard."));
    msgBox.setIcon(QMessageBox::Question);
    msgBox.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    // A safety setting is overwritten only by Yes itself: Return answers No.
    msgBox.setDefaultButton(QMessageBox::No);
    // Waits for the answer; anything but Yes leaves the check box and its variable as they were.
    const int answer = ModalBox::exec(msgBox);
    msgBox.hide();
    Mivo::Widgets::CheckBox* box = ui->mivoCheckBox_15;
    if (answer != QMessageBox::Yes)
        return;
    // The box's own click writes first; the tick shows once the store holds it.
    emit box->clicked(!box->isChecked());
}
