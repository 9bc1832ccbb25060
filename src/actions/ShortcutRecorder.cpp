#include "actions/ShortcutRecorder.h"

#include <QDateTime>
#include <QKeyEvent>

#include <cmath>

#include "actions/ShortcutParser.h"
#include "ui/AppMainMenu.h"
#include "ui/ApplicationFilters.h"
#include "platform/KeyCodeTable.h"
#include "platform/KeyRecorderTap.h"
#include "model/ModifierFlags.h"
#include "platform/Platform.h"

namespace {

// The keysym of a key event: the native one when the platform gives it, else derived
// from Qt's key (events that did not come from the X server, such as test events).
quint32 keysymOf(const QKeyEvent *event)
{
    if (event->nativeVirtualKey() != 0)
        return event->nativeVirtualKey();
    const int key = event->key();
    if (key >= 0x20 && key <= 0xff)
        return quint32(key); // Latin-1 keys share their values with keysyms
    if (key >= Qt::Key_F1 && key <= Qt::Key_F35)
        return 0xffbe + quint32(key - Qt::Key_F1);
    switch (key) {
    case Qt::Key_Return: return 0xff0d;
    case Qt::Key_Enter: return 0xff8d;
    case Qt::Key_Tab: return 0xff09;
    case Qt::Key_Backtab: return 0xff09;
    case Qt::Key_Escape: return 0xff1b;
    case Qt::Key_Backspace: return 0xff08;
    case Qt::Key_Delete: return 0xffff;
    case Qt::Key_Home: return 0xff50;
    case Qt::Key_End: return 0xff57;
    case Qt::Key_Left: return 0xff51;
    case Qt::Key_Up: return 0xff52;
    case Qt::Key_Right: return 0xff53;
    case Qt::Key_Down: return 0xff54;
    case Qt::Key_PageUp: return 0xff55;
    case Qt::Key_PageDown: return 0xff56;
    default: return 0;
    }
}

// The four stored modifier flags of a key event (Ctrl is Command, Super is Control).
quint64 storedFlagsOf(const QKeyEvent *event)
{
    const Qt::KeyboardModifiers m = event->modifiers();
    quint64 flags = 0;
    if (m & Qt::ControlModifier)
        flags |= ModifierFlags::Command;
    if (m & Qt::MetaModifier)
        flags |= ModifierFlags::Control;
    if (m & Qt::AltModifier)
        flags |= ModifierFlags::Option;
    if (m & Qt::ShiftModifier)
        flags |= ModifierFlags::Shift;
    return flags;
}

bool isModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Meta:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
        return true;
    default:
        return false;
    }
}

} // namespace

ShortcutRecorder::Environment ShortcutRecorder::desktopEnvironment()
{
    Environment env;
    Platform &platform = Platform::shared();
    env.tap = &platform.keyRecorder();
    env.isTrusted = [&platform] { return platform.trust().isTrusted(); };
    env.now = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    // The main menu's key equivalents (Ctrl+C, Ctrl+V, ...) must not act on the keys
    // being recorded; a fresh menu with its edit commands comes back afterwards.
    env.suspendMainMenu = [] { AppMainMenu::shared().removeMainMenu(); };
    env.restoreMainMenu = [] {
        AppMainMenu &menu = AppMainMenu::shared();
        if (!AppMainMenu::mainMenuHasEditCommands(menu.mainMenu()))
            menu.installFreshMainMenu();
    };
    return env;
}

ShortcutRecorder::ShortcutRecorder(QObject *parent)
    : ShortcutRecorder(desktopEnvironment(), parent)
{
}

ShortcutRecorder::ShortcutRecorder(Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment))
{
    if (!m_env.now)
        m_env.now = [] { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; };
    connect(&m_clockTick, &QTimer::timeout, this, &ShortcutRecorder::followClock);
}

ShortcutRecorder::~ShortcutRecorder()
{
    stop();
}

void ShortcutRecorder::start()
{
    stop();
    m_capturedStrokes.clear();
    Q_EMIT capturedStrokesChanged();
    m_lastStrokeTime.reset();
    setDidHitLimit(false);
    setRecording(true);

    setSecondsRemaining(recordingLimitSeconds);
    m_startedAt = m_env.now();
    m_clockTick.start(m_env.tickMs);

    if (m_env.suspendMainMenu)
        m_env.suspendMainMenu();
    m_menuSuspended = true;

    if (m_env.tap && (!m_env.isTrusted || m_env.isTrusted())) {
        m_tapConnections << connect(m_env.tap, &KeyRecorderTap::keyEvent, this,
                                    &ShortcutRecorder::handleTapEvent);
        m_tapConnections << connect(m_env.tap, &KeyRecorderTap::tapFailed, this, [this] {
            // Keys typed into this program are still recorded.
            m_tapActive = false;
        });
        m_tapActive = m_env.tap->start().ok();
        if (!m_tapActive) {
            for (const auto &c : std::as_const(m_tapConnections))
                disconnect(c);
            m_tapConnections.clear();
        }
    }

    ApplicationFilters::install(ApplicationFilter::MacroRecording, this);
}

