/*
 * Gives each traced TCP connection a number and tells which one the current thread is handling.
 * install() replaces the connection manager's openConnection with relayOpen(), which passes
 * relayEvent() down in place of the server's callback. relayEvent() then finds or assigns the
 * number, puts it into t_current and forwards the event. The relays are shared under g_lock and
 * stay until remove().
 */
#include "opcuaconnectiontrace.h"

#include <open62541/plugin/eventloop.h>

#include <QDebug>

#include <map>
#include <mutex>

namespace {

using OpenConnection = UA_StatusCode (*)(UA_ConnectionManager*, const UA_KeyValueMap*, void*, void*,
                                         UA_ConnectionManager_connectionCallback);

struct Relay {
    // The manager's original function, which relayOpen() calls in the end.
    OpenConnection open = nullptr;
    // The server's callback for the connections opened for each application.
    std::map<void*, UA_ConnectionManager_connectionCallback> callbacks;
    // The live connections' numbers, by the manager's connection id.
    std::map<uintptr_t, uint64_t> numbers;
};

std::mutex g_lock;
std::map<const UA_ConnectionManager*, Relay> g_relays;
// Raised before use, so the first connection gets 1 and 0 stays free for "no connection".
uint64_t g_lastNumber = 0;
thread_local uint64_t t_current = 0;

UA_ConnectionManager* tcpManager(UA_ServerConfig* config)
{
    if (!config || !config->eventLoop)
        return nullptr;
    static const UA_String tcp = UA_STRING_STATIC("tcp");
    for (UA_EventSource* es = config->eventLoop->eventSources; es; es = es->next) {
        if (es->eventSourceType != UA_EVENTSOURCETYPE_CONNECTIONMANAGER)
            continue;
        // The cast is valid because a UA_ConnectionManager begins with its UA_EventSource, and the
        // type was tested above.
        auto* cm = reinterpret_cast<UA_ConnectionManager*>(es);
        if (UA_String_equal(&cm->protocol, &tcp))
            return cm;
    }
    return nullptr;
}

void relayEvent(UA_ConnectionManager* cm, uintptr_t id, void* application, void** context,
                UA_ConnectionState state, const UA_KeyValueMap* params, UA_ByteString msg)
{
    UA_ConnectionManager_connectionCallback forward = nullptr;
    uint64_t number = 0;
    {
        // Held for the lookup only. The forwarded callback may open a connection, and relayOpen()
        // takes the same non-recursive mutex.
        std::lock_guard<std::mutex> lock(g_lock);
        const auto relay = g_relays.find(cm);
        if (relay != g_relays.end()) {
            const auto callback = relay->second.callbacks.find(application);
            if (callback != relay->second.callbacks.end())
                forward = callback->second;
            // A new id starts at 0 and gets the next number. Closing erases it, so if id 12 had
            // number 3 and is reused, it gets 4 or higher.
            uint64_t& n = relay->second.numbers[id];
            if (n == 0)
                n = ++g_lastNumber;
            number = n;
            if (state == UA_CONNECTIONSTATE_CLOSING)
                relay->second.numbers.erase(id);
        }
    }
    if (!forward)
        return;
    // Restored afterwards, so an event handled inside another one does not lose the outer number.
    const uint64_t outer = t_current;
    t_current = number;
    forward(cm, id, application, context, state, params, msg);
    t_current = outer;
}

UA_StatusCode relayOpen(UA_ConnectionManager* cm, const UA_KeyValueMap* params, void* application, void* context,
                        UA_ConnectionManager_connectionCallback callback)
{
    OpenConnection open = nullptr;
    bool relayed = false;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        const auto relay = g_relays.find(cm);
        if (relay == g_relays.end())
            return UA_STATUSCODE_BADINTERNALERROR;
        open = relay->second.open;
        // One callback per application: connections opened with another are not traced.
        const auto known = relay->second.callbacks.emplace(application, callback).first;
        relayed = known->second == callback;
    }
    if (!relayed) {
        qDebug() << "OPC UA: connections opened with a second callback are not traced";
        return open(cm, params, application, context, callback);
    }
    // Called without the lock, since relayEvent() needs it if an event arrives during the open.
    return open(cm, params, application, context, relayEvent);
}

} // namespace

const void* OpcUaConnectionTrace::install(UA_ServerConfig* config)
{
    UA_ConnectionManager* cm = tcpManager(config);
    if (!cm)
        return nullptr;
    std::lock_guard<std::mutex> lock(g_lock);
    // Without this test a second install() would store relayOpen as the original, and it would
    // call itself endlessly.
    if (cm->openConnection != relayOpen) {
        Relay& relay = g_relays[cm];
        relay = Relay();
        relay.open = cm->openConnection;
        cm->openConnection = relayOpen;
    }
    return cm;
}

void OpcUaConnectionTrace::remove(const void* relay)
{
    if (!relay)
        return;
    std::lock_guard<std::mutex> lock(g_lock);
    // The pointer is only a key and is not dereferenced, so the manager may already be gone.
    g_relays.erase(static_cast<const UA_ConnectionManager*>(relay));
}

uint64_t OpcUaConnectionTrace::current()
{
    return t_current;
}
