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

bool CheckBox::event(QEvent* event)
{
    const int depth = ++m_eventDepth;
    const bool taken = QCheckBox::event(event);
    --m_eventDepth;
    if (m_quietDepth == depth) {
        // The refused touch has ended: the box reports again.
        m_quietDepth = 0;
        blockSignals(false);
    }
    return taken;
}

void CheckBox::nextCheckState()
{
    if (!isBound()) {
        QCheckBox::nextCheckState();
        return;
    }
    // The tick is written first; the store's change moves the box (toggled, and stateChanged,
    // which a box reports here while it is being clicked).
    if (tick(!isChecked())) {
        checkStateSet();
        return;
    }
    // Refused: the box stays as it was, and the released and clicked that end this touch
    // are not reported either.
    if (m_eventDepth > 0 && m_quietDepth == 0 && !signalsBlocked()) {
        m_quietDepth = m_eventDepth;
        blockSignals(true);
    }
}

bool CheckBox::tick(bool checked)
{
    const bool before = store()->getValueAsBool(variableIndex());
    if (before != checked) {
        operatorWrite(checked ? 1.0 : 0.0);
        const bool after = store()->getValueAsBool(variableIndex());
        if (after != before)
            emit ui2LoggerMsg(loggerLine(before ? QStringLiteral("1") : QStringLiteral("0"),
                                         after ? QStringLiteral("1") : QStringLiteral("0")));
    }
    const bool held = store()->getValueAsBool(variableIndex());
    if (isChecked() != held)
        setChecked(held);
    return held == checked;
}

void CheckBox::clickedByOperator(bool checked)
{
    if (isBound())
        tick(checked);
}

} // namespace Widgets
} // namespace Mivo
