#pragma once
// A group of variables declared together (the alarm bits, the energy meter, the heater
// read-outs). Blocks are engine objects shared by every holder; the link reads refresh()
// and count() from its worker thread while pages change them, so both are atomic.
//
// refresh >= 0: the link refreshes the block's remote variables from the controller;
//          < 0 (-1): it does not.
// count   >= 0: only the first `count` variables of the block are refreshed;
//          < 0 (-1): all of them.
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Mivo {

class VariableDescr;

class VariableBlock {
public:
    explicit VariableBlock(int32_t number = 0, int refresh = 0, int count = -1);

    int32_t number() const { return m_number; }

    // The block's descriptors in block order.
    const std::vector<std::shared_ptr<VariableDescr>>& getVariableDescriptions() const
    {
        return m_descrs;
    }
    // The first descriptor (empty pointer for an empty block).
    std::shared_ptr<VariableDescr> first() const;
    std::shared_ptr<VariableDescr> last() const;
    std::size_t size() const { return m_descrs.size(); }

    int refresh() const { return m_refresh.load(); }
    void setRefresh(int refresh) { m_refresh.store(refresh); }
    int count() const { return m_count.load(); }
    void setCount(int count) { m_count.store(count); }

    // Whether the link refreshes the variable at position `pos` of the block now.
    bool refreshes(int pos) const;

    // Engine side: filled while the database is loaded, cleared when the store ends.
    void append(const std::shared_ptr<VariableDescr>& d) { m_descrs.push_back(d); }
    void clear() { m_descrs.clear(); }

private:
    int32_t m_number;
    std::atomic<int> m_refresh;
    std::atomic<int> m_count;
    std::vector<std::shared_ptr<VariableDescr>> m_descrs;
};

} // namespace Mivo
