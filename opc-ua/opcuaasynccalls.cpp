/*
 * Runs the method calls of clients on one worker thread, away from the thread that takes them in.
 * A call accepted in notified() goes into m_queue; run() executes it, puts the result into m_done
 * and calls m_wake; deliver() hands the results to the server and lets its cycles send them.
 * m_lock guards both lists. The server has to be made while a ServerCycles object is alive, since
 * sendAnswers() relies on the cycles recorded then, and stop() answers what is still queued.
 */
#include "opcuaasynccalls.h"

#include "opcuaservercontext.h"

#include <open62541/plugin/eventloop.h>

#include <QDebug>

namespace {

// Set while the worker runs a method, so current() gives that method its call and returns null on
// other threads.
thread_local OpcUaAsyncCalls::Call* t_call = nullptr;

// While a server is made in this thread: the event loop's own registration, and where the
// cycles registered go.
struct Catch {
    UA_StatusCode (*add)(UA_EventLoop*, UA_Callback, void*, void*, UA_Double, UA_DateTime*, UA_TimerPolicy,
                         UA_UInt64*) = nullptr;
    std::function<void(UA_Callback, void*, void*)> caught;
};
thread_local Catch t_catch;

UA_StatusCode addCaught(UA_EventLoop* loop, UA_Callback callback, void* application, void* data, UA_Double ms,
                        UA_DateTime* base, UA_TimerPolicy policy, UA_UInt64* id)
{
    if (t_catch.caught)
        t_catch.caught(callback, application, data);
    return t_catch.add(loop, callback, application, data, ms, base, policy, id);
}

void notify(UA_Server* server)
{
    OpcUaServerContext* context = OpcUaServerContext::of(server);
    if (context && context->asyncCalls)
        context->asyncCalls->notified(server);
}

} // namespace

OpcUaAsyncCalls::OpcUaAsyncCalls(std::function<void()> wake)
    : m_wake(std::move(wake))
{
}

OpcUaAsyncCalls::~OpcUaAsyncCalls()
{
    m_stopping = true;
    m_ready.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    // Results that were never delivered still own their memory.
    for (Done& d : m_done)
        UA_CallMethodResult_clear(&d.result);
}

void OpcUaAsyncCalls::configure(UA_ServerConfig* config)
{
    config->asyncOperationNotifyCallback = notify;
}

// For the lifetime of this object the loop's registration function is replaced by addCaught(),
// which notes each cycle and passes it on; the destructor puts the original back.
OpcUaAsyncCalls::ServerCycles::ServerCycles(OpcUaAsyncCalls& calls, UA_EventLoop* loop)
    : m_loop(loop)
{
    if (!m_loop)
        return;
    t_catch.add = m_loop->addCyclicCallback;
    t_catch.caught = [&calls](UA_Callback callback, void* application, void* data) {
        calls.m_cycles.push_back({callback, application, data});
    };
    m_loop->addCyclicCallback = addCaught;
}

OpcUaAsyncCalls::ServerCycles::~ServerCycles()
{
    if (!m_loop)
        return;
    m_loop->addCyclicCallback = t_catch.add;
    t_catch = Catch();
}

void OpcUaAsyncCalls::start(UA_Server* server, CallerOf callerOf)
{
    // Set before the thread starts, since run() reads it without a lock.
    m_server = server;
    m_callerOf = std::move(callerOf);
    if (m_cycles.empty())
        qDebug() << "OPC UA: the server's cycles are not known; answers of method calls wait for the next one";
    m_worker = std::thread([this] { run(); });
}

void OpcUaAsyncCalls::notified(UA_Server* server)
{
    // Each call queued is told at once: the one taken here is the one that came in now.
    UA_AsyncOperationType type = UA_ASYNCOPERATIONTYPE_INVALID;
    const UA_AsyncOperationRequest* request = nullptr;
    void* operation = nullptr;
    if (!UA_Server_getAsyncOperationNonBlocking(server, &type, &request, &operation, nullptr))
        return;
    if (type != UA_ASYNCOPERATIONTYPE_CALL || !m_worker.joinable() || m_stopping) {
        answer(server, operation, type == UA_ASYNCOPERATIONTYPE_CALL ? UA_STATUSCODE_BADSHUTDOWN
                                                                     : UA_STATUSCODE_BADINTERNALERROR);
        sendAnswers(server, false);
        return;
    }
    Taken call;
    // The worker runs the call after this function has returned, so it gets its own copy of the
    // request.
    call.request.reset(UA_CallMethodRequest_new(), UA_CallMethodRequest_delete);
    call.operation = operation;
    call.caller = m_callerOf ? m_callerOf(server) : Caller();
    if (!call.request
        || UA_CallMethodRequest_copy(&request->callMethodRequest, call.request.get()) != UA_STATUSCODE_GOOD) {
        answer(server, operation, UA_STATUSCODE_BADOUTOFMEMORY);
        sendAnswers(server, false);
        return;
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_queue.push_back(std::move(call));
    }
    m_ready.notify_one();
}

