/*
 * Turns two event sources, modifier-key flags and pointer motion, into begin, update and end calls
 * on the gesture controller. start() rebuilds the subscriptions from scratch each time; a failure,
 * whether on starting or later, goes through watchFailed() to the retry timer, which leads back to
 * start(). m_wasComboActive carries the last known state of the combination between the handlers
 * and gates pointer moves.
 */
#include "wheel/ModifierDragWakeController.h"

#include "wheel/WakeWatchFailureAlert.h"

#include "platform/ModifierWatch.h"
#include "platform/PointerMotionWatch.h"
#include "platform/PointerState.h"
#include "platform/TrustProbe.h"
#include "wheel/GestureController.h"

#include <QCursor>

const QString ModifierDragWakeController::FailureTitle = QStringLiteral("无法监听唤醒修饰键");

ModifierDragWakeController::ModifierDragWakeController(Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment)), m_retry(this, [this] { retry(); })
{
}

WheelWakeSettings ModifierDragWakeController::settings() const
{
    return m_env.wakeSettings ? m_env.wakeSettings() : WheelWakeSettings();
}

QPointF ModifierDragWakeController::pointerLocation() const
{
    return m_env.pointer ? m_env.pointer->position() : QPointF(QCursor::pos());
}

bool ModifierDragWakeController::isComboActive(quint64 flags, const WheelWakeSettings &s)
{
    // The mask 0x1E0000 covers bits 17 to 20; other bits of flags are ignored. With 0x20000
    // configured, flags 0x30000 match but 0x60000 do not, since a further masked bit is set. An
    // empty combination never matches; otherwise it would count as held whenever no modifier is
    // pressed.
    const quint64 required = s.modifierMask & modifierMask;
    return s.trackpadWakeEnabled && required != 0 && (flags & modifierMask) == required;
}

void ModifierDragWakeController::start()
{
    // Dropping the old connections first keeps a repeated start() from delivering an event twice.
    // It also clears m_wasComboActive, so the code below asks the gesture controller whether a
    // modifier drag is under way.
    stopWatching();
    const bool trusted = m_env.trust && m_env.trust->isTrusted();
    const WheelWakeSettings s = settings();
    GestureController *gestures = m_env.gestures;
    auto modifierDragInProgress = [gestures] {
        return gestures && gestures->state().phase != GestureController::Phase::idle
               && gestures->state().source == GestureController::Source::modifierDrag;
    };
    if (!trusted || !s.trackpadWakeEnabled) {
        // Nothing will report the keys any more: a modifier drag still under way is
        // released now instead of staying on screen.
        if (modifierDragInProgress())
            gestures->endModifierDrag(pointerLocation());
        stopRetrying();
        return;
    }
    // One watch may run without the other. The first message is kept, so when both fail the user
    // reads that of the modifier watch.
    QString failure;
    if (m_env.modifiers) {
        const PlatformResult result = m_env.modifiers->start();
        if (result.ok())
            m_monitors << connect(m_env.modifiers, &ModifierWatch::flagsChanged, this,
                                  &ModifierDragWakeController::handleFlagsChanged, Qt::QueuedConnection)
                       << connect(m_env.modifiers, &ModifierWatch::watchFailed, this,
                                  &ModifierDragWakeController::watchFailed, Qt::QueuedConnection);
        else
            failure = result.message();
    }
    if (m_env.pointerMotion) {
        const PlatformResult result = m_env.pointerMotion->start();
        if (result.ok())
            m_monitors << connect(m_env.pointerMotion, &PointerMotionWatch::moved, this,
                                  [this](QPointF) { handlePointerMove(); }, Qt::QueuedConnection)
                       << connect(m_env.pointerMotion, &PointerMotionWatch::watchFailed, this,
                                  &ModifierDragWakeController::watchFailed, Qt::QueuedConnection);
        else if (failure.isEmpty())
            failure = result.message();
    }
    if (failure.isEmpty())
        stopRetrying();
    else
        watchFailed(failure);
    // A restart while a modifier drag is under way (another wake setting changed) keeps
    // following it when the keys are still held exactly, and releases it otherwise, so the
    // wheel never stays frozen on screen.
    if (modifierDragInProgress()) {
        // Without a modifier watch the flags are 0, which match no combination, so the drag ends.
        // When it goes on, m_wasComboActive is restored by hand, because handlePointerMove()
        // ignores moves while it is false.
        const quint64 flags = m_env.modifiers ? m_env.modifiers->currentFlags() : 0;
        if (isComboActive(flags, s) && !m_monitors.isEmpty())
            m_wasComboActive = true;
        else
            gestures->endModifierDrag(pointerLocation());
    }
}

void ModifierDragWakeController::stop()
{
    stopWatching();
    stopRetrying();
}

void ModifierDragWakeController::stopWatching()
{
    for (const auto &c : m_monitors)
        disconnect(c);
    if (!m_monitors.isEmpty()) {
        if (m_env.modifiers)
            m_env.modifiers->stop();
        if (m_env.pointerMotion)
            m_env.pointerMotion->stop();
    }
    m_monitors.clear();
    m_wasComboActive = false;
}

void ModifierDragWakeController::handleFlagsChanged(quint64 flags)
{
    const bool active = isComboActive(flags, settings());
    GestureController *gestures = m_env.gestures;
    if (active) {
        // Only the change from not held to held begins a drag, and only from idle. If another
        // gesture is running, the combination is still recorded as held, so it must be let go and
        // pressed again to begin one.
        if (!m_wasComboActive && gestures && gestures->state().phase == GestureController::Phase::idle)
            gestures->beginModifierDrag(pointerLocation());
        m_wasComboActive = true;
    } else {
        if (m_wasComboActive && gestures)
            gestures->endModifierDrag(pointerLocation());
        m_wasComboActive = false;
    }
}

void ModifierDragWakeController::handlePointerMove()
{
    if (m_wasComboActive && m_env.gestures)
        m_env.gestures->updateModifierDrag(pointerLocation());
}

void ModifierDragWakeController::handleWakeSettingsChange()
{
    if (!settings().trackpadWakeEnabled && m_wasComboActive) {
        if (m_env.gestures)
            m_env.gestures->endModifierDrag(pointerLocation());
        m_wasComboActive = false;
    }
    start();
}

void ModifierDragWakeController::watchFailed(const QString &message)
{
    // A modifier drag whose keys can no longer be followed is released now.
    GestureController *gestures = m_env.gestures;
    // When start() calls this, m_wasComboActive is already false and nothing ends here; the last
    // step of start() decides about the drag. This branch serves a watch lost while running.
    if (m_wasComboActive && gestures)
        gestures->endModifierDrag(pointerLocation());
    m_wasComboActive = false;
    if (m_retry.tellOnce()) {
        qWarning("Kestavon: the wake modifier keys cannot be watched: %s", qPrintable(message));
        showWakeWatchFailure(this, m_env.showFailureAlert, FailureTitle, message, QStringLiteral("修饰键唤醒"));
    }
    m_retry.scheduleNext();
}

void ModifierDragWakeController::retry()
{
    // Leaves reset() to start(), which calls it once no watch fails or watching is not wanted.
    m_retry.stopTimer();
    start();
}

void ModifierDragWakeController::stopRetrying()
{
    m_retry.reset();
}
