/*
 * Keeps the hint as real document text, inserted when focus leaves an empty editor and cleared
 * when focus returns.
 */
#include "textedit.h"
#include "panellook.h"

#include <QColor>
#include <QTextCharFormat>

TextEdit::TextEdit(QWidget* parent)
    : QTextEdit(parent)
{
}

void TextEdit::setHintText(const QString& hint)
{
    // A null hint is stored as empty, because the focus handlers read null as no hint set.
    hintText = hint.isNull() ? QString(QLatin1String("")) : hint;
    if (toPlainText().isEmpty()) {
        setHintColor(true);
        insertPlainText(hintText);
    }
}

void TextEdit::setHintColor(bool hint)
{
    setTextColor(hint ? PanelLook::placeholderColour(this) : QColor(0, 0, 0, 255));
}

void TextEdit::focusInEvent(QFocusEvent* event)
{
    if (!hintText.isNull()) {
        const QString text = toPlainText();
        // toPlainText() returns the hint too, so comparison tells it apart.
        if (text.isEmpty() || text == hintText) {
            clear();
            setHintColor(false);
        }
    }
    QTextEdit::focusInEvent(event);
}

void TextEdit::focusOutEvent(QFocusEvent* event)
{
    if (!hintText.isNull() && toPlainText().isEmpty()) {
        setHintColor(true);
        insertPlainText(hintText);
    }
    QTextEdit::focusOutEvent(event);
}
