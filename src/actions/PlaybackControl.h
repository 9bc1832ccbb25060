#pragma once

#include <QString>
#include <QtGlobal>

#include <condition_variable>
#include <mutex>
#include <optional>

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

    // The desktop refused a key event: the first refusal's message is kept (any thread),
    // and the user sees it once the playback has ended.
    void noteFailure(const QString &message);
    std::optional<QString> failure() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_cancelled = false;
    std::optional<QString> m_failure;
};
