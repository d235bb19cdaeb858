/*
 * Turns 16-bit words into rows of binary digits. A changed word arrives in refreshStatusWord(),
 * which takes the row from the sending label's name and passes both to formatWordBits().
 * showEvent() feeds the same method from the store, which catches up on changes missed while
 * hidden. The row number ties the word label, the last digit of its name and the entry in
 * rowLabels together, so these must stay in step.
 */
#include "formcrmonitor.h"
#include "ui_formcrmonitor.h"

#include "datastore.h"

#include <mivo/widgets/label.h>

namespace {

const char* const kTemplate = "%0     %1     %2     %3           %4     %5     %6     %7           "
                              "%8     %9     %10     %11           %12     %13     %14     %15";

} // namespace

formCRMonitor::formCRMonitor(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formCRMonitor)
{
    ui->setupUi(this);
    // The page shows what lies within the main window's page area: the word labels the form
    // parks right of it are only read.
    setProperty("designedSize", QSize(696, height()));
    store = ui->mivoLabel0->dataStore();
    QLabel* rows[kRows] = {ui->labelCRM0, ui->labelCRM1, ui->labelCRM2, ui->labelCRM3,
                           ui->labelCRM4, ui->labelCRM5, ui->labelCRM6, ui->labelCRM7};
    std::copy(rows, rows + kRows, rowLabels);
}

formCRMonitor::~formCRMonitor()
{
    delete ui;
}

QString formCRMonitor::wordBitsText(int word)
{
    QString text = QString::fromLatin1(kTemplate);
    // Each arg() call fills the lowest-numbered marker left, so bit 15 lands in %0 and bit 0 in
    // %15. Word 5 ends in 0 1 0 1.
    for (int bit = 15; bit >= 0; --bit)
        text = text.arg((word >> bit) & 1);
    return text;
}

void formCRMonitor::formatWordBits(int row, int word)
{
    if (row >= 0 && row < kRows)
        rowLabels[row]->setText(wordBitsText(word));
}

void formCRMonitor::refreshStatusWord(int value)
{
    auto* label = qobject_cast<Mivo::Widgets::Label*>(sender());
    if (!label || label->objectName().isEmpty())
        return;
    bool ok = false;
    const int row = label->objectName().right(1).toInt(&ok);
    if (ok && row >= 0 && row < kRows)
        formatWordBits(row, value);
}

void formCRMonitor::showEvent(QShowEvent* event)
{
    const Mivo::Widgets::Label* words[kRows] = {ui->mivoLabel0, ui->mivoLabel1, ui->mivoLabel2, ui->mivoLabel3,
                                                ui->mivoLabel4, ui->mivoLabel5, ui->mivoLabel6, ui->mivoLabel7};
    // The unique connection keeps a repeated show event from redrawing a row twice per change.
    for (const Mivo::Widgets::Label* w : words)
        connect(w, &Mivo::Widgets::Label::integerVariableValueChanged, this, &formCRMonitor::refreshStatusWord,
                Qt::UniqueConnection);
    // Each row from its own label's variable (the words are adjacent in the store).
    for (int r = 0; r < kRows; ++r) {
        // A label without a variable has a negative index, and its row keeps its present text.
        const int index = words[r]->variableIndex();
        if (store && index >= 0)
            formatWordBits(r, store->getValueAsInt(index));
    }
    QFrame::showEvent(event);
}

void formCRMonitor::hideEvent(QHideEvent* event)
{
    const Mivo::Widgets::Label* words[kRows] = {ui->mivoLabel0, ui->mivoLabel1, ui->mivoLabel2, ui->mivoLabel3,
                                                ui->mivoLabel4, ui->mivoLabel5, ui->mivoLabel6, ui->mivoLabel7};
    for (const Mivo::Widgets::Label* w : words)
        disconnect(w, &Mivo::Widgets::Label::integerVariableValueChanged, this, &formCRMonitor::refreshStatusWord);
    QFrame::hideEvent(event);
}
