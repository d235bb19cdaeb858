#pragma once
// The client connection whose event the server thread handles at the moment. open62541
// hands a client's call of an asynchronous method to the worker without its session (the
// worker runs it as the server's own session); the server thread learns the caller as the
// call comes in, from the connection its request came on and the session activated over
// that connection.
//
// install() puts a relay between the server's TCP connections and the server (before the
// server is made); while the server thread handles an event of a connection, current() is
// that connection's number. Every connection gets a number of its own, never used again
// (the system reuses socket numbers).
#include <open62541/server.h>

#include <cstdint>

class OpcUaConnectionTrace {
public:
    // Relays the TCP connections of the server that `config` configures. Returns the relay
    // to remove() once that server is deleted; null when the configuration has no TCP
    // connections.
    static const void* install(UA_ServerConfig* config);
    static void remove(const void* relay);
    // The connection whose event this thread handles, 0 outside of one.
    static uint64_t current();
};
