/*
 * A keypad dialog that takes a number and writes it to the variable bound to mivoEditOldVal. A
 * change of that field refills the entry through mySelectAll(); the keys then edit lineEditSet,
 * and specialKey() passes the text to writeText(), which checks it against the limits in the two
 * labels and hands it to WriteGate. History entries wait in two parallel queues until addModify()
 * sends them on as fieldModified(). A close timer, held back during an entry, ends an idle dialog,
 * and an application-wide event filter then catches touches that come just too late.
 */
#include "tinputvalue.h"
#include "panellook.h"
#include "ui_tinputvalue.h"

#include "panelstate.h"
#include "writegate.h"

#include "datastore.h"
#include "variabledescr.h"
#include <mivo/widgets/editinteger.h>

#include <QApplication>
#include <QDateTime>
#include <QDebug>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>

namespace {

// A plain decimal number: optional minus, digits with at most one point.
bool isPlainNumber(const QString& text)
{
    // Accepts "5.", ".5" and "-3.2"; refuses "", "-", "." and "1e5".
    static const QRegularExpression number(QStringLiteral("^-?(\\d+\\.?\\d*|\\.\\d+)$"));
    return number.match(text).hasMatch();
}

}

TInputValue::TInputValue(QWidget* parent)
    : QDialog(parent)
    , ui(new Ui::TInputValue)
{
    ui->setupUi(this);
    qDebug() << "TInputValue 1";
    setWindowFlags(windowFlags() | Qt::FramelessWindowHint);
    // Its background picture is decoded when the keypad first shows.
    PanelLook::decodeSheetPicturesWhenShown(this);

    labelMin = ui->labelMin;
    labelMax = ui->labelMax;
    mivoEditOldVal = ui->mivoEditOldVal;
    labelAct = ui->labelAct;
    lineEditSet = ui->lineEditSet;
    labelTitolo = ui->labelTitolo;

    const QList<QPushButton*> numKeys { ui->pb0, ui->pb1, ui->pb2, ui->pb3, ui->pb4, ui->pb5,
                                        ui->pb6, ui->pb7, ui->pb8, ui->pb9, ui->pbDot, ui->pbMinus };
    for (QPushButton* key : numKeys)
        connect(key, &QPushButton::clicked, this, &TInputValue::numKeyPressed);
    const QList<QPushButton*> specialKeys { ui->pbEsc, ui->pbEnter, ui->pbBackspace, ui->pbDelete,
                                            ui->pbClose, ui->pbAccept, ui->pbMem, ui->pbKeyDown,
                                            ui->pbKeyUp, ui->pbKeyLeft, ui->pbKeyRight };
    for (QPushButton* key : specialKeys)
        connect(key, &QPushButton::clicked, this, &TInputValue::specialKeyPressed);

    // labelAct repeats the variable's present text; the Esc key puts the entry back from it.
    connect(mivoEditOldVal, &QLineEdit::textChanged, labelAct, &QLabel::setText);
    connect(mivoEditOldVal, &Mivo::Widgets::EditInteger::integerVariableValueChanged, this,
            &TInputValue::mySelectAll);
    connect(mivoEditOldVal, &QLineEdit::textChanged, this, &TInputValue::mySelectAll);

    m_store = mivoEditOldVal->dataStore();

    // Clicking a key must not take the keyboard focus away from the entry field.
    for (QPushButton* key : findChildren<QPushButton*>())
        key->setFocusPolicy(Qt::NoFocus);

    // The time-out is connected in showEvent() and cut in hideEvent(), and the interval is given
    // at each start.
    m_closeTimer = new QTimer(this);
    m_closeTimer->stop();

    m_touchGuard.timer = new QTimer(this);
    m_touchGuard.timer->setSingleShot(true);
    connect(m_touchGuard.timer, &QTimer::timeout, this, &TInputValue::endTouchGuard);
}

TInputValue::~TInputValue()
{
    if (m_touchGuard.active || m_touchGuard.touchDown)
        qApp->removeEventFilter(this);
    delete ui;
}

void TInputValue::enableMoveKeyPad()
{
}

double TInputValue::limitOf(const QLabel* label)
{
    // The number starts after four characters of label text: "Min -12.5" gives -12.5. The label
    // texts are thus the limits that the key enabling and valueAllowed() work with, and their form
    // must be kept.
    return label->text().mid(4).toDouble();   // no number reads as 0
}

