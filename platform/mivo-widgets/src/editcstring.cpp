#include "mivo/widgets/editcstring.h"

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
    const QString text = showText(this);
    if (changed) {
        traceValue(text);
        emit stringVariableValueChanged(text);
    }
}

void EditCString::commit()
{
    QString line;
    if (commitText(this, line))
        emit ui2LoggerMsg(line);
}

} // namespace Widgets
} // namespace Mivo
