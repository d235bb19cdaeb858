/*
 * Carries trace samples from a producer to a consumer as request and reply over a nanomsg pair
 * socket. The consumer sends a request with its serial; the producer answers it with the samples,
 * trigger and reset flag of an update and echoes that serial. unpack_data() checks the whole reply
 * before it touches the ring, then appends the samples and stores the trigger. Each setup function
 * returns a context that owns its socket and has to go back to the matching cleanup function.
 */
#include "scope_trace_nw.h"

#include "traceassert.h"

#include <nanomsg/nn.h>
#include <nanomsg/pair.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr uint32_t kNoTrigger = 0xFFFFFFFFu;

bool amountInWindow(int32_t amount)
{
    return amount >= -SCOPE_TRACE_LEN && amount <= SCOPE_TRACE_LEN;
}

// The socket starts at -1 because 0 is a valid nanomsg socket, and closeContext() must be able to
// tell that none is open.
scope_nw_context_t newContext()
{
    auto* ctx = static_cast<scope_nw_context_t>(std::calloc(1, sizeof(scope_nw_context_struct)));
    if (!ctx)
        return nullptr;
    ctx->socket = -1;
    ctx->endpoint = 0;
    ctx->serial = 0;
    return ctx;
}

// Frees the context itself, so the caller's pointer is dead afterwards. Null is accepted.
void closeContext(scope_nw_context_t ctx)
{
    if (!ctx)
        return;
    if (ctx->socket >= 0) {
        nn_shutdown(ctx->socket, ctx->endpoint);
        nn_close(ctx->socket);
    }
    ctx->socket = -1;
    std::free(ctx);
}

} // namespace

void scope_producer_update_init(scope_producer_update_t* update)
{
    TRACE_ASSERT(update);
    update->serial = 0;
    update->reset = false;
    update->trigger_index = kNoTrigger;
    update->trigger_amount = 0;
    update->count = 0;
    update->values = nullptr;
    update->sent = 0;
}

// The field order must match unpack_req(). The caller releases the buffer in out with std::free.
ssize_t pack_req(const scope_nw_req_t& req, char*& out)
{
    Serializer s(256);
    s << req.kind << req.channel << req.serial;
    if (s.pushed() != 3)
        return -1;
    return s.copy(out);
}

bool unpack_req(const char* bytes, size_t length, scope_nw_req_t& req)
{
    Deserializer d(bytes, length);
    d >> req.kind >> req.channel >> req.serial;
    return d.fetched() == 3;
}

// Sends at most SCOPE_MAX_TX samples, while the header also carries the full count on offer. The
// order of the fields must match unpack_data().
ssize_t pack_data(scope_nw_context_t ctx, uint32_t serial, const scope_producer_update_t* update,
                  char*& out, int32_t& sent)
{
    TRACE_ASSERT(ctx);
    TRACE_ASSERT(update);
    uint32_t n = update->count > SCOPE_MAX_TX ? SCOPE_MAX_TX : update->count;
    TRACE_ASSERT(n <= SCOPE_TRACE_LEN);
    Serializer s(256);
    const uint16_t channel = uint16_t(ctx->channel);
    const uint8_t reset = update->reset ? 1 : 0;
    const int32_t amount = update->trigger_amount;
    s << channel << serial << reset << update->trigger_index << amount << update->count << n;
    if (n > 0)
        TRACE_ASSERT(update->values);
    if (s.push_vector(n, update->values) != int(n))
        return -1;
    s.push_trailer();
    // Seven header fields plus one item each from push_vector() and push_trailer() make nine, so 3
    // samples must give 12.
    if (s.pushed() != n + 9)
        return -1;
    sent = int32_t(n);
    ++ctx->serial;
    return s.copy(out);
}

