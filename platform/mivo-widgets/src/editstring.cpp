#include "mivo/widgets/editstring.h"

#include "datastore.h"
#include "variabledescr.h"

namespace Mivo {
namespace Widgets {

EditString::EditString(QWidget* parent) : QLineEdit(parent), BoundWidget(this)
{
    connect(this, &QLineEdit::editingFinished, this, &EditString::commit);
}

EditString::~EditString() = default;

void EditString::display(Refresh, bool changed)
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

void EditString::commit()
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
    const VariableDescr& d = variableDescr();
    const std::string utf8 = typed.toStdString();
    if (d.isCString())
        store()->setCString(variableIndex(), utf8);
    else
        store()->setValue(variableIndex(), utf8);
    const QString after = stringText();
    if (after != before)
        emit ui2LoggerMsg(loggerLine(before, after));
    // A refused or shortened write shows what the store holds.
    if (text() != after)
        setText(after);
}

} // namespace Widgets
} // namespace Mivo
