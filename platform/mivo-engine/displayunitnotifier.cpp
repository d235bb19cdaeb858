/*
 * Hands change notices from the calling thread to the owner's.
 */
#include "displayunitnotifier.h"

#include <QThread>

namespace Mivo {

DisplayUnitNotifier::DisplayUnitNotifier(QObject* parent)
    : QObject(parent)
{
}

void DisplayUnitNotifier::notifyDefaultsChanged()
{
    // Queued emits run only once the owner's event loop does; destroying this object drops them.
    if (QThread::currentThread() == thread())
        emit defaultsChanged();
    else
        QMetaObject::invokeMethod(this, [this] { emit defaultsChanged(); }, Qt::QueuedConnection);
}

} // namespace Mivo
