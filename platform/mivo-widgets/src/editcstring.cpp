/*
 * Shows a bound string variable in a line edit: display() puts the stored text in the field,
 * typing is noted through noteTyped(), and commit() hands the finished text to commitText().
 */
#include "mivo/widgets/editcstring.h"

#include <QEvent>

namespace Mivo {
namespace Widgets {

EditCString::EditCString(QWidget* parent) : QLineEdit(parent), BoundWidget(this)
{
    connect(this, &QLineEdit::textEdited, this, [this] { noteTyped(); });
    // editingFinished comes on Return and on loss of focus, so leaving the field commits too.
    connect(this, &QLineEdit::editingFinished, this, &EditCString::commit);
}

EditCString::~EditCString() = default;

void EditCString::setText(const QString& text)
{
    if (!showValueInsteadOfText())
        QLineEdit::setText(text);
}

void EditCString::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        showValueInsteadOfText();
}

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