void ShortcutRecorder::stop()
{
    m_clockTick.stop();
    setSecondsRemaining(0);
    if (!m_tapConnections.isEmpty() || m_tapActive) {
        for (const auto &c : std::as_const(m_tapConnections))
            disconnect(c);
        m_tapConnections.clear();
        if (m_env.tap)
            m_env.tap->stop();
        m_tapActive = false;
    }
    setRecording(false);
    ApplicationFilters::remove(this);
    if (m_menuSuspended) {
        m_menuSuspended = false;
        if (m_env.restoreMainMenu)
            m_env.restoreMainMenu();
    }
}

void ShortcutRecorder::toggle()
{
    if (!m_isRecording) {
        start();
        return;
    }
    finishAndDeliver();
}

void ShortcutRecorder::followClock()
{
    // The countdown and the limit are read from the clock, so a tick that comes late (a
    // busy machine) or not at all in between never leaves them apart.
    if (!m_isRecording)
        return;
    const double elapsed = m_env.now() - m_startedAt;
    if (elapsed >= recordingLimitSeconds) {
        finishAtTimeLimit();
        return;
    }
    setSecondsRemaining(recordingLimitSeconds - int(std::max(0.0, elapsed)));
}

void ShortcutRecorder::finishAtTimeLimit()
{
    setDidHitLimit(true);
    finishAndDeliver();
}

void ShortcutRecorder::finishAndDeliver()
{
    const std::optional<QString> macro = ShortcutParser::encodeMacro(m_capturedStrokes);
    stop();
    if (macro && !macro->isEmpty() && onCaptured)
        onCaptured(*macro);
}

bool ShortcutRecorder::recordStroke(quint16 keyCode, bool keyDown, quint64 flags)
{
    if (!m_isRecording)
        return false;
    const double now = m_env.now();
    quint32 delay = 0;
    if (m_lastStrokeTime) {
        const double ms = (now - *m_lastStrokeTime) * 1000.0;
        if (ms > 0 && std::isfinite(ms))
            delay = quint32(std::min(ms, double(maximumStrokeDelayMs)));
    }
    m_lastStrokeTime = now;
    m_capturedStrokes.append(RecordedKeyStroke{keyCode, keyDown, flags, delay});
    Q_EMIT capturedStrokesChanged();
    return true;
}

void ShortcutRecorder::handleTapEvent(quint16 keyCode, bool keyDown, quint64 flags)
{
    if (!m_isRecording)
        return;
    recordStroke(keyCode, keyDown, flags);
}

void ShortcutRecorder::handleLocalKey(QKeyEvent *event)
{
    if (isModifierKey(event->key()))
        return; // modifiers show in the flags of the other keys
    const auto code = KeyCodeTable::keyCodeForKeysym(keysymOf(event));
    if (!code || KeyCodeTable::isModifierKeyCode(*code))
        return;
    recordStroke(*code, event->type() == QEvent::KeyPress, storedFlagsOf(event));
}

bool ShortcutRecorder::eventFilter(QObject *watched, QEvent *event)
{
    if (!m_isRecording)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Claim the key so that no shortcut of ours fires while recording.
        event->accept();
        return true;
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        // Qt hands a key to each widget up the chain; take it once, at its window.
        auto *key = static_cast<QKeyEvent *>(event);
        if (!m_tapActive && watched->isWindowType())
            handleLocalKey(key);
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

void ShortcutRecorder::setRecording(bool on)
{
    if (m_isRecording == on)
        return;
    m_isRecording = on;
    Q_EMIT isRecordingChanged();
}

void ShortcutRecorder::setSecondsRemaining(int seconds)
{
    if (m_recordingSecondsRemaining == seconds)
        return;
    m_recordingSecondsRemaining = seconds;
    Q_EMIT recordingSecondsRemainingChanged();
}

void ShortcutRecorder::setDidHitLimit(bool hit)
{
    if (m_didHitRecordingTimeLimit == hit)
        return;
    m_didHitRecordingTimeLimit = hit;
    Q_EMIT didHitRecordingTimeLimitChanged();
}
