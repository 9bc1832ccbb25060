/*
 * Answers hasInput() from a flag that userActs() sets while the monitor is active and the next
 * successful start() clears.
 */
#pragma once
// Test double of UserInputMonitor: tests report input with userActs().

#include "platform/UserInputMonitor.h"

class FakeUserInputMonitor : public UserInputMonitor
{
public:
    using UserInputMonitor::UserInputMonitor;

    int startCount = 0;
    int stopCount = 0;
    PlatformResult startResult;

    PlatformResult start() override
    {
        ++startCount;
        // A refused start is counted but changes neither flag, so a monitor already running stays
        // active.
        if (!startResult.ok())
            return startResult;
        m_active = true;
        m_seen = false;
        return {};
    }
    void stop() override
    {
        ++stopCount;
        // m_seen stays, so hasInput() still answers after the stop.
        m_active = false;
    }
    bool hasInput() const override { return m_seen; }
    bool isActive() const { return m_active; }

    void userActs()
    {
        if (!m_active)
            return;
        m_seen = true;
        Q_EMIT inputSeen();
    }

private:
    bool m_active = false;
    bool m_seen = false;
};
