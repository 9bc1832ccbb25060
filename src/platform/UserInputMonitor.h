#pragma once
// Notices whether the user gives any input (a key, a modifier, a button, a drag, the scroll
// wheel) while a synthetic copy is waited for. Keys posted by our own KeyPoster sessions do
// not count. Main thread.

#include "platform/PlatformResult.h"

#include <QObject>

class UserInputMonitor : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~UserInputMonitor() override = default;

    // Starts watching and clears hasInput(). Fails without a display.
    virtual PlatformResult start() = 0;
    // Stops watching; hasInput() keeps its value.
    virtual void stop() = 0;
    // True when input was seen since start().
    virtual bool hasInput() const = 0;

Q_SIGNALS:
    void inputSeen();
};
