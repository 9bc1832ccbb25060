#pragma once

#include <QList>
#include <QString>

#include <array>

#include "actions/KeyEventPoster.h"
#include "actions/RecordedKeyStroke.h"
#include "actions/ShortcutParser.h"

class PlaybackControl;

// Makes a released wheel sector act: dispatch by the action's kind, the playback of
// shortcuts and recorded macros, and text pasting through the clipboard.
class ActionExecutor
{
public:
    struct ModifierKey
    {
        quint64 flag;
        quint16 keyCode;
    };
    // Command, Shift, Option, Control: pressed in this order, released in reverse.
    static constexpr std::array<ModifierKey, 4> modifierKeys = {{
        {ShortcutParser::CommandFlag, 55},
        {ShortcutParser::ShiftFlag, 56},
        {ShortcutParser::OptionFlag, 58},
        {ShortcutParser::ControlFlag, 59},
    }};
    // Released, in this order, at the end of every playback.
    static constexpr std::array<quint16, 4> modifierReleaseKeyCodes = {55, 56, 58, 59};

    static constexpr quint32 modifierPauseMs = 20;
    static constexpr quint32 keyPauseMs = 20;
    static constexpr quint32 shortcutGapMs = 80;
    static constexpr quint32 minimumMacroGapMs = 12;
    // A macro's stored delay is capped to this when played, so that a damaged or
    // hand-edited macro cannot keep a playback (and its held keys) waiting for days. The
    // recorder never stores more.
    static constexpr quint32 maximumMacroDelayMs = 120000;

    // Plays a shortcut field: a recorded macro, or ";"-separated combinations. Returns
    // when the playback has ended, normally or by cancellation; keys it pressed are
    // released on every path.
    static void performShortcut(const QString &field, KeyEventPoster &poster,
                                PlaybackControl &control);
    // The same with a fresh poster on the desktop's key events (any thread).
    static void performShortcut(const QString &field, PlaybackControl &control);
    // Where the shared playbacks post their keys.
    static KeyEventPoster::Post sharedEventSource();
    static void postKey(KeyEventPoster &poster, quint16 keyCode, bool keyDown, quint64 flags);
    static void releaseHeldKeys(KeyEventPoster &poster);
    static void playMacro(const QList<RecordedKeyStroke> &strokes, KeyEventPoster &poster,
                          PlaybackControl &control);
    static void playShortcuts(const QList<ParsedShortcut> &shortcuts, KeyEventPoster &poster,
                              PlaybackControl &control);
};
