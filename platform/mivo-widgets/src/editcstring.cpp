#include "mivo/widgets/editcstring.h"

#include "datastore.h"
#include "variabledescr.h"

namespace Mivo {
namespace Widgets {

EditCString::EditCString(QWidget* parent) : QLineEdit(parent), BoundWidget(this)
{
    connect(this, &QLineEdit::editingFinished, this, &EditCString::commit);
}

EditCString::~EditCString() = default;

void EditCString::display(Refresh, bool changed)
{
    if (!isBound())
        return;
    const QString text = stringText();
    setText(text);
    if (changed) {
        traceValue(text);
        emit stringVariableValueChanged(text);
    }
}

void EditCString::commit()
{
    if (!isBound() || isReadOnly() || !isEnabled())
        return;
    const QString before = stringText();
    const QString typed = text();
    if (typed == before)
        return;
    if (!operatorMayWrite()) {
        setText(before);
        return;
    }
    store()->setCString(variableIndex(), typed.toStdString());
    const QString after = stringText();
    if (after != before)
        emit ui2LoggerMsg(loggerLine(before, after));
    // A refused or shortened write shows what the store holds.
    if (text() != after)
        setText(after);
}

} // namespace Widgets
} // namespace Mivo
