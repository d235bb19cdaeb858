/*
 * Fills the I/O tabs with one function label per point and runs a single editor shared by them
 * all. A click on a label reaches showEditDiagIO(), which checks the access level, notes the point
 * in editIndex and editInput and loads its assignment into the temporary variable for that
 * direction. OK writes that variable's value to the noted point through the write gate, and Cancel
 * drops the point; both close the editor.
 */
#include "formtabdiaginout.h"
#include "ui_formtabdiaginout.h"

#include "clamppictures.h"
#include "panelrule.h"
#include "panelstate.h"
#include "writegate.h"

#include "datastore.h"

#include <mivo/widgets/combobox.h>
#include <mivo/widgets/label.h>
#include <mivo/widgets/led.h>

#include <QDialogButtonBox>
#include <QFrame>
#include <QLabel>

formTabDiagInOut::formTabDiagInOut(QWidget* parent)
    : QTabWidget(parent)
    , ui(new Ui::formTabDiagInOut)
{
    initClampPictures(); // the combo boxes' arrow
    ui->setupUi(this);

    // The editor, built from the template frame on the INPUT tab. It belongs to the page
    // itself, so it stays above whichever tab is current.
    editFrame = new QFrame(this);
    editFrame->setObjectName(QStringLiteral("editFrame"));
    editFrame->setGeometry(ui->frameEditIO->geometry());
    editFrame->setStyleSheet(ui->frameEditIO->styleSheet());
    ui->frameEditIO->hide();

    editLabelOutput = new QLabel(editFrame);
    editLabelOutput->setObjectName(QStringLiteral("editLabelOutput"));
    editLabelOutput->setGeometry(ui->labelOutput->geometry());
    editLabelOutput->setStyleSheet(ui->labelOutput->styleSheet());
    editLabelOutput->setText(ui->labelOutput->text());

    editLabelInput = new QLabel(editFrame);
    editLabelInput->setObjectName(QStringLiteral("editLabelInput"));
    editLabelInput->setGeometry(ui->labelInput->geometry());
    editLabelInput->setStyleSheet(ui->labelInput->styleSheet());
    editLabelInput->setText(ui->labelInput->text());

    editCBIn = new Mivo::Widgets::ComboBox(editFrame);
    editCBIn->setObjectName(QStringLiteral("editCBIn"));
    editCBIn->setGeometry(ui->mivoCBIn->geometry());
    editCBIn->setStyleSheet(ui->mivoCBIn->styleSheet());
    // Bound to the same variable as the template's list, so that the value put there by
    // showEditDiagIO() appears in this copy.
    editCBIn->setVariableName(ui->mivoCBIn->variableName().toStdString());

    editCBOut = new Mivo::Widgets::ComboBox(editFrame);
    editCBOut->setObjectName(QStringLiteral("editCBOut"));
    editCBOut->setGeometry(ui->mivoCBOut->geometry());
    editCBOut->setStyleSheet(ui->mivoCBOut->styleSheet());
    editCBOut->setVariableName(ui->mivoCBOut->variableName().toStdString());

    editButtonBox = new QDialogButtonBox(Qt::Horizontal, editFrame);
    editButtonBox->setObjectName(QStringLiteral("editButtonBox"));
    editButtonBox->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    editButtonBox->setGeometry(ui->buttonBox->geometry());
    editButtonBox->setStyleSheet(ui->buttonBox->styleSheet());

    // Closed until a function label is clicked (its headings and lists would otherwise
    // lie on top of one another).
    editFrame->hide();

    // Borrowed from a lamp of the form; it can be null, and the slots test it before use.
    store = ui->mivoLED1->dataStore();

    connect(editButtonBox, SIGNAL(accepted()), this, SLOT(okModifyIO()));
    connect(editButtonBox, SIGNAL(rejected()), this, SLOT(abortModifyIO()));

    // The labels are appended in ascending order, which sets their row in the column: 36 points
    // each in the first two layouts and 24 in the third.
    for (int n = 1; n <= kPoints; ++n) {
        // SDINP01 ... SDINP09, then SDINP10 ... SDINP96 (likewise SDOUT).
        const QString number = QString::number(n);
        const QString inName = QString(n <= 9 ? QStringLiteral("SDINP0%0") : QStringLiteral("SDINP%0"))
                                   .replace(QLatin1String("%0"), number);
        const QString outName = QString(n <= 9 ? QStringLiteral("SDOUT0%0") : QStringLiteral("SDOUT%0"))
                                    .replace(QLatin1String("%0"), number);

        auto* in = new Mivo::Widgets::Label(this);
        inputLabels[n - 1] = in;
        in->setVariableName(inName);
        auto* out = new Mivo::Widgets::Label(this);
        outputLabels[n - 1] = out;
        out->setVariableName(outName);

        if (n <= 36) {
            ui->vLInput_01_36->addWidget(in);
            ui->vLOutput_01_36->addWidget(out);
        } else if (n <= 72) {
            ui->vLInput_37_72->addWidget(in);
            ui->vLOutput_37_72->addWidget(out);
        } else {
            ui->vLInput_73_96->addWidget(in);
            ui->vLOutput_73_96->addWidget(out);
        }

        // These connections are matched as text at run time, so the signatures need the full
        // Mivo::Widgets:: prefix; a mismatch still compiles.
        connect(in, SIGNAL(labelClicked(Mivo::Widgets::Label*, int)), this,
                SLOT(showEditDiagIO(Mivo::Widgets::Label*, int)));
        connect(out, SIGNAL(labelClicked(Mivo::Widgets::Label*, int)), this,
                SLOT(showEditDiagIO(Mivo::Widgets::Label*, int)));
    }
}

