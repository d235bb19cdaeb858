#pragma once
// The OPC UA server worker: lives in a thread of its own; process() is the whole life of
// one server (create, load the DI, GeneralTypes, IMM2MES and instance namespaces, add the
// active data set, start, write the initial values, serve until stop(), shut down).
// The server object is guarded by the worker's server lock: the server thread holds it
// while loading and for each serving step; GUI-thread users take it through ServerLock.
#include <open62541/server.h>

#include <QMetaType>
#include <QMutex>
#include <QRecursiveMutex>
#include <QObject>
#include <QString>

#include <atomic>
#include <memory>

class QThread;

// What the worker shares with the GUI thread: the server pointer under the server lock,
// and the running flag. Shared ownership, so that a GUI-thread holder stays valid after
// the worker has deleted itself.
struct OpcUaServerSlot {
    // Recursive: a push from the GUI thread may come back through the after-write callback
    // and a bound widget's change signal while the lock is held.
    QRecursiveMutex lock;
    UA_Server* server = nullptr;
    std::atomic<bool> running{true};
    std::atomic<int> waiting{0}; // GUI-thread users waiting for the lock
};

Q_DECLARE_METATYPE(UA_StatusCode)

// Texts read from widgets in the GUI thread and handed over before the thread starts.
struct OpcUaStartTexts {
    QString materialName;
    QString jobDescription;
    QString datasetDescription;
    QString datasetName;
    QString machineType;
    QString controllerVersion;
    QString panelVersion;
};

// Server settings handed over with the texts (port, listening address, namespace URI).
struct OpcUaServerOptions {
    quint16 port = 4840;
    QString listenHost;
    QString instanceUri;
    QString machineId;
};

class topc_ua_eu77 : public QObject {
    Q_OBJECT
public:
    explicit topc_ua_eu77(QObject* parent = nullptr);
    ~topc_ua_eu77() override;

    // The server, null when there is none. Call only while holding the server lock.
    UA_Server* uaServer() const { return m_slot->server; }
    QRecursiveMutex& serverLock() { return m_slot->lock; }
    std::shared_ptr<OpcUaServerSlot> slot() const { return m_slot; }

    OpcUaStartTexts startTexts;
    OpcUaServerOptions options;

public slots:
    void process();
    // Called directly from the GUI thread: the serving loop ends after its current step.
    void stop();

signals:
    void resultReady(UA_StatusCode status);
    void resultFailure(UA_StatusCode status);
    void finished();

private:
    UA_StatusCode writeInitialValues();

    std::shared_ptr<OpcUaServerSlot> m_slot = std::make_shared<OpcUaServerSlot>();
    UA_Server*& server = m_slot->server;
    std::atomic<bool>& running = m_slot->running;
    bool resultSent = false;
};

// Creates the thread and the worker, hands over the texts and options and starts it.
topc_ua_eu77* startOpcUaWorker(QThread*& thread, const OpcUaStartTexts& texts,
                               const OpcUaServerOptions& options = OpcUaServerOptions());

// Adds the active data set under ActiveJobValues (failures are ignored).
void addActiveDataSet(UA_Server* server);

// Holds the worker's server lock; server() is null without worker or server.
class OpcUaServerLock {
public:
    explicit OpcUaServerLock(std::shared_ptr<OpcUaServerSlot> slot);
    ~OpcUaServerLock();
    OpcUaServerLock(const OpcUaServerLock&) = delete;
    OpcUaServerLock& operator=(const OpcUaServerLock&) = delete;
    UA_Server* server() const { return m_server; }

private:
    std::shared_ptr<OpcUaServerSlot> m_slot;
    UA_Server* m_server = nullptr;
};
