/*
 * Keeps the cancellation flag and the kept failure under one mutex, and turns cancel() into a
 * wake-up for a thread waiting in sleepMs().
 */
#include "actions/PlaybackControl.h"

#include <chrono>

void PlaybackControl::cancel()
{
    {
        std::lock_guard lock(m_mutex);
        m_cancelled = true;
    }
    m_wake.notify_all();
}

bool PlaybackControl::isCancelled() const
{
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

bool PlaybackControl::sleepMs(quint32 ms)
{
    std::unique_lock lock(m_mutex);
    if (m_cancelled)
        return false;
    // The predicate filters out spurious wake-ups, so a pause lasts its full ms unless it is
    // cancelled.
    m_wake.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_cancelled; });
    return !m_cancelled;
}

void PlaybackControl::noteFailure(const QString &message)
{
    std::lock_guard lock(m_mutex);
    if (!m_failure)
        m_failure = message;
}

std::optional<QString> PlaybackControl::failure() const
{
    std::lock_guard lock(m_mutex);
    return m_failure;
}
