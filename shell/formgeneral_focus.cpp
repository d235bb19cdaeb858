// Focus tracking of the refresh tick: the field the operator touched decides what the
// main window shows - the numeric keypad for a bound integer field, the value range for
// spin boxes, combo boxes and check boxes, the on-screen keyboard for text fields. Keys of a
// keyboard typed at a numeric field are the keypad's. (The history lines of the widgets'
// writes come from the write gate, not from here.)
#include "formgeneral.h"
#include "ui_formgeneral.h"

#include "formuserlogin.h"
#include "modalbox.h"
#include "processvalues.h"
#include "panelstate.h"
#include "tinputvalue.h"
#include "writegate.h"

#include <mivo/widgets/checkbox.h>
#include <mivo/widgets/combobox.h>
#include <mivo/widgets/editcstring.h>
#include <mivo/widgets/editstring.h>
#include <mivo/widgets/spinbox.h>
#include <mivo/widgets/editinteger.h>

#include <QDebug>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>

#include <cmath>

namespace {

bool isOneOf(const QObject* w, std::initializer_list<const char*> classes)
{
    if (!w)
        return false;
    for (const char* c : classes)
        if (w->inherits(c))
            return true;
    return false;
}

const char* const kEditInteger = "Mivo::Widgets::EditInteger";

void deselectIfInteger(QWidget* w)
{
    if (isOneOf(w, {kEditInteger}))
        static_cast<QLineEdit*>(w)->deselect();
}

// The gate refuses the operator's entry into the bound field, and tells why.
bool entryRefused(Mivo::Widgets::EditInteger* field)
{
    const std::shared_ptr<Mivo::DataStore> store = field->dataStore();
    return field->isBound() && store && !WriteGate::mayEnter(*store, field->variableIndex());
}

} // namespace

void formGeneral::trackFocus()
{
    // The strip tells the range of a field the operator sees: a field of a page (or tab)
    // gone from the screen takes its range with it.
    if (!ui->labelMinMax->text().isEmpty() && (!minMaxField || !minMaxField->isVisible())) {
        ui->labelMinMax->clear();
        minMaxField = nullptr;
    }
    QWidget* focus = focusWidget();
    // While the sign-in overlay is up no field behind it is the operator's: none opens the
    // keypad.
    if (focus && focus != lastFocusWidget.data() && !loginOverlay->isUp()) {
        QWidget* previous = lastFocusWidget.data();
        // Only the operator's own move closes the bar: the focus the panel moves (off a page
        // that the side key hid, back from the keypad) leaves it to the touch that opened it.
        if (ui->frameSubButton->x() <= 695 && !subBarHeld && operatorMovedFocus)
            comSubBtnPressed();
        // Nor does the keypad open over a message box: a field that gets the focus while a
        // box is shown (the focused button disabled under it) was not touched.
        const bool keypadAllowed = !ModalBox::isOpen()
            && (!previous
                || (!previous->objectName().isEmpty() && previous->objectName() != QLatin1String("pbCancel")));
        if (focus->inherits(kEditInteger) && keypadAllowed) {
            auto* field = static_cast<Mivo::Widgets::EditInteger*>(focus);
            // A field the operator's Tab reached opens the keypad only where the operator may
            // change it: elsewhere the gate's refusal is told, and a keypad open for another
            // field closes (the keys typed now are meant for this one).
            if (focusMovedByKey && entryRefused(field)) {
                if (keypad && keypad->isVisible())
                    keypad->accept();
            } else {
                openKeypadFor(field, previous);
            }
        } else if (focus->inherits("Mivo::Widgets::SpinBox")) {
            deselectIfInteger(previous);
            runGsettings(768);
            const auto& d = static_cast<Mivo::Widgets::BoundWidget*>(
                                static_cast<Mivo::Widgets::SpinBox*>(focus))->variableDescr();
            ui->labelMinMax->setText(tr("min= ") + QString::number(d.minValue.asInt()) + tr(" max= ")
                                     + QString::number(d.maxValue.asInt()));
            minMaxField = focus;
        } else if (focus->inherits("Mivo::Widgets::ComboBox")) {
            deselectIfInteger(previous);
            runGsettings(768);
            // A list has no range: the strip shows none for it.
            ui->labelMinMax->clear();
            minMaxField = nullptr;
        } else if (focus->inherits("Mivo::Widgets::CheckBox")) {
            runGsettings(768);
            ui->labelMinMax->setText(QStringLiteral("min=") + QChar(0x2610) + QStringLiteral("  max=")
                                     + QChar(0x2611));
            minMaxField = focus;
        } else if (focus->inherits("Mivo::Widgets::EditString") || focus->inherits("Mivo::Widgets::EditCString")) {
            showVirtualKeyboard(true);
            runGsettings(0);
            Mivo::Widgets::BoundWidget* bound = focus->inherits("Mivo::Widgets::EditString")
                ? static_cast<Mivo::Widgets::BoundWidget*>(static_cast<Mivo::Widgets::EditString*>(focus))
                : static_cast<Mivo::Widgets::BoundWidget*>(static_cast<Mivo::Widgets::EditCString*>(focus));
            qDebug().noquote() << bound->variableName() + QStringLiteral(" CIM=")
                    + QString::number(bound->variableIndex() * 2);
        } else if (isOneOf(focus, {"QLineEdit", "QPlainTextEdit", "QTextEdit"})) {
            showVirtualKeyboard(true);
            runGsettings(0);
        }
    }
    lastFocusWidget = focus;
    operatorMovedFocus = false;
    focusMovedByKey = false;
    tabKeyPending = false;
}

