/*
 * Keeps the latest samples of a channel in a fixed ring and walks over them with an iterator.
 * Slots wrap at SCOPE_TRACE_LEN, while p_head and p_tail keep counting, so a sample's number
 * modulo the length is its slot. This holds because a reset sets both kinds of position to zero
 * and each enqueue or dequeue moves them together. Readers begin an iterator, then repeat end, get
 * and next in that order.
 */
#include "scope_trace.h"

#include "traceassert.h"

namespace {

// Non-negative remainder.
inline int mod(long a, long m)
{
    // The % operator keeps the sign of its left side: -30 % 2000 is -30, which becomes slot 1970.
    long r = a % m;
    if (r < 0)
        r += m;
    return int(r);
}

inline bool amountInWindow(int amount)
{
    return amount >= -SCOPE_TRACE_LEN && amount <= SCOPE_TRACE_LEN;
}

} // namespace

void scope_trace_init(scope_trace_t* trace, int channel)
{
    TRACE_ASSERT(trace);
    trace->channel = channel;
    scope_trace_reset(trace);
}

void scope_trace_cleanup(scope_trace_t* trace)
{
    TRACE_ASSERT(trace);
    scope_trace_reset(trace);
}

// The old values stay in the array but can't be reached, as equal head and tail mean empty. The
// channel number is kept.
void scope_trace_reset(scope_trace_t* trace)
{
    TRACE_ASSERT(trace);
    trace->head = 0;
    trace->tail = 0;
    trace->p_head = 0;
    trace->p_tail = 0;
    trace->trigger = -1;
    trace->trigger_amount = SCOPE_TRACE_LEN + 1;
    trace->start = -1;
    trace->p_trigger = -1;
}

// A full ring drops its oldest sample first; otherwise tail would catch up with head and the ring
// would look empty. With head 0 and tail 1999, head moves to 1, slot 1999 is written and tail
// wraps to 0.
int scope_trace_enqueue(scope_trace_t* trace, scope_value_t value)
{
    TRACE_ASSERT(trace);
    const int i = trace->tail;
    if (mod(i + 1, SCOPE_TRACE_LEN) == trace->head) {
        trace->head = mod(trace->head + 1, SCOPE_TRACE_LEN);
        ++trace->p_head;
    }
    trace->values[i] = value;
    trace->tail = mod(i + 1, SCOPE_TRACE_LEN);
    ++trace->p_tail;
    return i;
}

// A null value pointer discards the sample.
int scope_trace_dequeue(scope_trace_t* trace, scope_value_t* value)
{
    TRACE_ASSERT(trace);
    if (Q_EMPTY(trace))
        return 0;
    if (value)
        *value = trace->values[trace->head];
    trace->head = mod(trace->head + 1, SCOPE_TRACE_LEN);
    ++trace->p_head;
    return 1;
}

int scope_trace_empty(const scope_trace_t* trace)
{
    TRACE_ASSERT(trace);
    return Q_EMPTY(trace) ? 1 : 0;
}

int scope_trace_full(const scope_trace_t* trace)
{
    TRACE_ASSERT(trace);
    return mod(trace->tail + 1, SCOPE_TRACE_LEN) == trace->head ? 1 : 0;
}

// Also right after wrapping: tail 10 and head 1990 give -1980, hence 20 samples.
int scope_trace_length(const scope_trace_t* trace)
{
    TRACE_ASSERT(trace);
    return mod(trace->tail - trace->head, SCOPE_TRACE_LEN);
}

int scope_trace_normalize(const scope_trace_t* trace, long index)
{
    TRACE_ASSERT(trace);
    return mod(index, SCOPE_TRACE_LEN);
}

int scope_trace_head(const scope_trace_t* trace)
{
    TRACE_ASSERT(trace);
    return mod(trace->head, SCOPE_TRACE_LEN);
}

int scope_trace_tail(const scope_trace_t* trace)
{
    TRACE_ASSERT(trace);
    return mod(trace->tail, SCOPE_TRACE_LEN);
}

