#pragma once
#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>

// The one-shot wait behind a debounced save. The coordinator owns its timer, so a
// coordinator that goes away takes its wait with it and nothing fires afterwards.
// Tests hand the coordinator a timer they fire by hand instead of waiting.
class DebounceTimer
{
public:
    virtual ~DebounceTimer() = default;
    // Starts the wait, replacing a wait that is running; onElapsed runs on the thread
    // that owns the timer once the delay has passed.
    virtual void start(std::chrono::nanoseconds delay, std::function<void()> onElapsed) = 0;
    // Stops a running wait; its callback will not run.
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

using DebounceTimerFactory = std::function<std::unique_ptr<DebounceTimer>()>;

// The real wait: a single-shot QTimer of the event loop of the creating thread. A precise
// timer unless told otherwise (a coarse one may fire up to 5 % late, which lets the
// system bundle it with other wake-ups).
class QtDebounceTimer final : public DebounceTimer
{
public:
    explicit QtDebounceTimer(Qt::TimerType type = Qt::PreciseTimer);
    void start(std::chrono::nanoseconds delay, std::function<void()> onElapsed) override;
    void stop() override;
    bool isActive() const override;

    static DebounceTimerFactory factory();

private:
    QTimer m_timer;
    std::function<void()> m_onElapsed;
};
