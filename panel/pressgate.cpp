/*
 * Two event filters that see a press before the widget does. One asks a check about a press on an
 * enabled key and swallows it when refused; the other answers a left press on a disabled widget
 * with a callback. Each filter is a child of the owner, so the gating ends with it.
 */
#include "pressgate.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMouseEvent>

PressGate::PressGate(QObject* owner, Check mayPress)
    : QObject(owner)
    , m_mayPress(std::move(mayPress))
{
}

void PressGate::install(QObject* owner, const QList<QAbstractButton*>& keys, Check mayPress)
{
    auto* gate = new PressGate(owner, std::move(mayPress));
    for (QAbstractButton* key : keys)
        key->installEventFilter(gate);
}

bool PressGate::isPress(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends this in place of the second press of a quick double tap, which would otherwise pass
    // unchecked.
    case QEvent::MouseButtonDblClick:
        return static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
    case QEvent::KeyPress: {
        const int key = static_cast<const QKeyEvent*>(event)->key();
        return key == Qt::Key_Space || key == Qt::Key_Select || key == Qt::Key_Enter || key == Qt::Key_Return;
    }
    default:
        return false;
    }
}

namespace {

class LockedExplainer : public QObject {
public:
    LockedExplainer(QObject* owner, std::function<void(QWidget*)> tell)
        : QObject(owner)
        , m_tell(std::move(tell))
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()
            && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            auto* widget = static_cast<QWidget*>(watched);
            // Filters run before QWidget::event drops mouse input for a disabled widget, so the
            // press can still be seen here.
            if (!widget->isEnabled()) {
                m_tell(widget);
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void(QWidget*)> m_tell;
};

} // namespace

void PressGate::explainLocked(QObject* owner, const QList<QWidget*>& widgets, std::function<void(QWidget*)> tell)
{
    auto* explainer = new LockedExplainer(owner, std::move(tell));
    for (QWidget* w : widgets)
        w->installEventFilter(explainer);
}

bool PressGate::eventFilter(QObject* watched, QEvent* event)
{
    auto* key = qobject_cast<QAbstractButton*>(watched);
    // The check comes last because it may show a message: releases, moves and disabled keys must
    // not trigger it.
    if (key && key->isEnabled() && isPress(event) && !m_mayPress(key))
        return true; // the press never reaches the key
    return QObject::eventFilter(watched, event);
}
