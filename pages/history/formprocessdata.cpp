#include "formprocessdata.h"
#include "ui_formprocessdata.h"

#include "modalbox.h"
#include "operatorentry.h"
#include "panelrule.h"
#include "processvalues.h"
#include "spccolumns.h"
#include "writegate.h"

#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/editinteger.h>

#include <datastore.h>

namespace {

const char* const kBoxStyle =
    "QMessageBox{background-color: rgb(192, 192, 192); border-top-left-radius: 1px; "
    "border-top-right-radius: 1px;border-bottom-left-radius: 1px; border-bottom-right-radius: 1px; "
    "border: 1px solid rgb(0, 0, 0);}";

// The column of a bound column box, 0 when it has none in 1..50.
int boxColumn(const Mivo::Widgets::CheckBox* box)
{
    const int n = SpcColumns::columnOfVariable(box->variableName());
    return n >= 1 && n <= SpcColumns::kCount ? n : 0;
}

} // namespace

formProcessData::formProcessData(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formProcessData)
{
    confirmBox.hide();
    ui->setupUi(this);
    connect(ui->mivoEdPieceNum, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
            &formProcessData::numPiecesChanged);
    if (const auto store = ui->mivoEdPieceNum->dataStore())
        if (ui->mivoEdPieceNum->variableIndex() >= 0)
            confirmedCapacity = store->getValueAsInt(ui->mivoEdPieceNum->variableIndex());
    styleBox();
    confirmBox.hide();

    for (QObject* child : ui->scrollAreaWidgetContents->children()) {
        if (!child->objectName().contains(QLatin1String("mivoCheckBox")))
            continue;
        auto* box = qobject_cast<Mivo::Widgets::CheckBox*>(child);
        if (!box)
            continue;
        const int n = boxColumn(box);
        if (n == 0)
            continue;
        connect(box, &QCheckBox::stateChanged, this, &formProcessData::processCfgChanged);
        PanelState::spcColumnTitles[n] = box->isChecked() ? box->text() : QString();
    }
}

formProcessData::~formProcessData()
{
    delete ui;
}

void formProcessData::styleBox()
{
    confirmBox.setWindowFlags(Qt::WindowStaysOnTopHint | Qt::X11BypassWindowManagerHint);
    confirmBox.setStyleSheet(QLatin1String(kBoxStyle));
}

void formProcessData::processCfgChanged(int state)
{
    auto* box = qobject_cast<Mivo::Widgets::CheckBox*>(sender());
    if (!box)
        return;
    const int n = boxColumn(box);
    if (n == 0)
        return;
    PanelState::spcColumnTitles[n] = state != Qt::Unchecked ? box->text() : QString();
    PanelState::spcColumnTitles[0] = QStringLiteral("Rebuild-Table");
}

int formProcessData::capacityNow() const
{
    return ringCapacity ? ringCapacity() : confirmedCapacity;
}

void formProcessData::numPiecesChanged(int value)
{
    // Only the operator's entry resizes the ring file; a value from the controller is its.
    if (!OperatorEntry::isWriting(ui->mivoEdPieceNum->variableIndex()))
        return;
    // The value the ring file has already: nothing to resize.
    if (value == capacityNow())
        return;
    // An empty ring loses nothing: it takes the new capacity at once (so does a ring made
    // before the controller reported its capacity).
    if (ringRecords && ringRecords() == 0) {
        emit fileQueueResize(value);
        if (!ringCapacity)
            confirmedCapacity = value;
        return;
    }
    if (resizeAsked)
        resizeAsked();
    styleBox();
    confirmBox.setText(tr("You are modifying the SPC file size!\n") + tr("Do you confirm the resize operation?\n\n"));
    confirmBox.setInformativeText(tr("[Yes] to confirm.\n") + tr("[No] to abort.\n"));
    confirmBox.setIcon(QMessageBox::Question);
    confirmBox.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    confirmBox.setDefaultButton(QMessageBox::No);
    const auto store = ui->mivoEdPieceNum->dataStore();
    // A Yes counts at the level signed in once it is given: the session that asked may have
    // ended under the box (which then answers No itself).
    if (ModalBox::exec(confirmBox) == QMessageBox::Yes
        && (!store || WriteGate::mayChange(*store, ui->labelVal_2->text()))) {
        emit fileQueueResize(value);
        if (!ringCapacity)
            confirmedCapacity = value;
    }
    // Declined (or the resize failed): the field shows the capacity the ring file keeps. The
    // ring file's size is the panel's: the controller's value follows it whoever is signed
    // in now (nobody, after a log-out under the box).
    const int capacity = capacityNow();
    const int index = ui->mivoEdPieceNum->variableIndex();
    if (store && index >= 0 && capacity > 0 && store->getValueAsInt(index) != capacity)
        PanelRule::panelRule(this, *store, store->getDescription(index).name, capacity,
                             [this, capacity] { return capacityNow() == capacity; });
}