// Returns the number of samples appended, 0 for a reset and -1 for a refused reply, which leaves
// the ring and the serial as they were. Once the values are fetched, every way out has to free
// them.
int unpack_data(scope_nw_context_t ctx, scope_trace_t* trace, uint32_t serial, const char* bytes,
                size_t length, bool& reset)
{
    TRACE_ASSERT(ctx);
    TRACE_ASSERT(trace);
    reset = false;
    Deserializer d(bytes, length);
    uint16_t channel = 0;
    uint32_t replySerial = 0;
    uint8_t resetByte = 0;
    uint32_t triggerIndex = kNoTrigger;
    int32_t triggerAmount = 0;
    uint32_t available = 0;
    uint32_t count = 0;
    uint32_t vCount = 0;
    uint16_t* values = nullptr;
    d >> channel >> replySerial >> resetByte >> triggerIndex >> triggerAmount >> available >> count;
    (void)available;
    if (!d.fetch_vector(vCount, values))
        return -1;
    // The length that came with the vector must agree with the header's count, and the trailer
    // must be in place; this catches cut or malformed replies.
    if (!d.check_trailer() || d.fetched() != vCount + 9 || vCount != count) {
        std::free(values);
        return -1;
    }
    if (int(channel) != trace->channel) {
        std::fprintf(stderr, "WARNING: received data for different trace channel (expected:%d got:%d)\n",
                     trace->channel, int(channel));
        std::free(values);
        return -1;
    }
    // The producer echoes the request's serial, so another number means the reply does not belong
    // to this request.
    if (replySerial != serial) {
        std::fprintf(stderr, "WARNING: received data packet with != serial channel (expected:%ld got:%ld)\n",
                     long(serial), long(replySerial));
        std::free(values);
        return -1;
    }
    // Sample numbers are signed 32-bit: a trigger index beyond them names no sample of the
    // channel (and would stop its window for good). The reply is refused as a whole.
    if (triggerIndex != kNoTrigger && triggerIndex > uint32_t(INT32_MAX)) {
        std::fprintf(stderr, "WARNING: received trigger index %lu beyond the sample numbers, reply refused\n",
                     static_cast<unsigned long>(triggerIndex));
        std::free(values);
        return -1;
    }
    // Advances only for an accepted reply; after a refusal or a timeout the next request uses the
    // same number again.
    ++ctx->serial;
    // A reset wins over everything else in the reply: its samples and trigger are dropped.
    if (resetByte != 0) {
        scope_trace_reset(trace);
        reset = true;
        std::free(values);
        return 0;
    }
    const bool triggered = triggerIndex != kNoTrigger;
    // Number of the last sample to take. Trigger 5000 with amount -50 gives 5000 + 1999 - 50 =
    // 6949, so the window covers samples 4950 to 6949. Without a trigger the limit lets 2000
    // samples through per reply. The wide type keeps a trigger near INT32_MAX from overflowing
    // where long has 32 bits.
    long long windowEnd;
    if (!triggered) {
        windowEnd = (long long)scope_trace_p_tail(trace) + (SCOPE_TRACE_LEN - 1);
    } else {
        windowEnd = (long long)triggerIndex + (SCOPE_TRACE_LEN - 1);
        if (amountInWindow(triggerAmount))
            windowEnd += triggerAmount;
    }
    int appended = 0;
    for (uint32_t i = 0; i < vCount; ++i) {
        // p_tail is the number the next sample would get. Stopping here keeps later samples from
        // pushing the captured window out of the ring.
        if ((long long)scope_trace_p_tail(trace) > windowEnd)
            break;
        scope_trace_enqueue(trace, values[i]);
        ++appended;
    }
    std::free(values);
    // The ring keeps the trigger sample's slot and its number: the view places the window
    // by the number.
    if (triggered)
        scope_set_trigger(trace, long(triggerIndex));
    // An amount outside the window leaves the previous one in force, just as a reply without a
    // trigger leaves the earlier trigger.
    if (amountInWindow(triggerAmount))
        scope_set_trigger_amount(trace, triggerAmount);
    return appended;
}

// The context only borrows the ring, which must outlive it. nn_connect() does not wait for the
// other side, so success does not mean that a producer is there.
scope_nw_context_t scope_trace_consumer_setup(scope_trace_t* trace, const char* url)
{
    TRACE_ASSERT(trace);
    TRACE_ASSERT(url);
    scope_nw_context_t ctx = newContext();
    if (!ctx)
        return nullptr;
    ctx->socket = nn_socket(AF_SP, NN_PAIR);
    if (ctx->socket < 0) {
        std::printf("nn_socket failed: %s\n", nn_strerror(errno));
        std::free(ctx);
        return nullptr;
    }
    // Bounds the wait for a reply in scope_trace_comsumer_rx(); if the option can't be set, setup
    // still goes on.
    const int timeout = SCOPE_NW_RCV_TIMEOUT_MS;
    if (nn_setsockopt(ctx->socket, NN_SOL_SOCKET, NN_RCVTIMEO, &timeout, sizeof(timeout)) < 0)
        std::printf("nn_setsockopt failed: %s\n", nn_strerror(errno));
    const int endpoint = nn_connect(ctx->socket, url);
    if (endpoint < 0) {
        std::printf("nn_connect failed: %s\n", nn_strerror(errno));
        closeContext(ctx);
        return nullptr;
    }
    ctx->endpoint = endpoint;
    ctx->trace = trace;
    return ctx;
}

void scope_trace_consumer_cleanup(scope_nw_context_t ctx)
{
    closeContext(ctx);
}

