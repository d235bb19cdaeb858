#pragma once
// The OPC UA server worker: lives in a thread of its own; process() is the whole life of
// one server (create, load the DI, GeneralTypes, IMM2MES and instance namespaces, add the
// active data set, start, write the initial values, register the callbacks, serve until
// stop(), shut down). The callbacks are in place before the first serving step, the first
// that takes a client in.
// Only the server thread touches the server: the GUI thread hands its work (values pushed
// from the panel, the job-list event) over through the slot's queue, which the server
// thread runs after each serving step. The GUI thread therefore
// never waits for the server or the network.
// While idle the server thread sleeps: it waits on the server's sockets until the server's
// next timed task is due, and the slot wakes it when work is queued or the server stops.
#include <open62541/server.h>

#include <QMetaType>
#include <QObject>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class QThread;

// What the worker shares with the GUI thread: the running flag and the queue of work for
// the server. Shared ownership, so that a GUI-thread holder stays valid after the worker
// has deleted itself.
class OpcUaServerSlot {
public:
    using Job = std::function<void(UA_Server*)>;

    OpcUaServerSlot();
    ~OpcUaServerSlot();
    OpcUaServerSlot(const OpcUaServerSlot&) = delete;
    OpcUaServerSlot& operator=(const OpcUaServerSlot&) = delete;

    std::atomic<bool> running{true};

    // Queues work for the server and wakes the server thread; false (and dropped) while no
    // server serves.
    bool post(Job job);
    // Whether a started server takes work.
    bool serving() const;

    // Server thread: opens and closes the queue, and runs what is queued.
    void setServing(bool serving);
    void runQueued(UA_Server* server);

    // Wakes the server thread from its wait (work queued, stop).
    void wake();
    // Readable while a wake is pending (-1: none could be made); the server thread waits on
    // it beside the server's sockets and clears it with takeWake().
    int wakeDescriptor() const { return m_wakeFd; }
    void takeWake();

private:
    mutable std::mutex m_lock;
    bool m_serving = false;
    std::vector<Job> m_jobs;
    int m_wakeFd = -1;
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

// Server settings handed over with the texts.
struct OpcUaServerOptions {
    quint16 port = 4840;
    QString listenHost;          // "" = every interface
    QString instanceUri;
    QString machineId;
    QString securityFolder;      // certificate, key and trust list ("" = none: plain endpoint only)
    bool trustOnFirstUse = false;
    int writeLevel = 3;
    QString recipesFolder;       // folder listed by GetProductionDatasetList
};

class topc_ua_eu77 : public QObject {
    Q_OBJECT
public:
    explicit topc_ua_eu77(QObject* parent = nullptr);
    ~topc_ua_eu77() override;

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
    UA_Server* createServer();
    UA_StatusCode writeInitialValues();
    // One serving step: the server's due work and network events, the queued work, then a
    // wait until the next is due (its sockets, the next timed task or a wake).
    void serveStep(int serverEvents);

    std::shared_ptr<OpcUaServerSlot> m_slot = std::make_shared<OpcUaServerSlot>();
    UA_Server* server = nullptr;
    std::atomic<bool>& running = m_slot->running;
    bool resultSent = false;
    bool m_reusePort = false; // only connections closed earlier hold the port
};

// Creates the thread and the worker, hands over the texts and options and starts it.
topc_ua_eu77* startOpcUaWorker(QThread*& thread, const OpcUaStartTexts& texts,
                               const OpcUaServerOptions& options = OpcUaServerOptions());

// Adds the active data set under ActiveJobValues (failures are ignored).
void addActiveDataSet(UA_Server* server);
