#pragma once
// What became of one write of a controller variable (DataStore::setValue, setCString): the
// store hands it to the link and the link tells whether the controller took it. A write that
// needs no controller (a local variable, a store without a link) is taken at once.
//
// The fate is settled in the store's GUI thread; callbacks given to whenDone() run there.
// wait() lets another thread (the OPC UA server's) wait for it; in the GUI thread it does not
// wait.
#include <QObject>
#include <QPointer>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Mivo {

class WriteTicket {
public:
    enum class Fate {
        Pending,  // handed to the link, not answered yet (or refused for a moment)
        Taken,    // the controller took it (or no controller needs it)
        Refused,  // the controller refused it for good (exception())
        Busy,     // the controller refused it for a moment until its time ran out
        Lost,     // the link dropped it, or could not send it in its time
        Replaced, // a later write of the variable took its place
        Changed,  // refused for a moment, and meanwhile the controller changed the value itself
    };

    // `gui`: the object of the thread that settles the fate.
    WriteTicket(uint64_t id, QObject* gui, std::chrono::steady_clock::time_point deadline);
    // A write settled at once.
    static std::shared_ptr<WriteTicket> settled(Fate fate);

    uint64_t id() const { return m_id; }
    // Until when a refused write is sent again.
    std::chrono::steady_clock::time_point deadline() const { return m_deadline; }
    Fate fate() const;
    bool done() const { return fate() != Fate::Pending; }
    // The Modbus exception of the controller's last refusal (0 when none).
    int exception() const;
    // Waits at most ms for the fate and returns it (at once in the settling thread).
    Fate wait(int ms) const;
    // `f` runs once in the settling thread when the fate is known: at once when it is known
    // already and this is that thread, queued to it otherwise.
    void whenDone(std::function<void(Fate)> f);

    // The store settles it once; later calls change nothing.
    void settle(Fate fate, int exception = 0);

private:
    const uint64_t m_id;
    QPointer<QObject> m_gui;
    const std::chrono::steady_clock::time_point m_deadline;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cv;
    Fate m_fate = Fate::Pending;
    int m_exception = 0;
    std::vector<std::function<void(Fate)>> m_callbacks;
};

using WriteTicketPtr = std::shared_ptr<WriteTicket>;

} // namespace Mivo
