#pragma once
// Tells the user that a wake watch (the wake button, the wake modifier keys) cannot be
// watched: the reason, that this wake opens no wheel until then, and that Kestavon keeps
// trying. Shown from the event loop, since the alert runs a loop of its own and the
// failure may come while the program starts. WakeWatchRetry paces the tries.
#include <QObject>
#include <QString>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <utility>

using WakeFailureAlert = std::function<void(const QString &title, const QString &text)>;

inline void showWakeWatchFailure(QObject *context, const WakeFailureAlert &show, const QString &title,
                                 const QString &reason, const QString &wakeName)
{
    const QString text = reason + QStringLiteral("\n在此之前%1不会打开轮盘；Kestavon 会自动重试。").arg(wakeName);
    QMetaObject::invokeMethod(
        context, [show, title, text] {
            if (show)
                show(title, text);
        },
        Qt::QueuedConnection);
}

// The retries of a wake watch that failed: a single-shot timer whose interval is short at
// first (a window manager that is starting holds a button or the keys only briefly), then
// doubles up to a cheap steady poll; and whether the user was already told of this run of
// failures. reset() ends the run: the next failure starts short again and is told again.
class WakeWatchRetry
{
public:
    static constexpr int firstIntervalMs = 250;
    static constexpr int longestIntervalMs = 4000;

    // Calls retry on context's thread at each timeout.
    template <typename Retry>
    WakeWatchRetry(QObject *context, Retry retry)
    {
        m_timer.setSingleShot(true);
        QObject::connect(&m_timer, &QTimer::timeout, context, std::move(retry));
    }

    // Starts the timer with the next interval of this run of failures.
    void scheduleNext()
    {
        m_intervalMs = m_intervalMs ? std::min(2 * m_intervalMs, longestIntervalMs) : firstIntervalMs;
        m_timer.start(m_intervalMs);
    }
    // Starts the timer with the first interval again, in the same run of failures.
    void scheduleFirst()
    {
        m_intervalMs = firstIntervalMs;
        m_timer.start(m_intervalMs);
    }
    // Stops the timer; the run of failures goes on.
    void stopTimer() { m_timer.stop(); }
    // Stops the timer and ends the run of failures.
    void reset()
    {
        m_timer.stop();
        m_intervalMs = 0;
        m_told = false;
    }
    bool isActive() const { return m_timer.isActive(); }
    // Whether the retries have slowed to their steady poll.
    bool reachedLongestInterval() const { return m_intervalMs >= longestIntervalMs; }
    // True once per run of failures: the caller tells the user now.
    bool tellOnce() { return !std::exchange(m_told, true); }

private:
    QTimer m_timer;
    int m_intervalMs = 0;
    bool m_told = false;
};
