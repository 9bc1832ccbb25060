#include "actions/ActionExecutor.h"

#include <algorithm>

#include "actions/PlaybackControl.h"

void ActionExecutor::postKey(KeyEventPoster &poster, quint16 keyCode, bool keyDown, quint64 flags)
{
    if (poster.eventSource)
        poster.eventSource(keyCode, keyDown, flags);
    // The held list follows what was asked for, whether or not the event could be made,
    // so the closing release covers it either way.
    if (keyDown)
        poster.heldKeys.append(keyCode);
    else
        poster.heldKeys.removeAll(keyCode);
}

void ActionExecutor::releaseHeldKeys(KeyEventPoster &poster)
{
    const QList<quint16> held = poster.heldKeys;
    for (auto it = held.crbegin(); it != held.crend(); ++it) {
        if (poster.eventSource)
            poster.eventSource(*it, false, 0);
    }
    poster.heldKeys.clear();
    for (quint16 code : modifierReleaseKeyCodes) {
        if (poster.eventSource)
            poster.eventSource(code, false, 0);
    }
}

void ActionExecutor::playMacro(const QList<RecordedKeyStroke> &strokes, KeyEventPoster &poster,
                               PlaybackControl &control)
{
    if (strokes.isEmpty() || control.isCancelled())
        return;
    const RecordedKeyStroke &first = strokes.first();
    postKey(poster, first.keyCode, first.keyDown, first.flags);
    for (qsizetype i = 1; i < strokes.size(); ++i) {
        const RecordedKeyStroke &stroke = strokes[i];
        if (control.isCancelled())
            return;
        const quint32 delay = stroke.delayMs == 0 ? minimumMacroGapMs
                                                  : std::min(stroke.delayMs, maximumMacroDelayMs);
        control.sleepMs(delay);
        if (control.isCancelled())
            return;
        postKey(poster, stroke.keyCode, stroke.keyDown, stroke.flags);
    }
}

void ActionExecutor::playShortcuts(const QList<ParsedShortcut> &shortcuts, KeyEventPoster &poster,
                                   PlaybackControl &control)
{
    for (qsizetype i = 0; i < shortcuts.size(); ++i) {
        const ParsedShortcut &shortcut = shortcuts[i];
        if (control.isCancelled())
            return;
        [&] {
            for (const ModifierKey &m : modifierKeys) {
                if (!(shortcut.flags & m.flag))
                    continue;
                if (control.isCancelled())
                    return;
                postKey(poster, m.keyCode, true, shortcut.flags);
            }
            control.sleepMs(modifierPauseMs);
            if (control.isCancelled())
                return;
            postKey(poster, shortcut.keyCode, true, shortcut.flags);
            postKey(poster, shortcut.keyCode, false, shortcut.flags);
            control.sleepMs(keyPauseMs);
            if (control.isCancelled())
                return;
            for (auto it = modifierKeys.crbegin(); it != modifierKeys.crend(); ++it) {
                if (shortcut.flags & it->flag)
                    postKey(poster, it->keyCode, false, 0);
            }
        }();
        if (i + 1 < shortcuts.size())
            control.sleepMs(shortcutGapMs);
    }
}

void ActionExecutor::performShortcut(const QString &field, KeyEventPoster &poster,
                                     PlaybackControl &control)
{
    if (const auto strokes = ShortcutParser::decodeMacro(field)) {
        playMacro(*strokes, poster, control);
    } else {
        const QList<ParsedShortcut> shortcuts = ShortcutParser::parseSequence(field);
        if (!shortcuts.isEmpty())
            playShortcuts(shortcuts, poster, control);
    }
    releaseHeldKeys(poster);
}

void ActionExecutor::performShortcut(const QString &field, PlaybackControl &control)
{
    KeyEventPoster poster;
    poster.eventSource = sharedEventSource();
    performShortcut(field, poster, control);
}

KeyEventPoster::Post ActionExecutor::sharedEventSource()
{
    return {};
}
