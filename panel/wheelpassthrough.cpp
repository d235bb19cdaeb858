#include "wheelpassthrough.h"

#include <QEvent>
#include <QWidget>

void WheelPassThrough::install(QWidget* widget)
{
    if (!widget)
        return;
    // One filter per widget, owned by it.
    if (!widget->findChild<WheelPassThrough*>(QString(), Qt::FindDirectChildrenOnly))
        widget->installEventFilter(new WheelPassThrough(widget));
}

bool WheelPassThrough::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::Wheel)
        return QObject::eventFilter(watched, event);
    // Filtered but not accepted: the application hands the wheel on to the parent.
    event->ignore();
    return true;
}
