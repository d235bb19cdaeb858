/*
 * Answers which variables of a block are due for refreshing, and gives access to its first and
 * last descriptor, with an empty pointer for an empty block.
 */
#include "variableblock.h"

#include "variabledescr.h"

namespace Mivo {

VariableBlock::VariableBlock(int32_t number, int refresh, int count)
    : m_number(number)
    , m_refresh(refresh)
    , m_count(count)
{
}

std::shared_ptr<VariableDescr> VariableBlock::first() const
{
    return m_descrs.empty() ? std::shared_ptr<VariableDescr>() : m_descrs.front();
}

std::shared_ptr<VariableDescr> VariableBlock::last() const
{
    return m_descrs.empty() ? std::shared_ptr<VariableDescr>() : m_descrs.back();
}

bool VariableBlock::refreshes(int pos) const
{
    if (m_refresh.load() < 0)
        return false;
    // Read once, so both tests below see the same value even if a page changes it meanwhile. A
    // count of 3 refreshes positions 0 to 2, and 0 refreshes none.
    const int c = m_count.load();
    return c < 0 || pos < c;
}

} // namespace Mivo
