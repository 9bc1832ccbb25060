#include "wheel/PermissionStatus.h"

#include "platform/ScreenParametersWatch.h"
#include "platform/TrustProbe.h"

#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

PermissionStatus::PermissionStatus(Environment environment, QObject *parent)
    : QObject(parent), m_env(std::move(environment))
{
    m_isAccessibilityGranted = m_env.trust && m_env.trust->isTrusted();
    m_pollTimer = m_env.pollTimer ? m_env.pollTimer() : std::make_unique<QtDebounceTimer>(Qt::CoarseTimer);
}

void PermissionStatus::waitForNextPoll()
{
    m_pollTimer->start(pollInterval, [this] {
        waitForNextPoll();
        scheduleRefresh();
    });
}

void PermissionStatus::scheduleRefresh()
{
    // Every trigger refreshes on a later turn of the event loop, never inside it.
    QPointer<PermissionStatus> self(this);
    QMetaObject::invokeMethod(
        this, [self] {
            if (self)
                self->refresh();
        },
        Qt::QueuedConnection);
}

void PermissionStatus::startMonitoring()
{
    if (m_monitoring)
        return;
    m_monitoring = true;
    refresh();
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        m_observers << connect(app, &QGuiApplication::applicationStateChanged, this,
                               [this](Qt::ApplicationState state) {
                                   if (state == Qt::ApplicationActive)
                                       scheduleRefresh();
                               });
    }
    if (!m_env.screens)
        m_env.screens = new ScreenParametersWatch(this);
    m_observers << connect(m_env.screens, &ScreenParametersWatch::changed, this,
                           &PermissionStatus::scheduleRefresh);
    waitForNextPoll();
}

void PermissionStatus::stopMonitoring()
{
    m_monitoring = false;
    m_pollTimer->stop();
    for (const auto &c : m_observers)
        disconnect(c);
    m_observers.clear();
}

void PermissionStatus::refresh()
{
    const bool granted = m_env.trust && m_env.trust->isTrusted();
    const bool previous = m_isAccessibilityGranted;
    // Every listener redraws or rebuilds on the signal: tell them only of a change.
    if (granted == previous)
        return;
    m_isAccessibilityGranted = granted;
    Q_EMIT isAccessibilityGrantedChanged();
    if (granted && !previous) {
        if (m_env.recordMilestone)
            m_env.recordMilestone(QStringLiteral("accessibility_granted"));
        if (m_env.startGestureController)
            m_env.startGestureController();
        if (m_env.startModifierDragWake)
            m_env.startModifierDragWake();
    }
}

void PermissionStatus::openAccessibilitySettings()
{
    // The settings address the program asks the desktop to open. No Linux desktop
    // handles it, and the opener shows the desktop's own message about that: Linux names
    // no settings page for input access, so no other address is offered in its place.
    const QString address =
        QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Accessibility");
    if (m_env.openAddress)
        m_env.openAddress(address);
}
