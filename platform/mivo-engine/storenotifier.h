#pragma once
// Change notification of a DataStore, for the widget library and the pages.
//
// The notifier lives in the GUI thread (the application object's thread). A signal is
// emitted synchronously when the change happens in that thread (before the call that made
// it returns), and queued to that thread when the change comes from another thread (the
// OPC UA worker, the link worker).
//
//   valueChanged(index)   every real change of a stored value, from any source (a write,
//                         the controller, fetchRemoteVariable, a recipe load); never for a
//                         write that leaves the value as it was.
//   dirtied(index)        setDirty(index, true).
//   redisplayAll()        DataStore::redisplayAll(): every bound widget shows its value again.
//   onlineChanged(online) the controller link went online or offline.
//   controllerValueKnown(index) the controller's value of a variable reached the store for
//                         the first time (DataStore::hasControllerValue).
//   staleChanged(index, stale) the controller refuses the variable's read (stale), or reads
//                         it again (DataStore::isStale).
//   takeBackOwed(index, owed) a command's take-back the controller has still not taken a
//                         moment after it was given (owed), or holds at last (DataStore::takeBack).
//   writeLate(index, late) a write the controller has still not taken a moment after it was
//                         given (late), or whose fate is known at last.
//   writeNotTaken(index, fate, exception) a write the controller did not take in the end: a
//                         WriteTicket::Fate (Refused, Busy, Lost or
//                         Changed: the controller changed the value itself meanwhile) and the Modbus exception of
//                         its last refusal (0 when none); the store holds the controller's value again.
#include <QObject>

namespace Mivo {

class StoreNotifier : public QObject {
    Q_OBJECT
public:
    explicit StoreNotifier(QObject* parent = nullptr);

    // True when called in the notifier's own thread.
    bool inOwnerThread() const;

    // Emit in the owner thread (directly there, queued from elsewhere).
    void notifyValueChanged(int index);
    void notifyDirtied(int index);
    void notifyRedisplayAll();
    void notifyOnlineChanged(bool online);
    void notifyControllerValueKnown(int index);
    void notifyStaleChanged(int index, bool stale);
    void notifyTakeBackOwed(int index, bool owed);
    void notifyWriteLate(int index, bool late);
    void notifyWriteNotTaken(int index, int fate, int exception);

signals:
    void valueChanged(int index);
    void dirtied(int index);
    void redisplayAll();
    void onlineChanged(bool online);
    void controllerValueKnown(int index);
    void staleChanged(int index, bool stale);
    void takeBackOwed(int index, bool owed);
    void writeLate(int index, bool late);
    void writeNotTaken(int index, int fate, int exception);
};

} // namespace Mivo
