#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <array>
#include <functional>
#include <optional>

#include "actions/KeyEventPoster.h"
#include "actions/RecordedKeyStroke.h"
#include "actions/ShortcutParser.h"
#include "model/ModifierFlags.h"
#include "platform/ClipboardSnapshot.h"

class ActionItem;
class Clipboard;
class KeyPoster;
class PlaybackControl;
class ShortcutExecutionService;
class TrustProbe;

// Makes a released wheel sector act: dispatch by the action's kind, the playback of
// shortcuts and recorded macros, and text pasting through the clipboard.
class ActionExecutor : public QObject
{
Q_OBJECT
public:
    // What the dispatch works with; shared() uses the real desktop and services.
    struct Services
    {
        KeyPoster *keyPoster = nullptr;
        Clipboard *clipboard = nullptr;
        TrustProbe *trust = nullptr;
        ShortcutExecutionService *shortcuts = nullptr;
        std::function<void(const ActionItem &)> quickOpen;
        std::function<void(const QString &workflowName)> runMacShortcut;
        // Adds one to today's use counter of an action kind.
        std::function<void(const QString &counterKey)> countUse;
        // Called instead of posting or pasting while synthetic input is not allowed.
        std::function<void()> requestTrust;
        // Shows a failed run to the user: the alert's title (the action's label, may be
        // empty) and the text with the desktop's own message.
        std::function<void(const QString &title, const QString &text)> showFailure;
        // Blocks the calling (GUI) thread for the pauses of a paste.
        std::function<void(quint32 ms)> pause;
    };

    explicit ActionExecutor(Services services, QObject *parent = nullptr);
    static ActionExecutor &shared();

    // Runs a released sector's action for the application in front. GUI thread; never
    // given a shell script (the wheel sends those to the script service).
    void execute(const ActionItem &item);
    // Pastes the text into the application in front through the clipboard and puts the
    // earlier clipboard content back afterwards. GUI thread; holds it for 70 ms.
    // A refused key event is shown with title (the action's label).
    void pasteText(const QString &text, const QString &title = QString());

    // The texts of failed runs, before the desktop's own message.
    static QString playbackFailurePrefix() { return QStringLiteral("按键发送失败："); }
    static QString pasteFailurePrefix() { return QStringLiteral("粘贴失败："); }
    // Shown when the desktop offers no synthetic input at all.
    static QString noSyntheticInputText()
    {
        return QStringLiteral("显示服务器不提供模拟输入（XTest），动作未执行。");
    }

    static constexpr quint32 pasteWritePauseMs = 30;
    static constexpr int pasteRestoreDelayMs = 200;
    // How long a restore waits for the target to fetch the pasted text.
    static constexpr int pasteRestoreMaxWaitMs = 2000;

    struct ModifierKey
    {
        quint64 flag;
        quint16 keyCode;
    };
    // Command, Shift, Option, Control: pressed in this order, released in reverse.
    static constexpr std::array<ModifierKey, 4> modifierKeys = {{
        {ModifierFlags::Command, ModifierFlags::CommandKeyCode},
        {ModifierFlags::Shift, ModifierFlags::ShiftKeyCode},
        {ModifierFlags::Option, ModifierFlags::OptionKeyCode},
        {ModifierFlags::Control, ModifierFlags::ControlKeyCode},
    }};
    // Released, in this order, at the end of every playback.
    static constexpr std::array<quint16, 4> modifierReleaseKeyCodes = {
        ModifierFlags::CommandKeyCode, ModifierFlags::ShiftKeyCode, ModifierFlags::OptionKeyCode,
        ModifierFlags::ControlKeyCode};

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
    // The same with a fresh poster on the desktop's key events (any thread); a refused
    // event is noted in control.
    static void performShortcut(const QString &field, PlaybackControl &control);
    // Where the shared playbacks post their keys; refusals are noted in failures when given.
    static KeyEventPoster::Post sharedEventSource(PlaybackControl *failures = nullptr);
    // Posts through one session of keys (owned by the returned function).
    static KeyEventPoster::Post eventSource(KeyPoster &keys, PlaybackControl *failures);
    static void postKey(KeyEventPoster &poster, quint16 keyCode, bool keyDown, quint64 flags);
    static void releaseHeldKeys(KeyEventPoster &poster);
    static void playMacro(const QList<RecordedKeyStroke> &strokes, KeyEventPoster &poster,
                          PlaybackControl &control);
    static void playShortcuts(const QList<ParsedShortcut> &shortcuts, KeyEventPoster &poster,
                              PlaybackControl &control);

private:
    Services m_s;
    // The clipboard content saved by a paste whose restore is still pending, and the
    // change count right after that paste wrote its text.
    std::optional<ClipboardSnapshot> m_pendingSnapshot;
    quint64 m_pastedChangeCount = 0;
    // The labels of the playbacks this executor started, for their failure alerts.
    QHash<QUuid, QString> m_playbackTitles;
};
