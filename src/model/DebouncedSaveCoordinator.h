#pragma once
#include "model/DebounceTimer.h"

#include <QObject>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

// Coalesces saves: every change only schedules a save, and the saves run once the changes
// have paused for the delay. Values wait by key (keyOf; without one, every value has the
// same key): a value scheduled replaces the pending value of its own key only, so values of
// several keys (the edits of several profiles) wait side by side. The owner supplies the
// save operation, which tells whether a value reached the disk: a value it could not save
// stays pending (without a wait) until a later flush saves it, unless a newer value of its
// key was scheduled meanwhile. Every flush tries every pending value: there is one way to
// the disk, and a failed save is retried by whatever flushes next. Everything runs on the
// thread that owns the coordinator (the GUI thread). Destroying the coordinator drops the
// pending values unsaved, so owners flush before they go away.
template <typename Value, typename Key = std::monostate>
class DebouncedSaveCoordinator
{
public:
    // True when the value was saved (or needs no saving); false keeps it pending.
    using SaveOperation = std::function<bool(const Value &)>;
    using KeyOf = std::function<Key(const Value &)>;

    static constexpr std::uint64_t defaultDelayNanoseconds = 250'000'000;

    explicit DebouncedSaveCoordinator(SaveOperation save,
                                      DebounceTimerFactory timerFactory = QtDebounceTimer::factory(),
                                      std::uint64_t delayNanoseconds = defaultDelayNanoseconds, KeyOf keyOf = {})
        : m_delayNanoseconds(delayNanoseconds)
        , m_save(std::move(save))
        , m_keyOf(keyOf ? std::move(keyOf) : KeyOf([](const Value &) { return Key(); }))
        , m_timerFactory(std::move(timerFactory))
    {
    }

    DebouncedSaveCoordinator(const DebouncedSaveCoordinator &) = delete;
    DebouncedSaveCoordinator &operator=(const DebouncedSaveCoordinator &) = delete;

    std::uint64_t delayNanoseconds() const { return m_delayNanoseconds; }
    // The value waiting under key (the one value, for values without keys); none when
    // nothing waits there.
    std::optional<Value> pendingValue(const Key &key = Key()) const
    {
        const auto it = find(key);
        return it == m_pending.end() ? std::nullopt : std::optional<Value>(*it);
    }
    bool hasPendingValues() const { return !m_pending.empty(); }
    // Whether a wait for the pending saves is running.
    bool hasPendingTask() const { return m_task && m_task->isActive(); }

    // Makes the value the pending one of its key (an earlier pending value of that key is
    // never saved) and restarts the wait.
    void schedule(Value value)
    {
        const auto it = find(m_keyOf(value));
        if (it != m_pending.end())
            *it = std::move(value);
        else
            m_pending.push_back(std::move(value));
        if (!m_task)
            m_task = m_timerFactory();
        // Restarting replaces the earlier wait: at most one wait is ever running.
        m_task->start(std::chrono::nanoseconds(m_delayNanoseconds), [this] { flush(); });
    }

    // Saves every pending value now, one key after the other; each value waits in its place
    // until its own save, so a change made to the pending values meanwhile (updatePending)
    // reaches it. False when a value could not be saved: it is pending again (a value of its
    // key scheduled during the flush takes its place, and waits for the next flush).
    bool flush()
    {
        if (m_task)
            m_task->stop();
        bool allSaved = true;
        std::vector<Key> tried;
        for (;;) {
            const auto it = std::find_if(m_pending.begin(), m_pending.end(), [&](const Value &v) {
                return std::find(tried.begin(), tried.end(), m_keyOf(v)) == tried.end();
            });
            if (it == m_pending.end())
                break;
            Value value = std::move(*it);
            m_pending.erase(it);
            const Key key = m_keyOf(value);
            tried.push_back(key);
            if (m_save(value))
                continue;
            allSaved = false;
            if (find(key) == m_pending.end())
                m_pending.push_back(std::move(value));
        }
        return allSaved;
    }

    // Forgets every pending value and stops the wait; nothing is saved.
    void cancel()
    {
        if (m_task)
            m_task->stop();
        m_pending.clear();
    }
    // Forgets the pending value of one key; the others keep waiting.
    void cancel(const Key &key)
    {
        if (const auto it = find(key); it != m_pending.end())
            m_pending.erase(it);
        if (m_pending.empty() && m_task)
            m_task->stop();
    }

    // Changes every pending value in place (to carry what changed since it was scheduled).
    void updatePending(const std::function<void(Value &)> &change)
    {
        for (Value &v : m_pending)
            change(v);
    }

    // Flush now, as an owner does when it closes: stop the wait, then save.
    bool flushNow() { return flush(); }

    // Cancels the pending saves whenever the sender emits the signal (for example the
    // store's notification that a full backup was restored: an edit made before it must
    // never be written over the restored files). The connection ends with the coordinator.
    template <typename Sender, typename Signal>
    void cancelWhen(const Sender *sender, Signal signal)
    {
        QObject::connect(sender, signal, &m_context, [this] { cancel(); });
    }

private:
    typename std::vector<Value>::iterator find(const Key &key)
    {
        return std::find_if(m_pending.begin(), m_pending.end(), [&](const Value &v) { return m_keyOf(v) == key; });
    }
    typename std::vector<Value>::const_iterator find(const Key &key) const
    {
        return std::find_if(m_pending.begin(), m_pending.end(), [&](const Value &v) { return m_keyOf(v) == key; });
    }

    std::uint64_t m_delayNanoseconds;
    SaveOperation m_save;
    KeyOf m_keyOf;
    DebounceTimerFactory m_timerFactory;
    std::vector<Value> m_pending; // one per key
    std::unique_ptr<DebounceTimer> m_task;
    QObject m_context; // receiver of cancelWhen connections; declared last, destroyed first
};