void formGeneral::noteFocusEvent(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab)
            tabKeyPending = true;
        return;
    }
    if (event->type() != QEvent::FocusIn || !watched->isWidgetType()
        || static_cast<QWidget*>(watched)->window() != this)
        return;
    switch (static_cast<QFocusEvent*>(event)->reason()) {
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
        operatorMovedFocus = true;
        focusMovedByKey = false;
        break;
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
        // Qt moves the focus on as by Tab also off a widget that a page change hides.
        if (tabKeyPending) {
            operatorMovedFocus = true;
            focusMovedByKey = true;
        }
        break;
    default:
        break;
    }
}

void formGeneral::openKeypadFor(Mivo::Widgets::EditInteger* field, QWidget* previous)
{
    deselectIfInteger(previous);
    field->selectAll();
    std::shared_ptr<Mivo::DataStore> store = field->dataStore();
    if (!store)
        return;
    const Mivo::VariableDescr& d = field->variableDescr();
    const int decimals = d.decimals;
    const bool withUnit = !field->displayUnit().isEmpty();
    auto limitText = [&](bool fromVariable, int index, const Mivo::VariableValue& own) {
        if (withUnit) {
            return QString::fromStdString(
                fromVariable ? store->getValueDecimalRepr(index, field->displayUnitPtr())
                             : own.reprDecimal(d, field->nativeUnitPtr(), field->displayUnitPtr()));
        }
        if (decimals > 0) {
            const double raw = fromVariable ? store->getValueAsFloat(index) : own.asFloat();
            return QString::number(raw / std::pow(10.0, decimals), 'f', decimals);
        }
        return QString::number(fromVariable ? store->getValueAsInt(index) : own.asI32());
    };
    const QString minText = limitText(d.minRef >= 0, d.minRef, d.minValue);
    const QString maxText = limitText(d.maxRef >= 0 && !d.maxRefName.empty(), d.maxRef, d.maxValue);

    // Only the limits in force are shown: a variable without a maximum shows none (the keypad
    // still holds the largest value of its kind as the end of what may be keyed in), and
    // likewise without a minimum.
    runGsettings(768);
    ui->labelMinMax->setText(((d.hasMin ? tr("min= ") + minText : QString())
                              + (d.hasMax ? tr(" max= ") + maxText : QString()))
                                 .trimmed());
    minMaxField = field;
    if (field->focusPolicy() == Qt::NoFocus || !keypad)
        return;

    keypad->minimum = minText.toFloat();
    keypad->maximum = maxText.toFloat();
    keypad->currentValue = field->text().toFloat();
    keypad->labelMin->setText(tr("min=") + minText);
    keypad->labelMax->setText(tr("max=") + maxText);
    keypad->labelMin->setVisible(d.hasMin);
    keypad->labelMax->setVisible(d.hasMax);
    keypad->labelAct->setText(field->text());
    keypad->mivoEditOldVal->setDisplayUnit(field->displayUnit());
    keypad->mivoEditOldVal->setVariableName(field->variableName());

    QString info;
    if (PanelState::currentAccessLevel > 3 && d.isRemote())
        info = QString::number(static_cast<quint32>(d.remoteInfo.address())) + QLatin1Char(' ');
    info += QString::fromStdString(d.name) + QLatin1Char(' ');
    info += QObject::tr(d.description.c_str(), d.name.c_str());
    info += QStringLiteral(" CIM=") + QString::number(d.index * 2);
    keypad->labelTitolo->setText(info);

    if (keypad->isHidden()) {
        keypad->mySelectAll();
        keypad->show();
    } else {
        keypad->mySelectAll();
    }
}

bool formGeneral::keyAtNumericField(QObject* watched, QKeyEvent* event)
{
    auto* field = qobject_cast<Mivo::Widgets::EditInteger*>(watched);
    if (!field || !field->isBound() || field->window() != this || !keypad)
        return false;
    // A field behind the sign-in overlay takes no key.
    if (behindSignInForm(field))
        return true;
    const int key = event->key();
    // Tab moves the focus on; a modifier alone is part of the key that follows.
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab || TInputValue::isModifierKey(key))
        return false;
    if (keypad->isVisible()) {
        keypad->takeKey(event);
        return true;
    }
    // A box that is shown takes the keys itself.
    if (ModalBox::isOpen())
        return false;
    if (entryRefused(field))
        return true;
    openKeypadFor(field, lastFocusWidget.data());
    lastFocusWidget = field;
    if (keypad->isVisible() && key != Qt::Key_Return && key != Qt::Key_Enter)
        keypad->takeKey(event);
    return true;
}
