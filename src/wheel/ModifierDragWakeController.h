#pragma once
// Wakes the wheel without a mouse button: while exactly the configured modifier keys are
// held, pointer moves drive a modifier-drag gesture of the gesture controller; letting go
// of the combination releases it. It watches only while input may be watched and the
// modifier wake is on. A watch that cannot start or is lost (its display connection broke)
// is told to the user once and tried again, with a growing interval, until it works.
// Main thread only.
#include "model/WheelWakeSettings.h"
#include "wheel/WakeWatchFailureAlert.h"

#include <QList>
#include <QObject>
#include <QPointF>

class GestureController;
class ModifierWatch;
class PointerMotionWatch;
class PointerState;
class TrustProbe;

class ModifierDragWakeController : public QObject
{
    Q_OBJECT
public:
    static constexpr quint64 modifierMask = 0x1E0000;

    struct Environment
    {
        ModifierWatch *modifiers = nullptr;
        PointerMotionWatch *pointerMotion = nullptr;
        PointerState *pointer = nullptr;
        TrustProbe *trust = nullptr;
        GestureController *gestures = nullptr;
        std::function<WheelWakeSettings()> wakeSettings;
        // Shows a failure alert (title, text).
        WakeFailureAlert showFailureAlert;
    };

    // The title of the alert that tells the user the modifier keys cannot be watched.
    static const QString FailureTitle;

    static ModifierDragWakeController &shared();
    explicit ModifierDragWakeController(Environment environment, QObject *parent = nullptr);

    void start();
    void stop();
    void handleWakeSettingsChange();

    bool isWatching() const { return !m_monitors.isEmpty(); }
    bool isRetrying() const { return m_retry.isActive(); }
    // What the retry timer calls: starts the watches again.
    void retry();
    bool wasComboActive() const { return m_wasComboActive; }

    // Whether flags hold exactly the combination of the settings.
    static bool isComboActive(quint64 flags, const WheelWakeSettings &settings);

    // The steps as the watches report them (public for tests).
    void handleFlagsChanged(quint64 flags);
    void handlePointerMove();

private:
    void stopWatching();
    void watchFailed(const QString &message);
    void stopRetrying();
    QPointF pointerLocation() const;
    WheelWakeSettings settings() const;

    Environment m_env;
    QList<QMetaObject::Connection> m_monitors;
    bool m_wasComboActive = false;
    WakeWatchRetry m_retry;
};
