#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

#include "actions/RecordedKeyStroke.h"

class KeyRecorderTap;
class QKeyEvent;

// Records a keyboard macro: the keys the user presses and releases during at most ten
// seconds, with the time between them, delivered as a "seq:" macro text. While recording,
// keys are taken from the whole desktop through the platform's recording tap when that
// can start, and otherwise only inside this program; either way they do not reach their
// usual targets. One recorder per shortcut editor; GUI thread only.
class ShortcutRecorder : public QObject
{
Q_OBJECT
    Q_PROPERTY(bool isRecording READ isRecording NOTIFY isRecordingChanged)
    Q_PROPERTY(bool didHitRecordingTimeLimit READ didHitRecordingTimeLimit NOTIFY didHitRecordingTimeLimitChanged)
    Q_PROPERTY(int recordingSecondsRemaining READ recordingSecondsRemaining NOTIFY recordingSecondsRemainingChanged)

public:
    static constexpr int recordingLimitSeconds = 10;
    static constexpr quint32 maximumStrokeDelayMs = 120000;

    // What the recorder works with; the defaults are the real desktop.
    struct Environment
    {
        KeyRecorderTap *tap = nullptr;          // none: in-program recording only
        std::function<bool()> isTrusted;        // may the tap be used at all
        std::function<double()> now;            // absolute time in seconds (the countdown follows it)
        std::function<void()> suspendMainMenu;  // take the main menu away while recording
        std::function<void()> restoreMainMenu;  // put it back (with its edit commands)
        int tickMs = 100;                       // how often the clock is read while recording
    };

    explicit ShortcutRecorder(QObject *parent = nullptr);
    explicit ShortcutRecorder(Environment environment, QObject *parent = nullptr);
    ~ShortcutRecorder() override;

    static Environment desktopEnvironment();

    bool isRecording() const { return m_isRecording; }
    const QList<RecordedKeyStroke> &capturedStrokes() const { return m_capturedStrokes; }
    bool didHitRecordingTimeLimit() const { return m_didHitRecordingTimeLimit; }
    int recordingSecondsRemaining() const { return m_recordingSecondsRemaining; }
    // Whether the desktop-wide tap is taking the keys of this recording.
    bool isUsingTap() const { return m_tapActive; }

    // Receives the finished macro text; called only for a recording with strokes.
    std::function<void(const QString &macro)> onCaptured;

    // Starts a recording when none runs; otherwise finishes it and delivers the macro.
    void toggle();
    // Starts a new recording, ending a running one without delivering it.
    void start();
    // Ends the recording without delivering anything. Safe at any time.
    void stop();
    // Ends the recording because its time is up, and delivers it.
    void finishAtTimeLimit();

    // Adds one stroke with its delay from the previous one; false when not recording.
    bool recordStroke(quint16 keyCode, bool keyDown, quint64 flags);

Q_SIGNALS:
    void isRecordingChanged();
    void capturedStrokesChanged();
    void didHitRecordingTimeLimitChanged();
    void recordingSecondsRemainingChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void finishAndDeliver();
    void handleTapEvent(quint16 keyCode, bool keyDown, quint64 flags);
    void handleLocalKey(QKeyEvent *event);
    void setRecording(bool on);
    void setSecondsRemaining(int seconds);
    void setDidHitLimit(bool hit);
    void followClock();

    Environment m_env;
    bool m_isRecording = false;
    QList<RecordedKeyStroke> m_capturedStrokes;
    bool m_didHitRecordingTimeLimit = false;
    int m_recordingSecondsRemaining = 0;

    bool m_tapActive = false;
    bool m_menuSuspended = false;
    std::optional<double> m_lastStrokeTime;
    double m_startedAt = 0;
    QTimer m_clockTick;
    QList<QMetaObject::Connection> m_tapConnections;
};
