/*
 * Each notify method picks one of two paths by comparing threads: a plain emit, or a lambda posted
 * to this object's event queue. The queued path needs a running event loop in the owner thread,
 * and Qt discards calls still pending when the object is destroyed. Calls queued from one thread
 * arrive in the order they were made, but a direct emit can overtake those still waiting.
 */
#include "storenotifier.h"

#include <QThread>

namespace Mivo {

StoreNotifier::StoreNotifier(QObject* parent)
    : QObject(parent)
{
}

// Compares with the object's current thread affinity, so the answer follows a moveToThread().
bool StoreNotifier::inOwnerThread() const
{
    return QThread::currentThread() == thread();
}

// Only the index travels, captured by copy because the caller's frame may be gone at delivery.
// Queued calls are not merged: three changes of index 7 give three signals.
void StoreNotifier::notifyValueChanged(int index)
{
    if (inOwnerThread())
        emit valueChanged(index);
    else
        QMetaObject::invokeMethod(this, [this, index] { emit valueChanged(index); },
                                  Qt::QueuedConnection);
}

void StoreNotifier::notifyDirtied(int index)
{
    if (inOwnerThread())
        emit dirtied(index);
    else
        QMetaObject::invokeMethod(this, [this, index] { emit dirtied(index); }, Qt::QueuedConnection);
}

void StoreNotifier::notifyRedisplayAll()
{
    if (inOwnerThread())
        emit redisplayAll();
    else
        QMetaObject::invokeMethod(this, [this] { emit redisplayAll(); }, Qt::QueuedConnection);
}

void StoreNotifier::notifyOnlineChanged(bool online)
{
    if (inOwnerThread())
        emit onlineChanged(online);
    else
        QMetaObject::invokeMethod(this, [this, online] { emit onlineChanged(online); },
                                  Qt::QueuedConnection);
}

void StoreNotifier::notifyControllerValueKnown(int index)
{
    if (inOwnerThread())
        emit controllerValueKnown(index);
    else
        QMetaObject::invokeMethod(this, [this, index] { emit controllerValueKnown(index); },
                                  Qt::QueuedConnection);
}

// The flag is fixed at the call, so a queued true followed by false reaches slots as both, in that
// order.
void StoreNotifier::notifyStaleChanged(int index, bool stale)
{
    if (inOwnerThread())
        emit staleChanged(index, stale);
    else
        QMetaObject::invokeMethod(this, [this, index, stale] { emit staleChanged(index, stale); },
                                  Qt::QueuedConnection);
}

void StoreNotifier::notifyTakeBackOwed(int index, bool owed)
{
    if (inOwnerThread())
        emit takeBackOwed(index, owed);
    else
        QMetaObject::invokeMethod(this, [this, index, owed] { emit takeBackOwed(index, owed); },
                                  Qt::QueuedConnection);
}

void StoreNotifier::notifyWriteLate(int index, bool late)
{
    if (inOwnerThread())
        emit writeLate(index, late);
    else
        QMetaObject::invokeMethod(this, [this, index, late] { emit writeLate(index, late); },
                                  Qt::QueuedConnection);
}

void StoreNotifier::notifyWriteNotTaken(int index, int fate, int exception)
{
    if (inOwnerThread())
        emit writeNotTaken(index, fate, exception);
    else
        QMetaObject::invokeMethod(this, [this, index, fate, exception] { emit writeNotTaken(index, fate, exception); },
                                  Qt::QueuedConnection);
}

} // namespace Mivo