// Used for a freshly filled entry, whose text is selected and replaced by the first key; the
// digits are therefore not tested against the maximum yet.
void TInputValue::enableAllKeys()
{
    const QList<QPushButton*> keys { ui->pb0, ui->pb1, ui->pb2, ui->pb3, ui->pb4, ui->pb5,
                                     ui->pb6, ui->pb7, ui->pb8, ui->pb9, ui->pbDot };
    for (QPushButton* key : keys)
        key->setEnabled(true);
    ui->pbMinus->setEnabled(limitOf(labelMin) < 0);
}

void TInputValue::updateKeyEnabling()
{
    const QString t = lineEditSet->text();
    const double max = limitOf(labelMax);
    ui->pbDot->setEnabled(!t.contains(QLatin1Char('.')));
    ui->pbMinus->setEnabled(t.isEmpty() && limitOf(labelMin) < 0);
    const QPushButton* digits[10] = { ui->pb0, ui->pb1, ui->pb2, ui->pb3, ui->pb4,
                                      ui->pb5, ui->pb6, ui->pb7, ui->pb8, ui->pb9 };
    for (int d = 0; d < 10; ++d) {
        // Tries the digit at the end of the entry. With a maximum of 150 and "15" entered, 0 stays
        // enabled (150) and 1 to 9 are disabled (151 and up). The minimum is not tested here,
        // because a number still being typed may be below it; valueAllowed() does that when it is
        // written.
        const double candidate = (t + QString::number(d)).toDouble();
        const_cast<QPushButton*>(digits[d])->setEnabled(!(candidate > max));
    }
}

void TInputValue::mySelectAll()
{
    // The bar takes whole numbers, so the limits and the value lose their decimals here; the entry
    // itself keeps them.
    ui->progressBar->setMaximum(static_cast<int>(maximum));
    ui->progressBar->setMinimum(static_cast<int>(minimum));
    ui->progressBar->setValue(static_cast<int>(currentValue));
    // Whatever was typed is dropped: entry, flags and notice start again from the variable's text.
    lineEditSet->setText(mivoEditOldVal->text());
    lineEditSet->selectAll();
    m_editingStarted = false;
    m_entryPending = false;
    clearNotice();
    enableAllKeys();
    // Refilled while shown (another field, or the value changed under the entry): the
    // time-out counts from here.
    if (isVisible())
        restartCloseTimer();
}

void TInputValue::restartCloseTimer()
{
    // An entry not yet written, or the first opening before a key is pressed, holds the dialog
    // open without a limit.
    if (m_entryPending || m_waitsForKey)
        m_closeTimer->stop();
    else
        m_closeTimer->start(m_closeInterval);
}

// Asked at the start of a key's action. True means that the dialog has been closed and the caller
// must do nothing more; without a lock function installed the keys simply work.
bool TInputValue::closedWhileLocked()
{
    if (!m_locked || !m_locked())
        return false;
    m_entryPending = false;
    accept();
    return true;
}

void TInputValue::numKeyPressed()
{
    auto* key = qobject_cast<QPushButton*>(sender());
    if (!key || closedWhileLocked())
        return;
    m_closeTimer->stop();
    clearNotice();
    const QString k = key->text();

    // The first key replaces the old value instead of adding to it: with 25 shown, 7 gives "7",
    // not "257". The second test covers a selection lost before typing began.
    if (lineEditSet->hasSelectedText())
        lineEditSet->del();
    else if (lineEditSet->text() == mivoEditOldVal->text() && !m_editingStarted)
        lineEditSet->clear();
    m_editingStarted = true;
    m_entryPending = true;
    m_waitsForKey = false;

    QString s = lineEditSet->text();
    int p = lineEditSet->cursorPosition();
    // A leading zero is replaced unless a point follows: "0" and 5 give "5", "0" and "." give
    // "0.". The next block does the same after a minus, "-0" and 5 giving "-5".
    if (p == 1 && s == QLatin1String("0") && k != QLatin1String(".")) {
        lineEditSet->clear();
        lineEditSet->setCursorPosition(0);
        s.clear();
    }
    if (p == 2 && s == QLatin1String("-0") && k != QLatin1String(".")) {
        lineEditSet->setText(QStringLiteral("-"));
        lineEditSet->setCursorPosition(1);
        s = QStringLiteral("-");
    }
    // Read again, because the replacements above have moved the cursor.
    p = lineEditSet->cursorPosition();
    if (s == QLatin1String("-") && k == QLatin1String("-")) {
        lineEditSet->clear();
    } else {
        // Inserts at the cursor, not at the end: "12" with the cursor after the 1 and key 5 gives
        // "152". setText() moves the cursor to the end, so it is put back behind the new
        // character.
        s.insert(p, k);
        lineEditSet->setText(s);
        lineEditSet->setCursorPosition(p + 1);
    }
    updateKeyEnabling();
    restartCloseTimer();
}

