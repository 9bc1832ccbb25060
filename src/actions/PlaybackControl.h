#pragma once

#include <QtGlobal>

#include <condition_variable>
#include <mutex>

// The cancellation flag and the pauses of one key playback. The playback runs on a worker
// thread and checks isCancelled() between its steps; cancel() may come from any thread
// and ends a pause at once.
class PlaybackControl
{
public:
    PlaybackControl() = default;
    virtual ~PlaybackControl() = default;
    PlaybackControl(const PlaybackControl &) = delete;
    PlaybackControl &operator=(const PlaybackControl &) = delete;

    void cancel();
    bool isCancelled() const;

    // Waits ms milliseconds. Skipped when already cancelled; a cancellation during the
    // wait ends it quietly. Returns false when the playback is cancelled.
    virtual bool sleepMs(quint32 ms);

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_cancelled = false;
};
