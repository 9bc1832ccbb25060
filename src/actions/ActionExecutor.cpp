/*
 * Turns a chosen action into key events, a paste, an app launch or a workflow run. Execution of an
 * action starts in execute, which queues shortcuts to a playback service and pastes text directly
 * through the clipboard. The playback functions work on a KeyEventPoster, whose event source sends
 * events through a platform key session and whose held list remembers what is still down.
 * Cancelling makes them return early with keys possibly held, so performShortcut ends by releasing
 * them. Pasting shares a pending snapshot and a clipboard change count with the restoreDone
 * handler, which together decide whose content is put back.
 */
#include "actions/ActionExecutor.h"

#include <QMetaObject>
#include <QThread>
#include <QtDebug>

#include <algorithm>

#include "actions/MacShortcutsRunner.h"
#include "actions/PlaybackControl.h"
#include "actions/QuickOpenLauncher.h"
#include "actions/ShortcutExecutionService.h"
#include "model/ActionItem.h"
#include "platform/Clipboard.h"
#include "platform/KeyPoster.h"
#include "platform/Platform.h"
#include "platform/PlatformResult.h"
#include "platform/TrustProbe.h"

void ActionExecutor::postKey(KeyEventPoster &poster, quint16 keyCode, bool keyDown, quint64 flags)
{
    // The result of the event source is ignored here, so a refused event does not stop a playback;
    // failures are noted by the source itself. removeAll also covers repeated presses: down, down,
    // up of one key leaves no entry behind.
    if (poster.eventSource)
        poster.eventSource(keyCode, keyDown, flags);
    // The held list follows what was asked for, whether or not the event could be made,
    // so the closing release covers it either way.
    if (keyDown)
        poster.heldKeys.append(keyCode);
    else
        poster.heldKeys.removeAll(keyCode);
}

// Lifts held keys in the reverse order of their pressing, so with A pressed before B, B goes up
// first. The codes in modifierReleaseKeyCodes are then released whether or not they are in the
// held list.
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

// Replays recorded strokes with their recorded flags. The first stroke goes out at once, its own
// delay unused; each later one waits its delay first. Keys still down at the end or on cancelling
// are left to the caller to release.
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
        // Only a delay of exactly 0 is raised to the minimum gap; other delays are kept up to the
        // maximum, so a long recorded pause cannot stall the playback beyond it.
        const quint32 delay = stroke.delayMs == 0 ? minimumMacroGapMs
                                                  : std::min(stroke.delayMs, maximumMacroDelayMs);
        control.sleepMs(delay);
        // Checked again because a cancel may arrive during the sleep, and the stroke must then not
        // be posted.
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
        // A return inside this lambda leaves only the current shortcut. After a cancel the loop's
        // own check ends the playback at the next shortcut, and modifiers already pressed stay in
        // the held list for releaseHeldKeys.
        [&] {
            for (const ModifierKey &m : modifierKeys) {
                if (!(shortcut.flags & m.flag))
                    continue;
                if (control.isCancelled())
                    return;
                // Each modifier press carries the flags of the whole combination, so with two
                // modifiers the first press already names both.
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
            // Modifiers go up in the reverse of their pressing order, after the key they modify.
            for (auto it = modifierKeys.crbegin(); it != modifierKeys.crend(); ++it) {
                if (shortcut.flags & it->flag)
                    postKey(poster, it->keyCode, false, 0);
            }
        }();
        if (i + 1 < shortcuts.size())
            control.sleepMs(shortcutGapMs);
    }
}

// Tries the field as a recorded macro first and otherwise as a shortcut sequence. A field that
// yields neither plays nothing.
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
    // Reached on every path, cancelled playbacks included; without it a modifier pressed just
    // before a cancel would stay down.
    releaseHeldKeys(poster);
}

void ActionExecutor::performShortcut(const QString &field, PlaybackControl &control)
{
    KeyEventPoster poster;
    // The event source keeps a plain pointer to control, which therefore has to outlive the
    // poster; here the poster is local and goes first.
    poster.eventSource = sharedEventSource(&control);
    performShortcut(field, poster, control);
}

KeyEventPoster::Post ActionExecutor::sharedEventSource(PlaybackControl *failures)
{
    return eventSource(Platform::shared().keyPoster(), failures);
}

KeyEventPoster::Post ActionExecutor::eventSource(KeyPoster &keys, PlaybackControl *failures)
{
    // One session per playback, owned by the closure (and so by the playback's thread).
    // The session also lifts keys the user physically holds that are not part of a
    // stroke's flags, so they never merge into the posted combination.
    std::shared_ptr<KeyPostSession> session = keys.openSession();
    return [session, failures](quint16 keyCode, bool keyDown, quint64 flags) {
        const PlatformResult result = session->post(keyCode, keyDown, flags);
        if (!result.ok() && failures)
            failures->noteFailure(result.message());
        return result.ok();
    };
}

ActionExecutor::ActionExecutor(Services services, QObject *parent)
    : QObject(parent), m_s(std::move(services))
{
    // Without a supplied pause, pasting sleeps on the calling thread.
    if (!m_s.pause)
        m_s.pause = [](quint32 ms) { QThread::msleep(ms); };
    if (m_s.shortcuts) {
        connect(m_s.shortcuts, &ShortcutExecutionService::playbackFailed, this,
                [this](const QUuid &id, const QString &message) {
                    // The title is looked up when the failure arrives, so the failure must come
                    // before playbackEnded, which removes the entry; afterwards the title would be
                    // empty.
                    if (m_s.showFailure)
                        m_s.showFailure(m_playbackTitles.value(id), playbackFailurePrefix() + message);
                });
        connect(m_s.shortcuts, &ShortcutExecutionService::playbackEnded, this,
                [this](const QUuid &id) { m_playbackTitles.remove(id); });
    }
    if (m_s.clipboard) {
        connect(m_s.clipboard, &Clipboard::restoreDone, this, [this](bool) {
            // Once nothing of ours is on the clipboard any more, the saved content has
            // served its purpose.
            if (m_s.clipboard->changeCount() != m_pastedChangeCount)
                m_pendingSnapshot.reset();
        });
    }
}