void TInputValue::specialKeyPressed()
{
    specialKey(qobject_cast<QPushButton*>(sender()));
}

// Carries out a non-digit key. A null key is the request to close without writing, as sent by a
// touch outside the keys.
void TInputValue::specialKey(QPushButton* key)
{
    m_closeTimer->stop();
    if (key && closedWhileLocked())
        return;
    if (!key) {
        qDebug() << "Closed by keyboard lock! ";
        accept();
        return;
    }
    clearNotice();
    m_waitsForKey = false;
    bool close = (key == ui->pbClose);

    if (key == ui->pbEnter || key == ui->pbAccept) {
        const QString text = lineEditSet->text();
        if (!text.isEmpty()) {
            // After a refusal the dialog stays open with the notice, the text and m_entryPending,
            // so the entry can be corrected without a time-out. After a successful write Enter
            // closes and Accept stays open for another value.
            if (writeText(text)) {
                bool ok = false;
                currentValue = text.toFloat(&ok);
                if (!ok)
                    currentValue = 0.0f;
                ui->progressBar->setValue(static_cast<int>(currentValue));
                lineEditSet->selectAll();
                ui->lineEditMem->setText(text);
                m_entryPending = false;
                close = (key == ui->pbEnter);
            }
        } else {
            // Enter on an empty entry closes without writing.
            close = (key == ui->pbEnter);
        }
    } else if (key == ui->pbMem) {
        // Writes the remembered text directly to the variable, through the same checks as an
        // entry; the dialog stays open.
        const QString copy = ui->lineEditMem->text();
        if (!copy.isEmpty())
            writeText(copy);
    } else if (key == ui->pbEsc) {
        ui->pb0->setFocus();
        lineEditSet->setText(labelAct->text());
        lineEditSet->selectAll();
        m_entryPending = false;
        updateKeyEnabling();
    } else if (key == ui->pbDelete) {
        // While pbMode is checked, Delete and the arrow keys do nothing.
        if (!ui->pbMode->isChecked()) {
            lineEditSet->clear();
            m_entryPending = true;
            updateKeyEnabling();
        }
    } else if (key == ui->pbBackspace) {
        lineEditSet->backspace();
        m_entryPending = true;
        updateKeyEnabling();
    } else if (key == ui->pbKeyLeft || key == ui->pbKeyUp || key == ui->pbKeyRight
               || key == ui->pbKeyDown) {
        if (!ui->pbMode->isChecked()) {
            int code = Qt::Key_Left;
            QString name = QStringLiteral("Key Left");
            if (key == ui->pbKeyUp) {
                code = Qt::Key_Up;
                name = QStringLiteral("Key Up");
            } else if (key == ui->pbKeyRight) {
                code = Qt::Key_Right;
                name = QStringLiteral("Key Right");
            } else if (key == ui->pbKeyDown) {
                code = Qt::Key_Down;
                name = QStringLiteral("Key Down");
            }
            // The event belongs to this dialog and lives until the next arrow key replaces it; a
            // receiver must not delete it or keep the pointer.
            m_lastKeyEvent.reset(new QKeyEvent(QEvent::KeyPress, code, Qt::NoModifier, name, false, 1));
            emit myTabPressed(m_lastKeyEvent.get());
        }
    }

    if (close)
        accept();
    restartCloseTimer();
}

