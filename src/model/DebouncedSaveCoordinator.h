#pragma once
#include "model/DebounceTimer.h"

#include <QObject>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

// Coalesces saves: every change only schedules a save, and the save runs once the
// changes have paused for the delay, with the last value scheduled. The owner supplies
// the save operation, which tells whether the value reached the disk: a value it could
// not save stays pending (without a wait) and is saved again by the next flush, unless
// a newer value was scheduled meanwhile. Everything runs on the thread that owns the
// coordinator (the GUI thread). Destroying the coordinator drops a pending value
// unsaved, so owners flush before they go away.
template <typename Value>
class DebouncedSaveCoordinator
{
public:
    // True when the value was saved (or needs no saving); false keeps it pending.
    using SaveOperation = std::function<bool(const Value &)>;

    static constexpr std::uint64_t defaultDelayNanoseconds = 250'000'000;

    explicit DebouncedSaveCoordinator(SaveOperation save,
                                      DebounceTimerFactory timerFactory = QtDebounceTimer::factory(),
                                      std::uint64_t delayNanoseconds = defaultDelayNanoseconds)
        : m_delayNanoseconds(delayNanoseconds)
        , m_save(std::move(save))
        , m_timerFactory(std::move(timerFactory))
    {
    }

    DebouncedSaveCoordinator(const DebouncedSaveCoordinator &) = delete;
    DebouncedSaveCoordinator &operator=(const DebouncedSaveCoordinator &) = delete;

    std::uint64_t delayNanoseconds() const { return m_delayNanoseconds; }
    const std::optional<Value> &pendingValue() const { return m_pendingValue; }
    // Whether a wait for the pending save is running.
    bool hasPendingTask() const { return m_task && m_task->isActive(); }

    // Makes the value the pending one (an earlier pending value is never saved) and
    // restarts the wait.
    void schedule(Value value)
    {
        m_pendingValue = std::move(value);
        if (!m_task)
            m_task = m_timerFactory();
        // Restarting replaces the earlier wait: at most one wait is ever running.
        m_task->start(std::chrono::nanoseconds(m_delayNanoseconds), [this] { flush(); });
    }

    // Saves the pending value now, if there is one. False when it could not be saved: it
    // is then pending again (a value scheduled during the save takes its place).
    bool flush()
    {
        if (!m_pendingValue)
            return true;
        Value value = std::move(*m_pendingValue);
        m_pendingValue.reset();
        if (m_task)
            m_task->stop();
        if (m_save(value))
            return true;
        if (!m_pendingValue)
            m_pendingValue = std::move(value);
        return false;
    }

    // Forgets the pending value and stops the wait; nothing is saved.
    void cancel()
    {
        if (m_task)
            m_task->stop();
        m_pendingValue.reset();
    }

    // Flush now, as an owner does when it closes: stop the wait, then save.
    bool flushNow()
    {
        if (m_task)
            m_task->stop();
        return flush();
    }

    // Cancels the pending save whenever the sender emits the signal (for example the
    // store's notification that a full backup was restored: an edit made before it must
    // never be written over the restored files). The connection ends with the coordinator.
    template <typename Sender, typename Signal>
    void cancelWhen(const Sender *sender, Signal signal)
    {
        QObject::connect(sender, signal, &m_context, [this] { cancel(); });
    }

private:
    std::uint64_t m_delayNanoseconds;
    SaveOperation m_save;
    DebounceTimerFactory m_timerFactory;
    std::optional<Value> m_pendingValue;
    std::unique_ptr<DebounceTimer> m_task;
    QObject m_context; // receiver of cancelWhen connections; declared last, destroyed first
};
