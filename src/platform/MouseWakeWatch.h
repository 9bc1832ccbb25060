#pragma once
// Watches the wake mouse button. While started, the configured button is grabbed on the
// root window (with every lock-key combination), so the application under the pointer
// never sees it: press, drag steps and release are reported here instead. A press and
// release that did not open the wheel is handed back with replayClick(); when the press
// filter says so, the press is replayed at once so the application gets its normal drag.
// Our own replayed events are never reported. Main thread only.

#include "platform/PlatformResult.h"

#include <QObject>
#include <QPointF>

#include <functional>

class MouseWakeWatch : public QObject
{
    Q_OBJECT
public:
    enum class PressDecision {
        Capture,   // keep the press: drags and the release come to us
        ReplayNow, // give the press to the application under the pointer at once
    };
    // Called synchronously for every press, with its position, before pressed() is emitted.
    using PressFilter = std::function<PressDecision(QPointF)>;

    using QObject::QObject;
    ~MouseWakeWatch() override = default;

    // Grabs the button with the stored number (2 middle, 3 side back, 4 side forward) and
    // starts reporting; replaces an earlier grab. Fails for other numbers, without a
    // display, or when another client holds the button.
    virtual PlatformResult start(int storedButtonNumber) = 0;
    // Ungrabs and stops reporting. A press in progress is abandoned without a replay.
    virtual void stop() = 0;
    // True between a successful start() and stop() (or a lost connection).
    virtual bool isActive() const = 0;
    // The stored button number being watched; 0 when not active.
    virtual int buttonNumber() const = 0;
    // Sets the filter consulted at every press (none: every press is captured).
    virtual void setPressFilter(PressFilter filter) = 0;
    // Replays the last captured press and release as one ordinary click where the pointer
    // is now. Only valid after released() and before the next press.
    virtual PlatformResult replayClick() = 0;

Q_SIGNALS:
    // Global logical positions (Qt's coordinates, y grows downward).
    void pressed(QPointF position);
    void dragged(QPointF position);
    void released(QPointF position);
    // The press was replayed to the application at once (press filter said ReplayNow).
    void pressReplayed(QPointF position);
    // Watching ended because the display connection was lost; message is user-facing.
    void watchFailed(const QString &message);
};