bool TInputValue::valueAllowed(const QString& text, QString* why) const
{
    if (!isPlainNumber(text)) {
        *why = tr("\"%1\" is not a number!").arg(text);
        return false;
    }
    const double value = text.toDouble();
    const double min = limitOf(labelMin);
    const double max = limitOf(labelMax);
    if (value < min || value > max) {
        *why = tr("%1 is out of range (%2 ... %3)!").arg(text, labelMin->text().mid(4),
                                                           labelMax->text().mid(4));
        return false;
    }
    return true;
}

// The common way to the controller for Enter, Accept and the memory key. False means that nothing
// was accepted and a notice tells why.
bool TInputValue::writeText(const QString& text)
{
    QString why;
    if (!valueAllowed(text, &why)) {
        showNotice(why);
        return false;
    }
    const int index = mivoEditOldVal->variableIndex();
    if (!m_store || index < 0) {
        showNotice(tr("No variable to write!"));
        return false;
    }
    const Mivo::VariableDescr& d = mivoEditOldVal->variableDescr();
    WriteGate::Batch batch;
    // String variables take the text as typed. Others are converted from the unit shown in the
    // field to the stored value, so the number sent may differ from the one typed.
    if (d.isCString() || d.isStringKind()) {
        batch.setText(index, text.toStdString());
    } else {
        Mivo::VariableValue raw(d.kind);
        if (!m_store->valueFromRepr(index, text.toStdString(), mivoEditOldVal->displayUnitPtr(), raw)) {
            showNotice(tr("Value not accepted!"));
            return false;
        }
        batch.set(index, raw.asDouble());
    }
    // The gate checks and writes; the history line (the controller's old value, the value
    // stored) follows 200 ms later.
    WriteGate::Who who;
    who.origin = WriteGate::Origin::Operator;
    const WriteGate::Result result = WriteGate::write(*m_store, batch, who, false);
    if (!result.ok) {
        showNotice(result.refusal);
        return false;
    }
    // One timer per entry, each taking one pair from the queues, so the history keeps the order of
    // the writes. Both queues must be filled together: the same position in them belongs to the
    // same write.
    for (int i = 0; i < result.entries.size(); ++i) {
        m_pending.enqueue(result.entries[i]);
        m_pendingBookings.enqueue(result.bookings.value(i));
        QTimer::singleShot(200, this, &TInputValue::addModify);
    }
    return true;
}

void TInputValue::addModify()
{
    if (m_pending.isEmpty())
        return;
    const ModHistoryLog::Entry entry = m_pending.dequeue();
    const WriteGate::BookingPtr booking = m_pendingBookings.dequeue();
    // The callback may come after the dialog has been deleted; the guarded pointer is then null
    // and the line is not signalled.
    const QPointer<TInputValue> self(this);
    WriteGate::appendWhenTaken(entry, booking, [self](const QString& line) {
        if (self)
            emit self->fieldModified(line);
    });
}

void TInputValue::showNotice(const QString& text)
{
    qWarning() << "TInputValue: write refused:" << text;
    // The notice takes the place of the title. Its label also serves as the state: an empty text
    // means that no notice is shown, which clearNotice() relies on to return early.
    ui->labelTitolo_2->setStyleSheet(
        QStringLiteral("color: rgb(200, 30, 30);\nbackground-color: transparent;"));
    ui->labelTitolo_2->setText(text);
    labelTitolo->hide();
}

void TInputValue::clearNotice()
{
    if (ui->labelTitolo_2->text().isEmpty())
        return;
    ui->labelTitolo_2->clear();
    labelTitolo->show();
}

QString TInputValue::notice() const
{
    return ui->labelTitolo_2->text();
}

void TInputValue::mousePressEvent(QMouseEvent* event)
{
    QDialog::mousePressEvent(event);
}

void TInputValue::mouseReleaseEvent(QMouseEvent* event)
{
    // Keys take their touches, disabled or not, and so do the two line fields; a touch
    // released anywhere else closes the keypad.
    QWidget* target = childAt(event->pos());
    if (qobject_cast<QPushButton*>(target) || target == lineEditSet || target == ui->lineEditMem)
        return;
    specialKey(nullptr);
}

void TInputValue::keyPressEvent(QKeyEvent* event)
{
    takeKey(event);
}

