#pragma once
// Test double of ModifierWatch: tests set the held flags with hold().

#include "platform/ModifierWatch.h"

class FakeModifierWatch : public ModifierWatch
{
public:
    using ModifierWatch::ModifierWatch;

    int startCount = 0;
    int stopCount = 0;
    PlatformResult startResult;

    PlatformResult start() override
    {
        ++startCount;
        if (startResult.ok())
            m_active = true;
        return startResult;
    }
    void stop() override
    {
        ++stopCount;
        m_active = false;
    }
    bool isActive() const override { return m_active; }
    quint64 currentFlags() const override { return m_flags; }

    // Simulated keyboard: the new set of held flags; reported only while active.
    void hold(quint64 flags)
    {
        m_flags = flags;
        if (m_active)
            Q_EMIT flagsChanged(flags);
    }

    // The watch ends by itself, as when its display connection breaks.
    void lose(const QString &message)
    {
        m_active = false;
        Q_EMIT watchFailed(message);
    }

private:
    bool m_active = false;
    quint64 m_flags = 0;
};
