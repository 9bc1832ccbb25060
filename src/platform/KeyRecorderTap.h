#pragma once
// The macro recorder's tap: while recording, every key press and release of the keyboard is
// taken (it does not reach the application in front) and reported as a stored key code with
// the stored modifier flags held at that moment. Modifier keys alone are not reported; they
// appear in the flags of the other keys. Keys without a stored key code are not reported.
// Keys are read only between start() and stop(). Main thread only.

#include "platform/PlatformResult.h"

#include <QObject>

class KeyRecorderTap : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~KeyRecorderTap() override = default;

    // Starts taking keys. Fails without a display or when another client holds the keyboard.
    virtual PlatformResult start() = 0;
    // Stops taking keys; safe at any time.
    virtual void stop() = 0;
    virtual bool isRecording() const = 0;

Q_SIGNALS:
    // One key press (down true) or release, flags in ModifierFlags bits.
    void keyEvent(quint16 keyCode, bool down, quint64 flags);
    // Recording ended because the display connection was lost.
    void tapFailed(const QString &message);
};
