#pragma once
// A debounce timer that fires only when the test says so: start() keeps the callback in
// the slot the test holds, stop() empties it.
#include <functional>

#include "model/DebounceTimer.h"

namespace kvtest {

struct ManualTimer final : DebounceTimer
{
    explicit ManualTimer(std::function<void()> *slot) : m_slot(slot) {}
    void start(std::chrono::nanoseconds, std::function<void()> onElapsed) override
    {
        *m_slot = std::move(onElapsed);
        m_active = true;
    }
    void stop() override
    {
        m_active = false;
        *m_slot = nullptr;
    }
    bool isActive() const override { return m_active; }
    std::function<void()> *m_slot;
    bool m_active = false;
};

} // namespace kvtest
