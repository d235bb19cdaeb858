#pragma once
// Process-wide table of the texts held by string values (PLC_STRING).
// Every value owns its entry: copying a value allocates a new entry, destroying or
// assigning it releases the old one. The table has its own mutex, because values are
// copied and destroyed in any thread (GUI, OPC UA worker).
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace Mivo {

class StringTable {
public:
    static std::shared_ptr<StringTable> Instance();

    // Static forms: call copy() / remove() on the instance.
    static int32_t Copy(int32_t id) { return Instance()->copy(id); }
    static void Remove(int32_t id) { Instance()->remove(id); }

    // The text of an id. An id <= 0, or one without an entry, gives the empty text.
    std::string get(int32_t id) const;
    // An id <= 0 is returned unchanged; otherwise a new entry with the same text.
    int32_t copy(int32_t id);
    // Erases the entry (nothing for an id <= 0 or an unknown id).
    void remove(int32_t id);
    // Stores a text and returns its new positive id. Ids increase and are never reused.
    int32_t alloc(const std::string& text);

    // Number of live entries.
    std::size_t size() const;
    bool contains(int32_t id) const;

    static const std::string emptyString;

    StringTable() = default;
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

private:
    mutable std::mutex m_mutex;
    std::map<int32_t, std::string> m_entries;
    int32_t m_nextId = 1;
};

} // namespace Mivo
