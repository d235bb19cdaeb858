/*
 * Shows a bound variable in a QLabel as choice text, string or decimal number, and can act as a
 * button. display() picks the text, may append the description, and lets ValueFit fit the result.
 * Press and release share m_pressed to turn a left click into labelClicked.
 */
#include "mivo/widgets/label.h"
#include "mivo/widgets/valuefit.h"

#include <QEvent>

#include "datastore.h"
#include "variabledescr.h"

#include <QMetaMethod>
#include <QMouseEvent>

namespace Mivo {
namespace Widgets {

Label::Label(QWidget* parent) : QLabel(parent), BoundWidget(this) {}

Label::~Label() = default;

void Label::ds2ui()
{
    if (auto store = dataStore())
        store->redisplayAll();
}

void Label::setText(const QString& text)
{
    if (!showValueInsteadOfText())
        QLabel::setText(text);
}

void Label::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        showValueInsteadOfText();
}

void Label::display(Refresh, bool changed)
{
    if (!isBound())
        return;
    const VariableDescr& d = variableDescr();
    // A value wider than the label gets a smaller font; a number still too wide shows "###".
    QString text;
    bool number = false;
    if (!d.choices.empty() && !raw()) {
        text = choiceText();
        // A value without a choice text falls back to its number, so the label does not go blank.
        if (text.isEmpty()) {
            text = decimalText();
            number = true;
        }
    } else if (d.isStringKind() || d.isCString()) {
        text = stringText();
    } else {
        text = decimalText();
        number = true;
    }
    if (descriptionAppend()) {
        text += QLatin1Char(' ') + translatedDescription();
        // With the description behind it the text is no longer a pure number, so fit() must not
        // treat it as one.
        number = false;
    }
    QLabel::setText(text);
    ValueFit::of(this)->fit(number);
    if (changed) {
        traceValue(text);
        emit integerVariableValueChanged(currentInt());
    }
}

void Label::mousePressEvent(QMouseEvent* event)
{
    // Without a receiver for labelClicked the press stays with QLabel's own handling.
    if (event->button() == Qt::LeftButton && isSignalConnected(QMetaMethod::fromSignal(&Label::labelClicked))) {
        m_pressed = true;
        event->accept();
        return;
    }
    QLabel::mousePressEvent(event);
}

void Label::mouseReleaseEvent(QMouseEvent* event)
{
    if (m_pressed && event->button() == Qt::LeftButton) {
        m_pressed = false;
        event->accept();
        // A release outside the label cancels the click.
        if (rect().contains(event->pos()))
            emit labelClicked(this, variableIndex());
        return;
    }
    QLabel::mouseReleaseEvent(event);
}

} // namespace Widgets
} // namespace Mivo
