#pragma once
// Test double of MouseWakeWatch: records start/stop/replay calls; tests drive the gesture
// with press()/drag()/release().

#include "platform/MouseWakeWatch.h"

#include <QList>

class FakeMouseWakeWatch : public MouseWakeWatch
{
public:
    using MouseWakeWatch::MouseWakeWatch;

    // What it was asked.
    QList<int> startedButtons;          // every start() argument, in order
    int stopCount = 0;
    int replayClickCount = 0;
    QList<QPointF> replayedPresses;     // presses the filter replayed at once
    // What it answers.
    PlatformResult startResult;
    PlatformResult replayResult;

    PlatformResult start(int storedButtonNumber) override
    {
        startedButtons << storedButtonNumber;
        if (!startResult.ok())
            return startResult;
        m_button = storedButtonNumber;
        return {};
    }
    void stop() override
    {
        ++stopCount;
        m_button = 0;
    }
    bool isActive() const override { return m_button != 0; }
    int buttonNumber() const override { return m_button; }
    void setPressFilter(PressFilter filter) override { m_filter = std::move(filter); }
    PlatformResult replayClick() override
    {
        ++replayClickCount;
        // Like the real watch: the grab is lifted for the click, and when it cannot be
        // taken again the watch is no longer active.
        if (replayResult.code() == PlatformError::Code::GrabFailed)
            m_button = 0;
        return replayResult;
    }

    // Simulated user input (only while active, like the real grab).
    void press(QPointF p)
    {
        if (!isActive())
            return;
        if (m_filter && m_filter(p) == PressDecision::ReplayNow) {
            replayedPresses << p;
            Q_EMIT pressReplayed(p);
            return;
        }
        Q_EMIT pressed(p);
    }
    void drag(QPointF p)
    {
        if (isActive())
            Q_EMIT dragged(p);
    }
    void release(QPointF p)
    {
        if (isActive())
            Q_EMIT released(p);
    }
    void loseConnection(const QString &message)
    {
        m_button = 0;
        Q_EMIT watchFailed(message);
    }

private:
    int m_button = 0;
    PressFilter m_filter;
};
