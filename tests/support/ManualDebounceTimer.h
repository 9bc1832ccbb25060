#pragma once
// A debounce timer that fires only when the test says so: start() keeps the callback in
// the slot the test holds (and the delay it was asked for), stop() empties it. The wait
// runs while its callback is in the slot: a test that takes the callback out to call it
// (std::exchange(slot, nullptr)()) ends the wait as the real timer would.
#include <chrono>
#include <functional>
#include <memory>

#include "model/DebounceTimer.h"

namespace kvtest {

struct ManualTimer final : DebounceTimer
{
    explicit ManualTimer(std::function<void()> *slot) : m_slot(slot) {}
    void start(std::chrono::nanoseconds delay, std::function<void()> onElapsed) override
    {
        *m_slot = std::move(onElapsed);
        m_active = true;
        lastDelay = delay;
    }
    void stop() override
    {
        m_active = false;
        *m_slot = nullptr;
    }
    bool isActive() const override { return m_active && *m_slot; }
    std::function<void()> *m_slot;
    bool m_active = false;
    std::chrono::nanoseconds lastDelay{0};
};

// The timers a factory makes for the code under test, all with one slot: `fire` holds the
// callback of the one started last, `last` is the one made last (see its lastDelay).
struct ManualTimers
{
    std::function<void()> fire;
    ManualTimer *last = nullptr;

    DebounceTimerFactory factory()
    {
        return [this]() -> std::unique_ptr<DebounceTimer> {
            auto timer = std::make_unique<ManualTimer>(&fire);
            last = timer.get();
            return timer;
        };
    }
};

} // namespace kvtest
