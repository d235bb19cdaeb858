#include "mivo/widgets/editstring.h"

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
    const QString text = showText(this);
    if (changed) {
        traceValue(text);
        emit stringVariableValueChanged(text);
    }
}

void EditString::commit()
{
    QString line;
    if (commitText(this, line))
        emit ui2LoggerMsg(line);
}

} // namespace Widgets
} // namespace Mivo
