#include "mivo/widgets/editinteger.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

#include "datastore.h"
#include "variabledescr.h"

namespace Mivo {
namespace Widgets {

EditInteger::EditInteger(QWidget* parent) : QLineEdit(parent), BoundWidget(this) {}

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
    m_number = !(d.isStringKind() || d.isCString());
    const QString text = m_number ? decimalText() : stringText();
    QLineEdit::setText(text);
    fitValue();
    if (changed) {
        traceValue(text);
        emit integerVariableValueChanged(currentInt());
    }
}

void EditInteger::fitValue()
{
    if (!isBound())
        return;
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this);
    const QMargins m = textMargins();
    // QLineEdit keeps two pixels on either side of its text.
    m_fit.apply(this, text(), r.width() - m.left() - m.right() - 4, m_number);
}

void EditInteger::resizeEvent(QResizeEvent* event)
{
    QLineEdit::resizeEvent(event);
    fitValue();
}

void EditInteger::paintEvent(QPaintEvent* event)
{
    if (!m_fit.marked() || hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    // The field as it draws itself, the marker instead of the cut number.
    QPainter painter(this);
    QStyleOptionFrame opt;
    initStyleOption(&opt);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &opt, &painter, this);
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &opt, this).adjusted(2, 0, -2, 0);
    ValueFit::drawMarker(painter, this, r, int(QStyle::visualAlignment(layoutDirection(), alignment())));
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