// Only shortcuts and text need the trust check, since they post keys. Missing content ends the
// call before anything is counted.
void ActionExecutor::execute(const ActionItem &item)
{
    // The count and the hand-over run from the event loop, after this call returns.
    auto later = [this](std::function<void()> step) {
        // With this as the context object, a queued step is dropped if the executor is destroyed
        // first.
        QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
    };
    auto count = [this](const QString &key) {
        if (m_s.countUse)
            m_s.countUse(key);
    };
    // Without a trust probe the executor counts as trusted.
    const bool trusted = !m_s.trust || m_s.trust->isTrusted();

    switch (item.type) {
    case ActionType::shortcut: {
        if (!trusted) {
            if (m_s.requestTrust)
                m_s.requestTrust();
            return;
        }
        if (!item.shortcut)
            return;
        const QUuid id = item.id;
        const QString shortcut = *item.shortcut;
        const QString title = item.label;
        // Captures copies, because the item reference may no longer be valid when the step runs.
        later([this, count, id, shortcut, title] {
            count(QStringLiteral("shortcut"));
            if (m_s.shortcuts) {
                // While a playback of this id is running, its title stays the one it started with.
                if (!m_s.shortcuts->isRunning(id))
                    m_playbackTitles.insert(id, title);
                m_s.shortcuts->run(id, shortcut);
            }
        });
        return;
    }
    case ActionType::text: {
        if (!trusted) {
            if (m_s.requestTrust)
                m_s.requestTrust();
            return;
        }
        if (!item.content || item.content->isEmpty())
            return;
        later([count] { count(QStringLiteral("text")); });
        // Runs before execute returns, pauses included, whereas the count waits for the event
        // loop.
        pasteText(*item.content, item.label);
        return;
    }
    case ActionType::openApp: {
        const ActionItem copy = item;
        later([this, count, copy] {
            count(QStringLiteral("open_app"));
            if (m_s.quickOpen)
                m_s.quickOpen(copy);
        });
        return;
    }
    case ActionType::macShortcut: {
        if (!item.workflowName)
            return;
        later([count] { count(QStringLiteral("mac_shortcut")); });
        if (m_s.runMacShortcut)
            m_s.runMacShortcut(*item.workflowName);
        return;
    }
    case ActionType::shellScript:
    case ActionType::monitor:
    case ActionType::stickyNote:
        return;
    }
}

void ActionExecutor::pasteText(const QString &text, const QString &title)
{
    if (!m_s.clipboard || !m_s.keyPoster)
        return;
    Clipboard &clipboard = *m_s.clipboard;

    // A second paste before the first one's restore keeps the first snapshot: the
    // clipboard then still holds our own pasted text, not the user's content.
    std::optional<ClipboardSnapshot> snapshot;
    // An equal count means nothing has replaced our text. If the last paste left count 7 and it is
    // still 7, the earlier snapshot is reused; if a copy by the user has changed it, a new
    // snapshot is taken.
    if (m_pendingSnapshot && clipboard.changeCount() == m_pastedChangeCount)
        snapshot = m_pendingSnapshot;
    else
        snapshot = clipboard.snapshot(true);

    clipboard.writeText(text);
    // Read before the pause, so that a write by another program during it is not mistaken for
    // ours.
    const quint64 changeCount = clipboard.changeCount();
    m_s.pause(pasteWritePauseMs);

    std::optional<QString> refused;
    {
        std::unique_ptr<KeyPostSession> session = m_s.keyPoster->openSession();
        auto post = [&](quint16 keyCode, bool keyDown, quint64 flags) {
            const PlatformResult result = session->post(keyCode, keyDown, flags);
            // Keeps the first refusal only. Later events are still posted, so the releases go out
            // even when a press was refused.
            if (!result.ok() && !refused)
                refused = result.message();
        };
        // Command-V, which the platform presses as Ctrl+V.
        post(ModifierFlags::CommandKeyCode, true, ModifierFlags::Command);
        m_s.pause(modifierPauseMs);
        post(ModifierFlags::VKeyCode, true, ModifierFlags::Command);
        post(ModifierFlags::VKeyCode, false, ModifierFlags::Command);
        m_s.pause(keyPauseMs);
        post(ModifierFlags::CommandKeyCode, false, 0);
    }
    if (refused && m_s.showFailure) {
        // Shown from the event loop: the restore below is scheduled first.
        const QString text = pasteFailurePrefix() + *refused;
        QMetaObject::invokeMethod(this, [this, title, text] { m_s.showFailure(title, text); },
                                  Qt::QueuedConnection);
    }

    if (!snapshot) {
        // The earlier content could not be read whole: putting back a part of it would
        // lose the rest, so the pasted text stays.
        m_pendingSnapshot.reset();
        return;
    }
    // Both values are set before the restore is requested, so the restoreDone handler and the next
    // paste compare against this paste.
    m_pendingSnapshot = snapshot;
    m_pastedChangeCount = changeCount;
    clipboard.restoreAfterPaste(*snapshot, changeCount, pasteRestoreDelayMs, pasteRestoreMaxWaitMs);
}
