/*
 * Connects ten store-bound defect counters to a total and keeps a free-text memo in a file. A memo
 * edit reaches myRestart, which asks the write gate and starts a five-second timer; when it fires,
 * the text is written, and quitting or destroying the page writes a waiting edit early. takenMemo
 * holds the last accepted text, so a refused edit can be put back. Counter changes recompute the
 * total, while the reset goes through the write gate as one batch.
 */
#include "formbadproduct.h"
#include "filewriter.h"
#include "ui_formbadproduct.h"

#include "textedit.h"
#include "writegate.h"

#include "datastore.h"
#include <mivo/widgets/editinteger.h>

#include <QCoreApplication>
#include <QFile>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <climits>

namespace {
// A relative name, so the file is looked up in the program's working directory.
const char* const kMemoFile = "badProductMemo.txt";
// What the file holds for an empty memo, in every language; the memo shows the hint in the
// operator's language.
const char* const kEmptyMemo = "Memo";
}

formBadProduct::formBadProduct(QWidget* parent)
    : QFrame(parent)
    , ui(new Ui::formBadProduct)
{
    ui->setupUi(this);
    Mivo::Widgets::EditInteger* const all[10] = {
        ui->mivoEditInteger, ui->mivoEditInteger_2, ui->mivoEditInteger_3, ui->mivoEditInteger_4,
        ui->mivoEditInteger_5, ui->mivoEditInteger_6, ui->mivoEditInteger_7, ui->mivoEditInteger_8,
        ui->mivoEditInteger_9, ui->mivoEditInteger_10};
    std::copy(std::begin(all), std::end(all), std::begin(counters));

    connect(ui->pbReset, &QPushButton::clicked, this, &formBadProduct::resetBadProduct);

    QFile file{QString::fromLatin1(kMemoFile)};
    const bool readable = file.open(QIODevice::ReadOnly | QIODevice::Text);

    saveTimer = new QTimer(this);
    saveTimer->setObjectName(QStringLiteral("saveTimer"));
    connect(saveTimer, &QTimer::timeout, this, &formBadProduct::saveTextEdit);
    saveTimer->setInterval(5000);
    // Edits still waiting for their save are kept when the program ends.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &formBadProduct::savePendingMemo);

    store = ui->mivoEditInteger->dataStore();

    memoEdit = new TextEdit(ui->Product);
    memoEdit->setGeometry(10, 161, 280, 81);

    QString content;
    if (readable) {
        QTextStream in(&file);
        content = in.readAll();
    }
    if (content != QLatin1String(kEmptyMemo))
        memoEdit->insertPlainText(content);

    // Connected after the stored text is inserted, so that insertion does not count as an edit.
    connect(memoEdit, &QTextEdit::textChanged, this, &formBadProduct::myRestart);
    memoEdit->setHintText(tr("Memo"));
    takenMemo = memoEdit->toPlainText();

    for (Mivo::Widgets::EditInteger* c : counters)
        connect(c, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this, &formBadProduct::totalBadProduct);
}

formBadProduct::~formBadProduct()
{
    // Has to come first, while the memo and its timer still exist. If the save at quitting has
    // already run, the timer is stopped and nothing is written twice.
    savePendingMemo();
    // The memo goes with the page's children, after the page's own members.
    disconnect(memoEdit, nullptr, this, nullptr);
    delete ui;
}

void formBadProduct::savePendingMemo()
{
    if (saveTimer && saveTimer->isActive())
        saveTextEdit();
}

QString formBadProduct::memoMeaning(const QString& text) const
{
    return text.isEmpty() || text == memoEdit->hint() ? QString::fromLatin1(kEmptyMemo) : text;
}

void formBadProduct::myRestart()
{
    const QString text = memoEdit->toPlainText();
    // The memo is the operator's: a guest's typing is refused and the memo shows what it
    // held (the hint coming and going changes nothing).
    if (store && memoMeaning(text) != memoMeaning(takenMemo) && !WriteGate::mayChange(*store, tr("Memo"))) {
        // Without the blocker, clearing and refilling the memo would call myRestart again from
        // within itself.
        const QSignalBlocker quiet(memoEdit);
        memoEdit->clear();
        if (memoMeaning(takenMemo) != QLatin1String(kEmptyMemo)) {
            memoEdit->setHintColor(false);
            memoEdit->insertPlainText(takenMemo);
        } else if (!memoEdit->hasFocus()) {
            memoEdit->setHintText(memoEdit->hint());
        }
        return;
    }
    takenMemo = text;
    // Starting a running timer begins the wait anew: edits at 0 and 3 seconds give one save at 8.
    saveTimer->start(5000);
}

void formBadProduct::saveTextEdit()
{
    // The timer repeats, so it is stopped here. Its active state is also what savePendingMemo
    // takes as the sign of an unsaved edit.
    saveTimer->stop();
    QString text = memoEdit->toPlainText();
    if (text == memoEdit->hint())
        text = QLatin1String(kEmptyMemo);
    QByteArray memo;
    {
        // The stream flushes into memo when this inner scope ends, which must happen before the
        // write.
        QTextStream out(&memo);
        out << text;
    }
    FileWriter::write(QString::fromLatin1(kMemoFile), memo);
}

void formBadProduct::resetBadProduct()
{
    if (!store)
        return;
    // The operator's reset of every category, in one batch through the write gate.
    WriteGate::Batch batch;
    for (Mivo::Widgets::EditInteger* c : counters)
        batch.set(c->variableIndex(), 0);
    WriteGate::write(*store, batch, WriteGate::Origin::Operator);
}

void formBadProduct::totalBadProduct()
{
    // Summed in 64 bits, so ten int values cannot overflow. Two counters of 2000000000 give
    // 4000000000, which is then shown as 2147483647.
    qint64 sum = 0;
    for (Mivo::Widgets::EditInteger* c : counters) {
        bool ok = false;
        // A text that is not a plain decimal integer is left out of the sum.
        const int v = c->text().toInt(&ok, 10);
        if (ok)
            sum += v;
    }
    if (sum > INT_MAX)
        sum = INT_MAX;
    else if (sum < INT_MIN)
        sum = INT_MIN;
    ui->mivoLabel_11->setText(QString::number(sum));
}

void formBadProduct::showEvent(QShowEvent* event)
{
    totalBadProduct();
    QFrame::showEvent(event);
}
