#pragma once
// Wakes the wheel without a mouse button: while exactly the configured modifier keys are
// held, pointer moves drive a modifier-drag gesture of the gesture controller; letting go
// of the combination releases it. It watches only while input may be watched and the
// modifier wake is on. Main thread only.
#include "model/WheelWakeSettings.h"

#include <QList>
#include <QObject>
#include <QPointF>

#include <functional>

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
    };

    static ModifierDragWakeController &shared();
    explicit ModifierDragWakeController(Environment environment, QObject *parent = nullptr);

    void start();
    void stop();
    void handleWakeSettingsChange();

    bool isWatching() const { return !m_monitors.isEmpty(); }
    bool wasComboActive() const { return m_wasComboActive; }

    // Whether flags hold exactly the combination of the settings.
    static bool isComboActive(quint64 flags, const WheelWakeSettings &settings);

    // The steps as the watches report them (public for tests).
    void handleFlagsChanged(quint64 flags);
    void handlePointerMove();

private:
    QPointF pointerLocation() const;
    WheelWakeSettings settings() const;

    Environment m_env;
    QList<QMetaObject::Connection> m_monitors;
    bool m_wasComboActive = false;
};
