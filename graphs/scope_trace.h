#pragma once
// Ring of the most recent 16-bit samples of one trace channel, with the absolute counts of
// samples that entered and left it since its last reset and the channel's trigger. A plain
// record handled by free functions; one slot always stays free, so it holds at most
// SCOPE_TRACE_LEN - 1 samples.

#include <cstdint>

#define SCOPE_TRACE_LEN 2000

typedef uint16_t scope_value_t;

typedef struct scope_trace_t {
    int channel;
    scope_value_t values[SCOPE_TRACE_LEN];
    int tail;          // slot the next sample goes into
    int head;          // slot of the oldest sample held
    long p_tail;       // samples enqueued since the last reset
    long p_head;       // samples dequeued or dropped since the last reset
    int trigger;       // slot of the trigger sample, -1 for none
    int trigger_amount; // kept amount, SCOPE_TRACE_LEN + 1 for none
    int start;         // slot where a triggered view starts, -1 for none
    long p_trigger;    // number of the trigger sample since the last reset, -1 for none
} scope_trace_t;

typedef struct scope_iterator_t {
    scope_trace_t* trace;
    int next; // slot read next, -1 once ended
} scope_iterator_t;

#define Q_EMPTY(q) ((q)->head == (q)->tail)

void scope_trace_init(scope_trace_t* trace, int channel);
void scope_trace_cleanup(scope_trace_t* trace);
void scope_trace_reset(scope_trace_t* trace);
int scope_trace_enqueue(scope_trace_t* trace, scope_value_t value);
int scope_trace_dequeue(scope_trace_t* trace, scope_value_t* value);
int scope_trace_empty(const scope_trace_t* trace);
int scope_trace_full(const scope_trace_t* trace);
int scope_trace_length(const scope_trace_t* trace);
int scope_trace_normalize(const scope_trace_t* trace, long index);
int scope_trace_head(const scope_trace_t* trace);
int scope_trace_tail(const scope_trace_t* trace);
long scope_trace_p_head(const scope_trace_t* trace);
long scope_trace_p_tail(const scope_trace_t* trace);
// index: the trigger sample's number since the last reset (counted like p_tail); the ring
// keeps it and its slot.
int scope_set_trigger(scope_trace_t* trace, long index);
// Keeps an amount within -SCOPE_TRACE_LEN .. SCOPE_TRACE_LEN; any other means none.
int scope_set_trigger_amount(scope_trace_t* trace, int amount);
void compute_start(scope_trace_t* trace);

int scope_trace_begin(scope_iterator_t* iterator, scope_trace_t* trace);
int scope_trace_begin_at(scope_iterator_t* iterator, scope_trace_t* trace, int slot);
int scope_trace_end(scope_iterator_t* iterator);
int scope_trace_next(scope_iterator_t* iterator);
scope_value_t scope_trace_get(const scope_iterator_t* iterator);
