#include "mivo/widgets/pushbutton.h"

#include "datastore.h"

#include <QEvent>
#include <QTimer>

namespace Mivo {
namespace Widgets {

PushButton::PushButton(QWidget* parent) : QPushButton(parent), BoundWidget(this), m_timer(new QTimer(this))
{
    connect(this, &QAbstractButton::pressed, this, &PushButton::press);
    connect(this, &QAbstractButton::released, this, &PushButton::release);
    connect(m_timer, &QTimer::timeout, this, &PushButton::repeat);
}

PushButton::~PushButton()
{
    release();
}

void PushButton::display(Refresh, bool) {}

void PushButton::press()
{
    if (!isBound() || !isEnabled() || m_holding)
        return;
    if (!operatorWrite(1, true))
        return;
    m_holding = true;
    traceValue(QStringLiteral("1"));
    if (emitInterval() > 0)
        m_timer->start(emitInterval());
}

void PushButton::repeat()
{
    if (!m_holding || !isBound()) {
        m_timer->stop();
        return;
    }
    operatorWrite(1, true);
}

void PushButton::release()
{
    m_timer->stop();
    if (!m_holding)
        return;
    m_holding = false;
    if (isBound()) {
        traceValue(QStringLiteral("0"));
        operatorWrite(0, true);
    }
}

void PushButton::unbinding()
{
    release();
}

void PushButton::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        release();
    QPushButton::changeEvent(event);
}

void PushButton::hideEvent(QHideEvent* event)
{
    release();
    QPushButton::hideEvent(event);
}

} // namespace Widgets
} // namespace Mivo
