#include "mivo/widgets/editinteger.h"
#include "mivo/widgets/valuefit.h"

#include <QEvent>

#include "datastore.h"
#include "variabledescr.h"

namespace Mivo {
namespace Widgets {

EditInteger::EditInteger(QWidget* parent) : QLineEdit(parent), BoundWidget(this)
{
    // Typing where the operator may not change the value is refused and put back at once.
    connect(this, &QLineEdit::textEdited, this, [this] {
        if (isBound() && !operatorMayEnter())
            refreshFromStore(Refresh::Text);
    });
}

EditInteger::~EditInteger() = default;

void EditInteger::setText(const QString& text)
{
    if (!showValueInsteadOfText())
        QLineEdit::setText(text);
}

void EditInteger::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        showValueInsteadOfText();
}

void EditInteger::display(Refresh, bool changed)
{
    if (!isBound())
        return;
    const VariableDescr& d = variableDescr();
    // A number wider than the field gets a smaller font; one still too wide shows "###"
    // until the field has the focus.
    const bool number = !(d.isStringKind() || d.isCString());
    const QString text = number ? decimalText() : stringText();
    QLineEdit::setText(text);
    ValueFit::of(this)->fit(number);
    if (changed) {
        traceValue(text);
        emit integerVariableValueChanged(currentInt());
    }
}

void EditInteger::setIntegerValue(int value)
{
    if (!isBound())
        return;
    if (store()->getValueAsInt(variableIndex()) != value)
        store()->setValue(variableIndex(), value);
}

} // namespace Widgets
} // namespace Mivo
