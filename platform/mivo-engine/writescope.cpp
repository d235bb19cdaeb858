/*
 * Keeps a per-thread chain of live scopes, linked through m_outer, so nested scopes must end
 * innermost first.
 */
#include "writescope.h"

namespace Mivo {

namespace {
thread_local WriteScope* t_scope = nullptr;
}

WriteScope::WriteScope(int retryMs) : m_retryMs(retryMs), m_outer(t_scope)
{
    t_scope = this;
}

WriteScope::~WriteScope()
{
    t_scope = m_outer;
}

WriteScope* WriteScope::current()
{
    return t_scope;
}

} // namespace Mivo
