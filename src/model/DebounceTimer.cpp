/*
 * Holds one callback and one single-shot QTimer; starting again replaces both the callback and the
 * running wait.
 */
#include "model/DebounceTimer.h"

QtDebounceTimer::QtDebounceTimer(Qt::TimerType type)
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(type);
    QObject::connect(&m_timer, &QTimer::timeout, [this] {
        // Copy first: the callback may restart this timer with a new callback.
        const auto call = m_onElapsed;
        if (call)
            call();
    });
}

void QtDebounceTimer::start(std::chrono::nanoseconds delay, std::function<void()> onElapsed)
{
    m_onElapsed = std::move(onElapsed);
    // The cast drops fractions of a millisecond: 250,000,000 ns gives 250 ms, while 900,000 ns
    // gives 0 and fires once the event loop runs.
    m_timer.start(std::chrono::duration_cast<std::chrono::milliseconds>(delay));
}

void QtDebounceTimer::stop()
{
    m_timer.stop();
}

bool QtDebounceTimer::isActive() const
{
    return m_timer.isActive();
}

DebounceTimerFactory QtDebounceTimer::factory()
{
    return [] { return std::make_unique<QtDebounceTimer>(); };
}
