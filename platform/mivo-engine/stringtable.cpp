/*
 * Keeps texts under positive integer ids, so that a string value only carries a number. alloc()
 * stores a text under the next free id, copy() reads one entry and allocates a second with the
 * same text, and remove() erases one. Access to the map and the id counter goes through one mutex,
 * which is not recursive.
 */
#include "stringtable.h"

#include <cstdint>

namespace Mivo {

const std::string StringTable::emptyString;

std::shared_ptr<StringTable> StringTable::Instance()
{
    // Never destroyed: values held in static objects release their entries at exit.
    static const auto* instance = new std::shared_ptr<StringTable>(std::make_shared<StringTable>());
    return *instance;
}

std::string StringTable::get(int32_t id) const
{
    if (id <= 0)
        return std::string();
    std::lock_guard<std::mutex> lk(m_mutex);
    const auto it = m_entries.find(id);
    return it == m_entries.end() ? std::string() : it->second;
}

int32_t StringTable::copy(int32_t id)
{
    if (id <= 0)
        return id;
    // get() and alloc() each take the mutex themselves, so it must not be held here. An id without
    // an entry still yields a new one, holding an empty text.
    return alloc(get(id));
}

void StringTable::remove(int32_t id)
{
    if (id <= 0)
        return;
    std::lock_guard<std::mutex> lk(m_mutex);
    m_entries.erase(id);
}

int32_t StringTable::alloc(const std::string& text)
{
    std::lock_guard<std::mutex> lk(m_mutex);
    // Ids increase; after 2^31 - 1 allocations they start again at 1, skipping live ones.
    while (m_entries.count(m_nextId) != 0)
        m_nextId = m_nextId == INT32_MAX ? 1 : m_nextId + 1;
    // The id is taken and the counter moved on under the same lock, so two threads cannot receive
    // the same id.
    const int32_t id = m_nextId;
    m_nextId = m_nextId == INT32_MAX ? 1 : m_nextId + 1;
    m_entries.emplace(id, text);
    return id;
}

std::size_t StringTable::size() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_entries.size();
}

bool StringTable::contains(int32_t id) const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_entries.count(id) != 0;
}

} // namespace Mivo
