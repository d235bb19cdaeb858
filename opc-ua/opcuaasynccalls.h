#pragma once
// Method calls that wait (for the controller to take their writes, for an outside program)
// run outside the server's thread, so that a waiting call holds no other session's reads,
// publishing or connects. open62541 queues the call of a method marked asynchronous
// (UA_Server_setMethodNodeAsync) and tells the server thread (the configuration's
// asyncOperationNotifyCallback); the server thread takes it with its caller, the worker runs
// it (UA_Server_call: the library checks the arguments and runs the method's callback) and
// the server thread sets its result, once the callback's own node writes are done.
//
// What the library leaves out is made up here:
// - the caller: the worker's call runs as the server's own session, so the server thread
//   notes the caller as the call comes in (see OpcUaConnectionTrace) and the callback asks
//   current() for it;
// - the answer's moment: the library sends the answers of finished calls at its own cycle,
//   once a second; the cycles the server registers as it is made (that one among them) are
//   run once more as soon as a result is set.
// stop() ends the worker (a waiting call stops waiting and is answered BadShutdown) and sets
// the result of every call taken, before the server shuts down.
#include "writegate.h"

#include <open62541/server.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class OpcUaAsyncCalls {
public:
    // Who makes a method call, as the server thread finds it when the call comes in.
    struct Caller {
        bool mayCall = false; // the session may call the methods that change the machine
        WriteGate::Who who;   // the writer, for the write gate
    };
    // What a callback the worker runs knows of its call.
    struct Call {
        Caller caller;
        // Runs in the server thread before the answer goes out (the call's node writes).
        std::function<void(UA_Server*)> then;
        const std::atomic<bool>* stopping = nullptr;
    };
    // The caller of the call that comes in now (server thread).
    using CallerOf = std::function<Caller(UA_Server*)>;

    // `wake` wakes the server thread to deliver() the results.
    explicit OpcUaAsyncCalls(std::function<void()> wake);
    ~OpcUaAsyncCalls();
    OpcUaAsyncCalls(const OpcUaAsyncCalls&) = delete;
    OpcUaAsyncCalls& operator=(const OpcUaAsyncCalls&) = delete;

    // Before the server is made: the server tells this object of each call queued (the
    // server's context holds it).
    static void configure(UA_ServerConfig* config);

    // Notes the cyclic callbacks the server registers while this lives: around
    // UA_Server_newWithConfig.
    class ServerCycles {
    public:
        ServerCycles(OpcUaAsyncCalls& calls, UA_EventLoop* loop);
        ~ServerCycles();
        ServerCycles(const ServerCycles&) = delete;
        ServerCycles& operator=(const ServerCycles&) = delete;

    private:
        UA_EventLoop* m_loop;
    };

    // Server thread, before serving: the worker starts.
    void start(UA_Server* server, CallerOf callerOf);
    // Server thread: the call the server has queued is taken, with its caller.
    void notified(UA_Server* server);
    // Server thread: the results of the calls finished, after their node writes.
    void deliver(UA_Server* server);
    // Server thread, before the server shuts down.
    void stop(UA_Server* server);

    // The call whose callback this thread runs; null outside the worker.
    static Call* current();

private:
    struct Taken {
        // A copy: the library may time the operation out meanwhile (the result it then gets
        // is dropped).
        std::shared_ptr<UA_CallMethodRequest> request;
        void* operation = nullptr;
        Caller caller;
    };
    struct Done {
        void* operation = nullptr;
        UA_CallMethodResult result;
        std::function<void(UA_Server*)> then;
    };
    struct Cycle {
        UA_Callback callback;
        void* application;
        void* data;
    };

    void run();
    // The results of the calls finished, after their node writes; false when none.
    bool setResults(UA_Server* server);
    static void answer(UA_Server* server, void* operation, UA_StatusCode status);
    // Sends the answers whose results are set: soon, or `now` when the server serves no more.
    void sendAnswers(UA_Server* server, bool now);

    std::function<void()> m_wake;
    CallerOf m_callerOf;
    UA_Server* m_server = nullptr;
    std::vector<Cycle> m_cycles; // the server's thread only
    std::mutex m_lock;
    std::condition_variable m_ready;
    std::deque<Taken> m_queue;
    std::vector<Done> m_done;
    std::atomic<bool> m_stopping{false};
    std::thread m_worker;
};
