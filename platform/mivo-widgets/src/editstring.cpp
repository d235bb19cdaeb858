/*
 * Connects a line edit to a bound string variable: display() fills the field through showText(),
 * noteTyped() hears of typing, and the finished edit goes through commit() to commitText().
 */
#include "mivo/widgets/editstring.h"

#include <QEvent>

namespace Mivo {
namespace Widgets {

EditString::EditString(QWidget* parent) : QLineEdit(parent), BoundWidget(this)
{
    connect(this, &QLineEdit::textEdited, this, [this] { noteTyped(); });
    connect(this, &QLineEdit::editingFinished, this, &EditString::commit);
}

EditString::~EditString() = default;

void EditString::setText(const QString& text)
{
    if (!showValueInsteadOfText())
        QLineEdit::setText(text);
}

void EditString::changeEvent(QEvent* event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        showValueInsteadOfText();
}

void EditString::display(Refresh, bool changed)
{
    if (!isBound())
        return;
    const QString text = showText(this);
    // Listeners hear of a value only when changed is set; a mere redisplay rewrites the field
    // silently.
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
