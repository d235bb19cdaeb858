#pragma once
// Trace channel protocol over nanomsg pair sockets: the consumer (the panel) asks for the
// samples produced since its last request and appends them to the channel's ring within
// the trigger window; the producer (the controller) answers each request from an update
// record. Channel c is served on port 2345 + c.
#include "scope_trace.h"
#include "serializer.h"

#include <cstdint>
#include <sys/types.h>

#define SCOPE_MAX_TX 2048
#define SCOPE_NW_BASE_PORT 2345
#define SCOPE_NW_RECV_BUFFER 16384
// How long a consumer waits for a reply.
#define SCOPE_NW_RCV_TIMEOUT_MS 250

enum scope_nw_req_kind_t : uint32_t { SCOPE_NW_REQ_DATA = 1 };

typedef struct scope_nw_req_t {
    scope_nw_req_kind_t kind;
    uint16_t channel;
    uint32_t serial;
} scope_nw_req_t;

typedef struct scope_producer_update_t {
    uint32_t serial;
    bool reset;
    uint32_t trigger_index; // 0xFFFFFFFF: no trigger
    int32_t trigger_amount;
    uint32_t count;
    scope_value_t* values;
    int32_t sent;
} scope_producer_update_t;

void scope_producer_update_init(scope_producer_update_t* update);

struct scope_nw_context_struct {
    int channel;
    scope_trace_t* trace;
    int socket;
    int endpoint;
    uint32_t serial;
};
typedef struct scope_nw_context_struct* scope_nw_context_t;

#define CTX_TRACE(ctx) ((ctx)->trace)
#define CTX_SOCKET(ctx) ((ctx)->socket)

ssize_t pack_req(const scope_nw_req_t& req, char*& out);
// False when the request's fields cannot all be fetched.
bool unpack_req(const char* bytes, size_t length, scope_nw_req_t& req);
ssize_t pack_data(scope_nw_context_t ctx, uint32_t serial, const scope_producer_update_t* update,
                  char*& out, int32_t& sent);
int unpack_data(scope_nw_context_t ctx, scope_trace_t* trace, uint32_t serial, const char* bytes,
                size_t length, bool& reset);

scope_nw_context_t scope_trace_consumer_setup(scope_trace_t* trace, const char* url);
void scope_trace_consumer_cleanup(scope_nw_context_t ctx);
int scope_trace_comsumer_rx(scope_nw_context_t ctx, bool& reset);

scope_nw_context_t scope_trace_producer_setup(int channel, const char* url);
void scope_trace_producer_cleanup(scope_nw_context_t ctx);
int scope_trace_producer_tx(scope_nw_context_t ctx, scope_producer_update_t* update);