formTabDiagInOut::~formTabDiagInOut()
{
    // The editor and the labels are not deleted here: they have Qt parents within the page, which
    // destroy them.
    delete ui;
}

void formTabDiagInOut::showEditDiagIO(Mivo::Widgets::Label* label, int index)
{
    // Level 3 is refused and level 4 passes. A refused click also closes an editor still open on
    // another point.
    if (PanelState::currentAccessLevel <= kEditLevel || !store || !label) {
        editFrame->hide();
        return;
    }
    editFrame->show();
    editFrame->move(150, 300);
    editFrame->raise();

    const int v = store->getValueAsInt(index);
    editIndex = index;
    // The direction comes from the bound name: SDINP07 opens the input list, SDOUT07 the output
    // list.
    editInput = label->variableName().contains(QLatin1String("SDINP"), Qt::CaseSensitive);

    editLabelInput->setVisible(editInput);
    editCBIn->setVisible(editInput);
    // The list that is about to show starts at the point's current assignment (as long as
    // the editor stays open on it).
    const bool input = editInput;
    // The condition holds its own copies of index and input and compares them with the members, so
    // it turns false once another point is clicked or the editor is closed.
    PanelRule::signal(this, *store, input ? "tmpSDINP" : "tmpSDOUT", v, [this, index, input] {
        return editFrame->isVisible() && editIndex == index && editInput == input;
    });
    editLabelOutput->setVisible(!editInput);
    editCBOut->setVisible(!editInput);
}

void formTabDiagInOut::okModifyIO()
{
    // The user may have logged out (or been logged out) while the editor was open.
    if (store && PanelState::currentAccessLevel > kEditLevel) {
        const int v = store->getValueAsInt(std::string(editInput ? "tmpSDINP" : "tmpSDOUT"));
        // Skips the write when no point is noted, since editIndex is -1 then.
        if (editIndex > 0)
            WriteGate::set(*store, editIndex, v, WriteGate::Origin::Operator);
    }
    editFrame->hide();
    // Forgets the point even when nothing was written, so a later OK cannot reach it without a new
    // click.
    editIndex = -1;
}

// The point's own variable was not touched while the editor was open, so there is nothing to
// restore; the next click loads the temporary variable afresh.
void formTabDiagInOut::abortModifyIO()
{
    editIndex = -1;
    editFrame->hide();
}
