#include "mivo/widgets/checkbox.h"

#include <QEvent>

#include "datastore.h"
#include "variabledescr.h"

namespace Mivo {
namespace Widgets {

CheckBox::CheckBox(QWidget* parent) : QCheckBox(parent), BoundWidget(this)
{
    // Made first, so the write runs before every page slot on clicked.
    connect(this, &QAbstractButton::clicked, this, &CheckBox::clickedByOperator);
}

CheckBox::~CheckBox() = default;

void CheckBox::display(Refresh, bool changed)
{
    if (!isBound())
        return;
    const bool on = store()->getValueAsBool(variableIndex());
    if (isChecked() != on)
        setChecked(on);
    composeText();
    if (changed)
        traceValue(on ? QStringLiteral("1") : QStringLiteral("0"));
}

void CheckBox::composeText()
{
    if (m_composing)
        return;
    const QString current = text();
    if (current != m_composed)
        m_ownText = current; // the page or the form set a new text of its own
    if (!descriptionAppend() || !isBound()) {
        m_composed = m_ownText;
        return;
    }
    const QString description = translatedDescription();
    m_composed = m_ownText.isEmpty() ? description : m_ownText + QLatin1Char(' ') + description;
    if (current != m_composed) {
        m_composing = true;
        setText(m_composed);
        m_composing = false;
    }
}

void CheckBox::paintEvent(QPaintEvent* event)
{
    // A text set after binding (retranslateUi) gets the description again.
    if (descriptionAppend() && isBound() && text() != m_composed)
        composeText();
    QCheckBox::paintEvent(event);
}

void CheckBox::changeEvent(QEvent* event)
{
    QCheckBox::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        composeText();
}

void CheckBox::clickedByOperator(bool checked)
{
    if (!isBound())
        return;
    const bool before = store()->getValueAsBool(variableIndex());
    operatorWrite(checked ? 1.0 : 0.0);
    const bool after = store()->getValueAsBool(variableIndex());
    if (after != before)
        emit ui2LoggerMsg(loggerLine(before ? QStringLiteral("1") : QStringLiteral("0"),
                                     after ? QStringLiteral("1") : QStringLiteral("0")));
    if (isChecked() != after)
        setChecked(after);
}

} // namespace Widgets
} // namespace Mivo
