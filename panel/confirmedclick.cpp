#include "confirmedclick.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>

ConfirmedClick::ConfirmedClick(QAbstractButton* button, std::function<void()> ask)
    : QObject(button)
    , m_button(button)
    , m_ask(std::move(ask))
{
    button->installEventFilter(this);
}

void ConfirmedClick::install(QAbstractButton* button, std::function<void()> ask)
{
    new ConfirmedClick(button, std::move(ask));
}

bool ConfirmedClick::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_button || m_resetting)
        return false;
    if (event->type() == QEvent::KeyRelease) {
        // Space (or Select) let go on the focused button would click it: it asks instead.
        auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() != Qt::Key_Space && key->key() != Qt::Key_Select) || key->isAutoRepeat()
            || !m_button->isDown())
            return false;
        m_button->setDown(false);
        m_ask();
        return true;
    }
    if (event->type() == QEvent::Shortcut) {
        // A shortcut would click it at once.
        m_ask();
        return true;
    }
    if (event->type() != QEvent::MouseButtonRelease)
        return false;
    auto* release = static_cast<QMouseEvent*>(event);
    if (release->button() != Qt::LeftButton || !m_button->isDown()
        || !m_button->rect().contains(release->pos()))
        return false;
    // The button lets go as for a touch that left it (no toggle, no click), then asks.
    m_resetting = true;
    QMouseEvent away(QEvent::MouseButtonRelease, QPointF(-1, -1), release->windowPos(), release->screenPos(),
                     Qt::LeftButton, release->buttons(), release->modifiers());
    QApplication::sendEvent(m_button, &away);
    m_resetting = false;
    m_button->setDown(false);
    m_ask();
    return true;
}
