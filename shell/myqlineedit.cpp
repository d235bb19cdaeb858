/*
 * Emits mouseClicked before the base class handles the press, so directly connected slots run
 * before the cursor moves.
 */
#include "myqlineedit.h"

myQLineEdit::myQLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

void myQLineEdit::mousePressEvent(QMouseEvent* event)
{
    emit mouseClicked();
    QLineEdit::mousePressEvent(event);
}