void OpcUaAsyncCalls::run()
{
    for (;;) {
        Taken call;
        {
            std::unique_lock<std::mutex> lock(m_lock);
            // The condition also covers calls queued before the wait began and wake-ups without a
            // cause.
            m_ready.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            // Stopping goes before queued calls; stop() answers those with BadShutdown.
            if (m_stopping)
                return;
            call = std::move(m_queue.front());
            m_queue.pop_front();
        }
        Call state;
        state.caller = call.caller;
        state.stopping = &m_stopping;
        t_call = &state;
        // Runs without the lock, so new calls can be queued meanwhile. UA_Server_call() acts as
        // the server's own session, so the method can learn the real client only through
        // state.caller.
        UA_CallMethodResult result = UA_Server_call(m_server, call.request.get());
        t_call = nullptr;
        {
            std::lock_guard<std::mutex> lock(m_lock);
            // The result's memory now belongs to the entry in m_done, so it is not cleared here.
            m_done.push_back({call.operation, result, std::move(state.then)});
        }
        m_wake();
    }
}

void OpcUaAsyncCalls::deliver(UA_Server* server)
{
    if (setResults(server))
        sendAnswers(server, false);
}

bool OpcUaAsyncCalls::setResults(UA_Server* server)
{
    std::vector<Done> done;
    {
        // Swapping keeps the lock short, and d.then runs without it.
        std::lock_guard<std::mutex> lock(m_lock);
        done.swap(m_done);
    }
    for (Done& d : done) {
        // The follow-up step runs before the answer is set, and is skipped when the method failed.
        if (d.then && d.result.statusCode == UA_STATUSCODE_GOOD)
            d.then(server);
        UA_Server_setAsyncOperationResult(server, reinterpret_cast<const UA_AsyncOperationResponse*>(&d.result),
                                          d.operation);
        UA_CallMethodResult_clear(&d.result);
    }
    return !done.empty();
}

void OpcUaAsyncCalls::sendAnswers(UA_Server* server, bool now)
{
    // The answers set go out at the next run of the server's cycles: one as soon as the
    // event loop runs, or at once when the server serves no more.
    UA_EventLoop* loop = UA_Server_getConfig(server)->eventLoop;
    for (const Cycle& c : m_cycles) {
        if (now)
            c.callback(c.application, c.data);
        else
            loop->addTimedCallback(loop, c.callback, c.application, c.data, loop->dateTime_nowMonotonic(loop), nullptr);
    }
}

void OpcUaAsyncCalls::stop(UA_Server* server)
{
    {
        // The flag is set under the lock so that the worker cannot miss it between checking its
        // condition and going to sleep.
        std::lock_guard<std::mutex> lock(m_lock);
        m_stopping = true;
    }
    m_ready.notify_all();
    if (m_worker.joinable())
        m_worker.join();
    std::deque<Taken> waiting;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        waiting.swap(m_queue);
    }
    for (const Taken& t : waiting)
        answer(server, t.operation, UA_STATUSCODE_BADSHUTDOWN);
    // setResults() stands first so that it runs even when calls were waiting.
    if (setResults(server) || !waiting.empty())
        sendAnswers(server, true);
}

OpcUaAsyncCalls::Call* OpcUaAsyncCalls::current()
{
    return t_call;
}

void OpcUaAsyncCalls::answer(UA_Server* server, void* operation, UA_StatusCode status)
{
    // Carries a status and no allocated data, so nothing has to be cleared afterwards.
    UA_CallMethodResult result;
    UA_CallMethodResult_init(&result);
    result.statusCode = status;
    UA_Server_setAsyncOperationResult(server, reinterpret_cast<const UA_AsyncOperationResponse*>(&result), operation);
}
