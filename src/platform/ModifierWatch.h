#pragma once
// Reports the state of the modifier keys as stored flag bits (ModifierFlags: Command = Ctrl,
// Control = Super, Option = Alt, Shift; Caps Lock as 0x10000). Uses the keyboard state only,
// never the typed keys. Main thread only.

#include "platform/PlatformResult.h"

#include <QObject>

class ModifierWatch : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~ModifierWatch() override = default;

    // Starts reporting changes through flagsChanged(). Idempotent.
    virtual PlatformResult start() = 0;
    // Stops reporting. Idempotent.
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // The modifier flags held right now (asks the server; works without start()).
    virtual quint64 currentFlags() const = 0;

Q_SIGNALS:
    // The held modifiers changed; flags are the whole new set.
    void flagsChanged(quint64 flags);
    // Watching ended because the display connection was lost.
    void watchFailed(const QString &message);
};
