#include "mivo/widgets/pushbutton.h"

#include "datastore.h"
#include "writescope.h"

#include <QApplication>
#include <QDebug>
#include <QEvent>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <vector>

namespace Mivo {
namespace Widgets {

namespace {
// How long a request's 1 stands when the button has no emit interval.
const int kDefaultRequestMs = 500;
// How often a request waiting for its group looks again.
const int kGroupLookMs = 20;

// The buttons whose command is on (GUI thread).
std::vector<PushButton*>& standing()
{
    static std::vector<PushButton*> buttons;
    return buttons;
}

// Every button alive (GUI thread).
std::vector<PushButton*>& alive()
{
    static std::vector<PushButton*> buttons;
    return buttons;
}
} // namespace

PushButton::PushButton(QWidget* parent) : QPushButton(parent), BoundWidget(this), m_timer(new QTimer(this))
{
    connect(this, &QAbstractButton::pressed, this, &PushButton::press);
    // Only a hold-to-run key acts on released: it stops when the finger slides off it.
    connect(this, &QAbstractButton::released, this, [this] {
        if (m_holdToRun)
            release();
    });
    connect(this, &QAbstractButton::clicked, this, &PushButton::click);
    // A request's 0 goes after its interval, never before it.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, &PushButton::repeat);
    alive().push_back(this);
}

PushButton::~PushButton()
{
    release();
    auto& buttons = alive();
    buttons.erase(std::remove(buttons.begin(), buttons.end(), this), buttons.end());
}

const PushButton* PushButton::groupOwed() const
{
    for (const PushButton* other : alive())
        if (other != this && !other->m_holdToRun && other->m_group == m_group && other->isBound()
            && !other->store()->takeBackTaken(other->variableIndex()))
            return other;
    return nullptr;
}

void PushButton::display(Refresh, bool) {}

void PushButton::setHoldToRun(bool hold)
{
    if (hold == m_holdToRun)
        return;
    release();
    m_holdToRun = hold;
}

void PushButton::releaseHeldKeys()
{
    const std::vector<PushButton*> buttons = standing();
    for (PushButton* button : buttons)
        if (button->m_holdToRun)
            button->letGo();
}

bool PushButton::keyHeld()
{
    const std::vector<PushButton*>& buttons = standing();
    return std::any_of(buttons.begin(), buttons.end(), [](const PushButton* b) { return b->m_holdToRun; });
}

bool PushButton::start()
{
    if (!isBound() || !isEnabled() || m_holding)
        return false;
    if (!operatorWrite(1, true))
        return false;
    m_holding = true;
    standing().push_back(this);
    // A held key watches for whatever could take its release.
    if (m_holdToRun && qApp)
        qApp->installEventFilter(this);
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
    if (m_holdToRun || m_holding || !isBound() || !isEnabled())
        return;
    // The group's request still standing is taken back before this one is raised, and the
    // controller takes that first.
    if (!m_group.isEmpty()) {
        const std::vector<PushButton*> buttons = standing();
        for (PushButton* other : buttons)
            if (other != this && !other->m_holdToRun && other->m_group == m_group)
                other->release();
        if (groupOwed()) {
            m_waiting = true;
            m_waited.start();
            m_timer->start(kGroupLookMs);
            return;
        }
    }
    raise();
}

void PushButton::raise()
{
    Mivo::WriteTicketPtr sent;
    {
        Mivo::WriteScope scope;
        if (!start())
            return;
        sent = scope.last();
    }
    // The request stands for one interval from when the controller took the 1, then it is
    // taken back.
    m_standing.start();
    m_sent = sent && !sent->done() ? sent : nullptr;
    if (m_sent) {
        const QPointer<PushButton> self(this);
        m_sent->whenDone([self, sent](Mivo::WriteTicket::Fate fate) {
            if (!self || self->m_sent != sent)
                return;
            self->m_sent.reset();
            if (fate == Mivo::WriteTicket::Fate::Taken)
                self->m_standing.start();
            if (self->m_holding && !self->m_timer->isActive())
                self->standOrEnd(); // the interval ran out while the 1 waited
        });
    }
    m_timer->start(emitInterval() > 0 ? emitInterval() : kDefaultRequestMs);
}

void PushButton::standOrEnd()
{
    // The 1 not taken yet: the interval counts once the controller took it.
    if (m_sent) {
        m_timer->stop();
        return;
    }
    const qint64 interval = emitInterval() > 0 ? emitInterval() : kDefaultRequestMs;
    const qint64 left = interval - m_standing.elapsed();
    if (left > 0) {
        m_timer->start(int(left));
        return;
    }
    release();
}

void PushButton::repeat()
{
    if (m_waiting) {
        if (!isBound() || !isEnabled()) {
            m_waiting = false;
            m_timer->stop();
            return;
        }
        const PushButton* owed = groupOwed();
        if (!owed) {
            m_waiting = false;
            raise();
        } else if (m_waited.elapsed() > kGroupWaitMs) {
            // Given up: the controller has not taken the group's take-back.
            m_waiting = false;
            m_timer->stop();
            qWarning().noquote() << QStringLiteral("request %1 not sent: the controller has not taken back %2")
                                        .arg(variableName(), owed->variableName());
            emit requestNotSent(owed->variableIndex());
        }
        return;
    }
    if (!m_holding || !isBound()) {
        m_timer->stop();
        return;
    }
    if (!m_holdToRun) {
        standOrEnd();
        return;
    }
    // No finger on the screen: the release went where the key could not see it. A refused
    // command (the link down, the session over) stops the movement for good.
    if (QGuiApplication::mouseButtons() == Qt::NoButton || !operatorWrite(1, true))
        letGo();
}

void PushButton::release()
{
    m_timer->stop();
    m_waiting = false;
    m_sent.reset();
    if (!m_holding)
        return;
    m_holding = false;
    auto& buttons = standing();
    buttons.erase(std::remove(buttons.begin(), buttons.end(), this), buttons.end());
    if (qApp)
        qApp->removeEventFilter(this);
    if (isBound()) {
        traceValue(QStringLiteral("0"));
        operatorWrite(0, true, true);
    }
}

void PushButton::letGo()
{
    if (!m_holding)
        return;
    release();
    // The key comes up as if the finger had lifted off it: no click, and Qt forgets the
    // press, so that a later move of the same finger does not press it again.
    const bool wasDown = isDown();
    setDown(false);
    const QPoint centre = rect().center();
    QMouseEvent lift(QEvent::MouseButtonRelease, centre, mapToGlobal(centre), Qt::LeftButton, Qt::NoButton,
                     Qt::NoModifier);
    QPushButton::mouseReleaseEvent(&lift);
    if (wasDown)
        emit released();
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
        letGo();
    QPushButton::hideEvent(event);
}

bool PushButton::takesTheRelease(QObject* watched, QEvent* event) const
{
    QWidget* own = window();
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
        // Another widget has the mouse: a tap elsewhere, a release the key never sees.
        return watched != this && watched->isWidgetType();
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        return true;
    case QEvent::WindowBlocked:
    case QEvent::WindowDeactivate:
        // A modal box blocks the key's window, or another window takes the activation.
        return watched == own || (own && watched == own->windowHandle());
    case QEvent::ApplicationStateChange:
        return QGuiApplication::applicationState() != Qt::ApplicationActive;
    case QEvent::Show: {
        // A window opens over the panel (a box, a dialog, a list, a menu); a tool tip takes
        // no touch.
        auto* shown = qobject_cast<QWidget*>(watched);
        return shown && shown->isWindow() && shown != own && shown->windowType() != Qt::ToolTip;
    }
    default:
        return false;
    }
}

bool PushButton::eventFilter(QObject* watched, QEvent* event)
{
    if (m_holding && m_holdToRun && takesTheRelease(watched, event))
        letGo();
    return QPushButton::eventFilter(watched, event);
}

} // namespace Widgets
} // namespace Mivo