long scope_trace_p_head(const scope_trace_t* trace)
{
    TRACE_ASSERT(trace);
    return trace->p_head;
}

long scope_trace_p_tail(const scope_trace_t* trace)
{
    TRACE_ASSERT(trace);
    return trace->p_tail;
}

// Sample 5030 is kept as slot 1030 beside its full number. A negative index clears both.
int scope_set_trigger(scope_trace_t* trace, long index)
{
    TRACE_ASSERT(trace);
    trace->trigger = index < 0 ? -1 : mod(index, SCOPE_TRACE_LEN);
    trace->p_trigger = index < 0 ? -1 : index;
    compute_start(trace);
    return trace->trigger;
}

int scope_set_trigger_amount(scope_trace_t* trace, int amount)
{
    TRACE_ASSERT(trace);
    // Every amount of the window is kept: it says where the window starts relative to the
    // trigger sample (-50: fifty samples before it).
    trace->trigger_amount = amountInWindow(amount) ? amount : SCOPE_TRACE_LEN + 1;
    compute_start(trace);
    return trace->trigger_amount;
}

// Has to run after each change of trigger or amount, as start is derived from both. Trigger slot
// 20 with amount -50 gives slot 1970.
void compute_start(scope_trace_t* trace)
{
    TRACE_ASSERT(trace);
    if (trace->trigger < 0)
        trace->start = -1;
    else if (amountInWindow(trace->trigger_amount))
        trace->start = mod(long(trace->trigger) + trace->trigger_amount, SCOPE_TRACE_LEN);
    else
        trace->start = trace->trigger;
}

int scope_trace_begin(scope_iterator_t* iterator, scope_trace_t* trace)
{
    TRACE_ASSERT(iterator);
    TRACE_ASSERT(trace);
    iterator->trace = trace;
    if (Q_EMPTY(trace)) {
        iterator->next = -1;
        return 0;
    }
    iterator->next = trace->head;
    return 1;
}

// The slot is not checked against the held range, so the caller must pass one between head and
// tail.
int scope_trace_begin_at(scope_iterator_t* iterator, scope_trace_t* trace, int slot)
{
    TRACE_ASSERT(iterator);
    TRACE_ASSERT(trace);
    iterator->trace = trace;
    if (Q_EMPTY(trace)) {
        iterator->next = -1;
        return 0;
    }
    iterator->next = slot;
    return slot >= 0 ? 1 : 0;
}

// Reaching tail marks the iterator as ended for good; samples enqueued later don't revive it.
int scope_trace_end(scope_iterator_t* iterator)
{
    TRACE_ASSERT(iterator);
    TRACE_ASSERT(iterator->trace);
    const scope_trace_t* trace = iterator->trace;
    if (Q_EMPTY(trace) || iterator->next < 0)
        return 1;
    if (iterator->next == trace->tail) {
        iterator->next = -1;
        return 1;
    }
    return 0;
}

// Returns 1 even when the step lands on tail, so ask scope_trace_end() before the next read.
int scope_trace_next(scope_iterator_t* iterator)
{
    TRACE_ASSERT(iterator);
    TRACE_ASSERT(iterator->trace);
    const scope_trace_t* trace = iterator->trace;
    if (Q_EMPTY(trace) || iterator->next < 0)
        return 0;
    if (iterator->next == trace->tail) {
        iterator->next = -1;
        return 0;
    }
    iterator->next = mod(iterator->next + 1, SCOPE_TRACE_LEN);
    return 1;
}

// Valid only right after scope_trace_end() returned 0.
scope_value_t scope_trace_get(const scope_iterator_t* iterator)
{
    TRACE_ASSERT(iterator);
    const scope_trace_t* trace = iterator->trace;
    TRACE_ASSERT(trace);
    TRACE_ASSERT(! ((Q_EMPTY(trace)) || (iterator->next < 0)));
    TRACE_ASSERT(iterator->next != trace->tail);
    return trace->values[iterator->next];
}
