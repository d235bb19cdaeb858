/*
 * Carries a write's fate from the settling thread to waiters and callbacks. settle() moves it out
 * of Pending under m_mutex, then wakes wait() and runs the callbacks whenDone() stored; a later
 * whenDone() runs its callback directly or queues it to the GUI thread.
 */
#include "writeticket.h"

#include <QThread>

namespace Mivo {

WriteTicket::WriteTicket(uint64_t id, QObject* gui, std::chrono::steady_clock::time_point deadline)
    : m_id(id), m_gui(gui), m_deadline(deadline)
{
}

std::shared_ptr<WriteTicket> WriteTicket::settled(Fate fate)
{
    auto ticket = std::make_shared<WriteTicket>(0, nullptr, std::chrono::steady_clock::now());
    ticket->settle(fate);
    return ticket;
}

WriteTicket::Fate WriteTicket::fate() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_fate;
}

int WriteTicket::exception() const
{
    std::lock_guard<std::mutex> lk(m_mutex);
    return m_exception;
}

WriteTicket::Fate WriteTicket::wait(int ms) const
{
    std::unique_lock<std::mutex> lk(m_mutex);
    // Blocking the GUI thread here would hold up the very settling it waits for; a null m_gui also
    // returns at once.
    const bool settlingThread = !m_gui || QThread::currentThread() == m_gui->thread();
    if (!settlingThread)
        m_cv.wait_for(lk, std::chrono::milliseconds(std::max(0, ms)), [this] { return m_fate != Fate::Pending; });
    return m_fate;
}

void WriteTicket::whenDone(std::function<void(Fate)> f)
{
    Fate now;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        if (m_fate == Fate::Pending) {
            m_callbacks.push_back(std::move(f));
            return;
        }
        now = m_fate;
    }
    QObject* gui = m_gui.data();
    if (!gui || QThread::currentThread() == gui->thread())
        f(now);
    else
        QMetaObject::invokeMethod(gui, [f, now] { f(now); }, Qt::QueuedConnection);
}

void WriteTicket::settle(Fate fate, int exception)
{
    std::vector<std::function<void(Fate)>> callbacks;
    {
        std::lock_guard<std::mutex> lk(m_mutex);
        // The first final fate wins: Taken followed by Lost stays Taken.
        if (m_fate != Fate::Pending || fate == Fate::Pending)
            return;
        m_fate = fate;
        m_exception = exception;
        // Swapped out so that callbacks run unlocked; one that calls fate() would otherwise
        // deadlock on m_mutex.
        callbacks.swap(m_callbacks);
    }
    m_cv.notify_all();
    for (auto& f : callbacks)
        f(fate);
}

} // namespace Mivo
