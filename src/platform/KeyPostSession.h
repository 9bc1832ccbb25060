#pragma once
// One playback of synthetic keys (a shortcut, a macro, a paste). Keys are given as stored
// key codes with stored flags; the session translates them to the keyboard. Before a key is
// posted, the modifier state is brought to exactly the given flags: modifiers the user
// physically holds that are not in the flags are released first, missing ones are pressed
// (and counted as held by the session). Every key the session pressed comes up again in
// releaseAll(), which the destructor of every implementation runs, so no path (error,
// cancellation, exception) leaves a key down. Owned and used by one thread.

#include "platform/PlatformResult.h"

#include <QList>

class KeyPostSession
{
public:
    virtual ~KeyPostSession() = default;
    // Posts one key down or up with exactly these flags. Fails (posting nothing) when the
    // key has no counterpart on this keyboard or the display is gone.
    virtual PlatformResult post(quint16 keyCode, bool down, quint64 flags) = 0;
    // Releases every key still down (last pressed first), then the four modifier keys
    // (Command, Shift, Option, Control), with flags 0.
    virtual void releaseAll() = 0;
    // The stored key codes this session posted down and not yet up, in order of pressing.
    virtual QList<quint16> heldKeys() const = 0;
};
