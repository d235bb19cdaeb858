#include "mivo/widgets/pushbutton.h"

#include "datastore.h"

#include <QEvent>
#include <QTimer>

namespace Mivo {
namespace Widgets {

namespace {
// How long a request's 1 stands when the button has no emit interval.
const int kDefaultRequestMs = 500;
}

PushButton::PushButton(QWidget* parent) : QPushButton(parent), BoundWidget(this), m_timer(new QTimer(this))
{
    connect(this, &QAbstractButton::pressed, this, &PushButton::press);
    // Only a hold-to-run key acts on released: it stops when the finger slides off it.
    connect(this, &QAbstractButton::released, this, [this] {
        if (m_holdToRun)
            release();
    });
    connect(this, &QAbstractButton::clicked, this, &PushButton::click);
    connect(m_timer, &QTimer::timeout, this, &PushButton::repeat);
}

PushButton::~PushButton()
{
    release();
}

void PushButton::display(Refresh, bool) {}

void PushButton::setHoldToRun(bool hold)
{
    if (hold == m_holdToRun)
        return;
    release();
    m_holdToRun = hold;
}

bool PushButton::start()
{
    if (!isBound() || !isEnabled() || m_holding)
        return false;
    if (!operatorWrite(1, true))
        return false;
    m_holding = true;
    traceValue(QStringLiteral("1"));
    return true;
}

void PushButton::press()
{
    if (m_holdToRun && start() && emitInterval() > 0)
        m_timer->start(emitInterval());
}

void PushButton::click()
{
    if (m_holdToRun || !start())
        return;
    // The request stands for one interval, then it is taken back.
    m_timer->start(emitInterval() > 0 ? emitInterval() : kDefaultRequestMs);
}

void PushButton::repeat()
{
    if (!m_holding || !isBound()) {
        m_timer->stop();
        return;
    }
    if (!m_holdToRun) {
        release();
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

void PushButton::mouseReleaseEvent(QMouseEvent* event)
{
    QPushButton::mouseReleaseEvent(event);
    // Also a release away from the key, which Qt lets go without released().
    if (m_holdToRun)
        release();
}

void PushButton::hideEvent(QHideEvent* event)
{
    // A hold key hidden under the finger stops; a request given runs its time.
    if (m_holdToRun)
        release();
    QPushButton::hideEvent(event);
}

} // namespace Widgets
} // namespace Mivo
