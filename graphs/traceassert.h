#pragma once
// Always-on assertion of the trace modules (active in release builds too): prints the
// C library's assertion line and aborts.
#include <cstdio>
#include <cstdlib>

#define TRACE_ASSERT(expr)                                                                     \
    ((expr) ? static_cast<void>(0) : ::traceAssertFailed(#expr, __FILE__, __LINE__, __func__))

[[noreturn]] inline void traceAssertFailed(const char* expr, const char* file, int line,
                                           const char* function)
{
    std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", file, line, function, expr);
    std::fflush(stderr);
    std::abort();
}
