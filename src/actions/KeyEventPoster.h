#pragma once

#include <QList>
#include <QtGlobal>

#include <functional>

// The state of one key playback: where its key events go and which keys it has pressed
// and not yet released (in order of pressing). One poster belongs to one playback and is
// used by its worker thread only.
struct KeyEventPoster
{
    // Posts one key event with exactly the given stored flags. Returns false when the
    // event could not be made (the key is not on the keyboard); the playback goes on.
    using Post = std::function<bool(quint16 keyCode, bool keyDown, quint64 flags)>;

    Post eventSource;
    QList<quint16> heldKeys;
};
