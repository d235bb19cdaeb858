#pragma once
// An event-loop latency probe: a timer of the GUI thread that ticks every `intervalMs` and
// notes the largest gap between two ticks. A probe that keeps ticking while a peer is slow
// or silent shows that the event loop ran meanwhile (its numbers are no benchmark).
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace PressconTest {

class EventLoopProbe : public QObject {
public:
    explicit EventLoopProbe(int intervalMs = 20)
    {
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] {
            const qint64 now = m_clock.elapsed();
            m_largestGap = std::max(m_largestGap, now - m_last);
            m_last = now;
            ++m_ticks;
        });
        restart();
    }
    // Counts from now on.
    void restart()
    {
        m_ticks = 0;
        m_largestGap = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    int ticks() const { return m_ticks; }
    qint64 largestGapMs() const { return m_largestGap; }
    qint64 elapsedMs() const { return m_clock.elapsed(); }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_largestGap = 0;
    int m_ticks = 0;
};

} // namespace PressconTest
