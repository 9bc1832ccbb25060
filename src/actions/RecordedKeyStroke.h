#pragma once

#include <QByteArray>
#include <QList>
#include <QtGlobal>
#include <optional>

// One raw key event of a recorded macro: which key, pressed or released, the modifier
// flags to post with it, and how long to wait after the previous event. The key code and
// flag values are the portable stored ones (see ShortcutParser), translated to the local
// keyboard only when posting.
struct RecordedKeyStroke
{
    quint16 keyCode = 0;
    bool keyDown = false;
    quint64 flags = 0;
    // Milliseconds to wait before this event, measured from the previous one. The first
    // stroke's value is not used when playing; 0 means the player's minimum gap.
    quint32 delayMs = 0;

    friend bool operator==(const RecordedKeyStroke &, const RecordedKeyStroke &) = default;

    // Compact JSON array, one object per stroke with the keys "keyCode", "keyDown",
    // "flags" and "delayMs" in that order.
    static QByteArray encodeList(const QList<RecordedKeyStroke> &strokes);
    // Reads such an array. "keyCode", "keyDown" and "flags" are required, "delayMs" may
    // be missing or null (0); other keys are ignored. Wrong types, a number outside its
    // field's range or anything that is not an array of objects gives nothing.
    static std::optional<QList<RecordedKeyStroke>> decodeList(const QByteArray &json);
};
