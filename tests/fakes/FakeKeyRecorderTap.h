/*
 * Keeps a recording flag that start() sets only when startResult is ok, and that stop() or a
 * simulated connection loss clears. Start calls are counted even when they fail.
 */
#pragma once
// Test double of KeyRecorderTap: tests type keys with type(); they are reported only while
// recording.

#include "platform/KeyRecorderTap.h"

class FakeKeyRecorderTap : public KeyRecorderTap
{
public:
    using KeyRecorderTap::KeyRecorderTap;

    int startCount = 0;
    int stopCount = 0;
    PlatformResult startResult;

    PlatformResult start() override
    {
        ++startCount;
        if (startResult.ok())
            m_recording = true;
        return startResult;
    }
    void stop() override
    {
        ++stopCount;
        m_recording = false;
    }
    bool isRecording() const override { return m_recording; }

    void type(quint16 keyCode, bool down, quint64 flags)
    {
        if (m_recording)
            Q_EMIT keyEvent(keyCode, down, flags);
    }
    void loseConnection(const QString &message)
    {
        // Cleared before the signal, so a handler already sees recording as ended; stopCount does
        // not change.
        m_recording = false;
        Q_EMIT tapFailed(message);
    }

private:
    bool m_recording = false;
};
