#pragma once
// Measures the longest gap between turns of the calling thread's event loop:
// a precise timer stamps a monotonic clock at every turn it gets.
#include <algorithm>
#include <chrono>

#include <QObject>
#include <QTimer>

class EventLoopGapMeter {
public:
    using Clock = std::chrono::steady_clock;

    explicit EventLoopGapMeter(int intervalMs = 10)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(intervalMs);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Stamp(); });
    }

    void start()
    {
        m_longest = Clock::duration::zero();
        m_last = Clock::now();
        m_timer.start();
    }

    // Counts the gap from the last turn up to now, then stops.
    void stop()
    {
        Stamp();
        m_timer.stop();
    }

    std::chrono::milliseconds longest() const
    {
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_longest);
    }

private:
    void Stamp()
    {
        const auto now = Clock::now();
        m_longest = std::max(m_longest, now - m_last);
        m_last = now;
    }

    QTimer m_timer;
    Clock::time_point m_last = Clock::now();
    Clock::duration m_longest{};
};
