/*
 * Shows a measuring unit as a label's text: that of a reference widget when one is set, else the
 * label's own when it is bound. Both setReferenceWidget() overloads go through setReference() to
 * refreshFromStore(), while display() picks the unit and writes it with QLabel::setText().
 */
#include "mivo/widgets/unitlabel.h"

#include "mivo/widgets/editinteger.h"
#include "mivo/widgets/label.h"

namespace Mivo {
namespace Widgets {

UnitLabel::UnitLabel(QWidget* parent) : QLabel(parent), BoundWidget(this) {}

UnitLabel::~UnitLabel() = default;

void UnitLabel::setReferenceWidget(EditInteger* widget)
{
    setReference(widget, widget);
}

void UnitLabel::setReferenceWidget(Label* widget)
{
    setReference(widget, widget);
}

void UnitLabel::setText(const QString& text)
{
    if (m_reference && unitSource())
        refreshFromStore(Refresh::Text);
    else if (!showValueInsteadOfText())
        QLabel::setText(text);
}

void UnitLabel::setReference(QWidget* widget, BoundWidget* bound)
{
    m_reference = widget;
    setUnitSource(bound);
    refreshFromStore(Refresh::Units);
}

void UnitLabel::display(Refresh, bool)
{
    QString unit;
    if (m_reference && unitSource())
        unit = unitSource()->displayUnit();
    else if (isBound())
        unit = displayUnit();
    else
        return; // fixed text
    // An empty unit gives an empty label rather than a bare "()"; with parentheses on, "bar"
    // becomes "(bar)".
    if (unit.isEmpty())
        QLabel::setText(QString());
    else
        QLabel::setText(displayParenthesis() ? QLatin1Char('(') + unit + QLatin1Char(')') : unit);
}

} // namespace Widgets
} // namespace Mivo