// Finds the button for a keyboard key by the shortcut set on the button, so a new key needs no
// code here. Null means that no button answers to it, and takeKey() then closes the dialog.
QPushButton* TInputValue::keyFor(const QKeyEvent* event) const
{
    if (event->key() == Qt::Key_Return)
        return ui->pbEnter;
    // The keys of the number block are the same keys; a character typed with Shift ("+")
    // is its character.
    const QKeySequence typed(event->key() | int(event->modifiers() & ~Qt::KeypadModifier));
    for (QPushButton* key : findChildren<QPushButton*>()) {
        const QKeySequence shortcut = key->shortcut();
        if (!shortcut.isEmpty()
            && (shortcut == typed || (!event->text().isEmpty() && shortcut.toString() == event->text())))
            return key;
    }
    return nullptr;
}

bool TInputValue::isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_ScrollLock:
        return true;
    default:
        return false;
    }
}

void TInputValue::takeKey(const QKeyEvent* event)
{
    // Without this, pressing Shift to type a shifted character would match no button and close the
    // dialog before the character arrives.
    if (isModifierKey(event->key()))
        return;
    if (QPushButton* key = keyFor(event))
        key->click(); // a disabled key does nothing
    else
        accept();
}

void TInputValue::showEvent(QShowEvent* event)
{
    // hideEvent() cuts the connection, so it is made again here; the unique flag keeps a repeated
    // show from connecting it twice.
    connect(m_closeTimer, &QTimer::timeout, this, &TInputValue::closeByItself, Qt::UniqueConnection);
    QDialog::showEvent(event);
    ui->pbMode->setChecked(false);
    // The wait for a first key passes on once: later openings run the time-out from the moment
    // they are shown.
    m_waitsForKey = m_firstShow;
    m_firstShow = false;
    restartCloseTimer();
    // Open again: its keys take touches (one held back stays so until it is lifted).
    if (m_touchGuard.active) {
        m_touchGuard.timer->stop();
        endTouchGuard();
    }
}

void TInputValue::closeByItself()
{
    // A key held down as it closes is let go without its action.
    for (QPushButton* key : findChildren<QPushButton*>())
        if (key->isDown() && !key->isCheckable())
            key->setDown(false);
    accept();
    // A touch meant for a key may come just after: it must not land on the field under the
    // dialog and open the keypad for it.
    if (m_touchGuardInterval <= 0)
        return;
    // The filter is in place as long as the guard is active or a held-back touch is down. Tested
    // before active is set, so that it is not installed a second time.
    if (!m_touchGuard.active && !m_touchGuard.touchDown)
        qApp->installEventFilter(this);
    m_touchGuard.active = true;
    m_touchGuard.timer->start(m_touchGuardInterval);
}

void TInputValue::endTouchGuard()
{
    // If the time runs out while a finger is down, the filter stays and eventFilter() removes it
    // at the release.
    m_touchGuard.active = false;
    // A touch held back is held back until its finger is lifted.
    if (!m_touchGuard.touchDown)
        qApp->removeEventFilter(this);
}

bool TInputValue::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_touchGuard.active && !m_touchGuard.touchDown)
        return QDialog::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::TouchBegin:
        // With the time over and the filter kept just for the finger still down, a new press goes
        // through.
        if (!m_touchGuard.active)
            return false;
        m_touchGuard.touchDown = true;
        event->accept();   // no mouse event is made from a touch held back
        return true;
    case QEvent::MouseMove:
    case QEvent::TouchUpdate:
        // Moves are held back when their press was; others pass.
        return m_touchGuard.touchDown;
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel: {
        // Also the release of a touch that was down on a key when the dialog closed.
        const bool lifted = event->type() != QEvent::MouseButtonRelease
            || static_cast<QMouseEvent*>(event)->buttons() == Qt::NoButton;
        if (lifted)
            m_touchGuard.touchDown = false;
        // The guard's time ended earlier while the finger was down, so the filter goes now.
        if (!m_touchGuard.active && !m_touchGuard.touchDown)
            qApp->removeEventFilter(this);
        event->accept();
        return true;
    }
    default:
        return false;
    }
}

void TInputValue::hideEvent(QHideEvent* event)
{
    // Cuts the time-out as well as stopping it: specialKey() may start the timer again after
    // accept() has hidden the dialog, and that run must not reach closeByItself().
    m_closeTimer->disconnect();
    m_closeTimer->stop();
    clearNotice();
    QDialog::hideEvent(event);
}
