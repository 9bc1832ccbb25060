#pragma once
// Whether Kestavon may watch and synthesize input (on X11: the server offers XInput2 and
// XTest), kept current by polling once a second, and checked again at once when the
// program becomes active or the screens change (one added, removed or resized). The poll
// runs for the program's whole life; once the X server has answered, each check is a flag
// read (its extensions never change while it runs). Observers are told only when the
// flag changes. When the permission arrives while the program runs, both wake controllers
// start again. It never prompts. Main thread only.
#include "model/DebounceTimer.h"

#include <QList>
#include <QObject>

#include <functional>
#include <memory>

class ScreenParametersWatch;
class TrustProbe;

class PermissionStatus : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isAccessibilityGranted READ isAccessibilityGranted NOTIFY isAccessibilityGrantedChanged)

public:
    struct Environment
    {
        TrustProbe *trust = nullptr;
        std::function<void()> startGestureController;
        std::function<void()> startModifierDragWake;
        std::function<void(const QString &milestone)> recordMilestone;
        // Opens a settings address; returns whether it could be opened.
        std::function<bool(const QString &address)> openAddress;
        // Reports changes of the screens; none: the status watches the screens itself.
        ScreenParametersWatch *screens = nullptr;
        // The wait between two polls; none: a timer of the event loop.
        DebounceTimerFactory pollTimer;
    };

    static constexpr std::chrono::milliseconds pollInterval{1000};

    static PermissionStatus &shared();
    explicit PermissionStatus(Environment environment, QObject *parent = nullptr);

    bool isAccessibilityGranted() const { return m_isAccessibilityGranted; }
    // Whether the once-a-second poll runs.
    bool isMonitoring() const { return m_monitoring; }
    int observerCount() const { return int(m_observers.size()); }

    void startMonitoring();
    void stopMonitoring();
    void refresh();
    void openAccessibilitySettings();

Q_SIGNALS:
    // Emitted when a refresh finds the flag changed.
    void isAccessibilityGrantedChanged();

private:
    void scheduleRefresh();
    void waitForNextPoll();

    Environment m_env;
    bool m_isAccessibilityGranted = false;
    QList<QMetaObject::Connection> m_observers;
    std::unique_ptr<DebounceTimer> m_pollTimer;
    bool m_monitoring = false;
};
