#pragma once
// Test double of PointerMotionWatch: tests move the pointer with move().

#include "platform/PointerMotionWatch.h"

class FakePointerMotionWatch : public PointerMotionWatch
{
public:
    using PointerMotionWatch::PointerMotionWatch;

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

    void move(QPointF p)
    {
        if (m_active)
            Q_EMIT moved(p);
    }

    // The watch ends by itself, as when its display connection breaks.
    void lose(const QString &message)
    {
        m_active = false;
        Q_EMIT watchFailed(message);
    }

private:
    bool m_active = false;
};