// One full exchange: sends a request, waits for the reply and unpacks it into the ring. Any
// failure gives -1 with reset false.
int scope_trace_comsumer_rx(scope_nw_context_t ctx, bool& reset)
{
    TRACE_ASSERT(ctx);
    scope_trace_t* trace = CTX_TRACE(ctx);
    TRACE_ASSERT(trace);
    reset = false;
    scope_nw_req_t req;
    req.kind = SCOPE_NW_REQ_DATA;
    req.channel = uint16_t(trace->channel);
    req.serial = ctx->serial;
    char* packed = nullptr;
    const ssize_t size = pack_req(req, packed);
    if (!packed || size <= 0) {
        std::free(packed);
        return -1;
    }
    // Does not block when no producer is connected; that case gives EAGAIN and returns without a
    // message, since it would otherwise print at every poll.
    const int sent = nn_send(ctx->socket, packed, size_t(size), NN_DONTWAIT);
    // Saved at once, because the calls that follow may overwrite errno.
    const int sendErrno = errno;
    std::free(packed);
    if (sent < 0) {
        if (sendErrno != EAGAIN)
            std::printf("nn_send failed: %s\n", nn_strerror(sendErrno));
        return -1;
    }
    // Kept off the stack and separate for each thread, so channels polled from different threads
    // don't share it.
    static thread_local char buffer[SCOPE_NW_RECV_BUFFER];
    const int received = nn_recv(ctx->socket, buffer, sizeof(buffer), 0);
    if (received < 0) {
        if (errno == EAGAIN || errno == ETIMEDOUT)
            std::printf("timeout (waiting for reply)\n");
        else
            std::printf("nn_recv failed: %s\n", nn_strerror(errno));
        return -1;
    }
    // nn_recv() reports the message's full length even when it had to cut it, so a length this
    // large can mean missing data.
    if (received >= SCOPE_NW_RECV_BUFFER - 1) {
        std::printf("WARNING: recv buffer completely filled!\n");
        return -1;
    }
    return unpack_data(ctx, trace, req.serial, buffer, size_t(received), reset);
}

// Binds where the consumer connects, and keeps a channel number instead of a ring; pack_data()
// puts that number into each reply.
scope_nw_context_t scope_trace_producer_setup(int channel, const char* url)
{
    TRACE_ASSERT(url);
    scope_nw_context_t ctx = newContext();
    if (!ctx)
        return nullptr;
    ctx->channel = channel;
    ctx->socket = nn_socket(AF_SP, NN_PAIR);
    if (ctx->socket < 0) {
        std::printf("nn_socket failed: %s\n", nn_strerror(errno));
        std::free(ctx);
        return nullptr;
    }
    const int endpoint = nn_bind(ctx->socket, url);
    if (endpoint < 0) {
        std::printf("nn_bind failed: %s\n", nn_strerror(errno));
        closeContext(ctx);
        return nullptr;
    }
    ctx->endpoint = endpoint;
    return ctx;
}

void scope_trace_producer_cleanup(scope_nw_context_t ctx)
{
    closeContext(ctx);
}

// Answers at most one waiting request and returns at once if there is none, so it has to be called
// repeatedly. The result is the number of samples sent, or -1.
int scope_trace_producer_tx(scope_nw_context_t ctx, scope_producer_update_t* update)
{
    TRACE_ASSERT(ctx);
    TRACE_ASSERT(update);
    update->sent = 0;
    static thread_local char buffer[SCOPE_NW_RECV_BUFFER];
    const int received = nn_recv(ctx->socket, buffer, sizeof(buffer), NN_DONTWAIT);
    if (received < 0) {
        if (errno == EAGAIN)
            std::printf("timeout (waiting for request)\n");
        else
            std::printf("nn_recv failed: %s\n", nn_strerror(errno));
        return -1;
    }
    scope_nw_req_t req;
    req.kind = scope_nw_req_kind_t(0);
    // The reported length may exceed the buffer, so it is limited to the bytes really stored.
    const size_t length = size_t(received) < sizeof(buffer) ? size_t(received) : sizeof(buffer);
    if (!unpack_req(buffer, length, req) || req.kind != SCOPE_NW_REQ_DATA) {
        std::fprintf(stderr, "Unknown request kind received\n");
        return -1;
    }
    char* packed = nullptr;
    int32_t count = 0;
    const ssize_t size = pack_data(ctx, req.serial, update, packed, count);
    if (size <= 0 || !packed) {
        std::free(packed);
        return -1;
    }
    const int sent = nn_send(ctx->socket, packed, size_t(size), 0);
    const int sendErrno = errno;
    std::free(packed);
    if (sent < 0) {
        if (sendErrno == EAGAIN)
            std::printf("timeout (sending data)\n");
        else
            std::printf("nn_send failed: %s\n", nn_strerror(sendErrno));
        return -1;
    }
    // Set only after the send succeeded; on any failure it stays 0, so the caller can tell that no
    // samples went out.
    update->sent = count;
    return count;
}
