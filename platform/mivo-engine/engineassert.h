#pragma once
// Always-on assertion of the engine (active in release builds too). Prints the same line
// as the C library's assert() and aborts.
#include <cstdio>
#include <cstdlib>

#define MIVO_ASSERT(expr)                                                                      \
    ((expr) ? static_cast<void>(0)                                                             \
            : ::Mivo::assertFailed(#expr, __FILE__, __LINE__, __PRETTY_FUNCTION__))

namespace Mivo {

[[noreturn]] inline void assertFailed(const char* expr, const char* file, int line,
                                      const char* function)
{
    std::fprintf(stderr, "%s:%d: %s: Assertion `%s' failed.\n", file, line, function, expr);
    std::fflush(stderr);
    std::abort();
}

} // namespace Mivo
