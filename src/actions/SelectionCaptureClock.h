#pragma once
// Time and short waits of a text capture (the modifier wait and the clipboard poll).
// The program uses the steady clock and Qt timers; tests step a clock of their own.
#include <QObject>

#include <functional>

class SelectionCaptureClock
{
public:
    virtual ~SelectionCaptureClock() = default;
    // Milliseconds of a monotonic clock.
    virtual qint64 nowMs() const = 0;
    // Calls `fn` on `context`'s thread after `ms` milliseconds, unless `context` is gone.
    virtual void after(int ms, QObject *context, std::function<void()> fn) = 0;

    // The program's clock.
    static SelectionCaptureClock &steady();
};
