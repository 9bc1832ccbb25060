/*
 * Runs start-up and shut-down as a list of replaceable calls held in Steps. programSteps() fills
 * that list from the shared services, and the delegate decides the order and timing. Launch runs
 * the synchronous steps first, then leaves the notice, window preparation and first windows to
 * timers, so these need a running event loop. Under a test host only the icon is set, and
 * activation, reopen and quit do nothing.
 */
#include "app/AppDelegate.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QProcessEnvironment>
#include <QTimer>

#include "ui/ActivationPolicy.h"
#include "ui/WindowPresenter.h"
#include "ui/AppMainMenu.h"
#include "app/AppShellServices.h"
#include "ui/AppearanceSettingsStore.h"
#include "app/NoticesWiring.h"
#include "ui/ProgramResources.h"
#include "app/SettingsWindowController.h"
#include "model/UserDefaults.h"
#include "app/UserManualWindowController.h"
#include "online/UsageAnalytics.h"

namespace {
// An empty step is skipped, so a caller may fill in only the steps it needs.
void call(const std::function<void()> &f)
{
    if (f)
        f();
}
} // namespace

bool AppDelegate::isTestHost(const QHash<QString, QString> &environment)
{
    return environment.contains(QStringLiteral("XCTestConfigurationFilePath"));
}

bool AppDelegate::isTestHost()
{
    return QProcessEnvironment::systemEnvironment().contains(
        QStringLiteral("XCTestConfigurationFilePath"));
}

AppDelegate::Steps AppDelegate::programSteps()
{
    Steps s;
    s.setApplicationIcon = [] {
        // The icon is read from a Qt resource path, so the resources are set up before it.
        initProgramResources();
        const QIcon icon(QStringLiteral(":/icons/AppIcon.svg"));
        if (!icon.isNull())
            QApplication::setWindowIcon(icon);
    };
    s.applyAppearance = [] { AppearanceSettingsStore::shared().applyAppearance(); };
    s.installActivationPolicyObservers = [] {
        ActivationPolicy::shared().installActivationPolicyObservers();
        WindowPresenter::keepWindowOrder();
    };
    s.recordFirstOpen = [] {
        UsageAnalytics::shared().recordMilestone(UsageAnalytics::Milestone::AppFirstOpen);
    };
    s.scheduleUsageFlush = [] { UsageAnalytics::shared().scheduleFlush(); };
    s.installMainMenu = [] { AppMainMenu::shared().installFreshMainMenu(); };
    s.prepareInitialWindows = [] { SettingsWindowController::shared().prepare(); };
    s.showSettingsWindow = [] { SettingsWindowController::shared().show(); };
    s.showUserManual = [] { UserManualWindowController::shared().show(true); };
    // Without a stored value this gives 0, which showInitialWindows() takes as a manual not yet
    // seen.
    s.seenManualVersion = [] {
        return UserDefaults::standard().value(QString::fromLatin1(ManualSeenVersionKey), 0).toInt();
    };
    // Fills steps left empty above, among them permission monitoring, configuration, gestures and
    // all the stop steps.
    AppShellServices::addServiceSteps(s);
    NoticesWiring::addNoticeSteps(s);
    return s;
}

AppDelegate::AppDelegate(Steps steps, bool underTestHost, QObject *parent)
    : QObject(parent)
    , m_steps(std::move(steps))
    , m_testHost(underTestHost)
{
}

void AppDelegate::applicationDidFinishLaunching()
{
    call(m_steps.setApplicationIcon);
    if (m_testHost)
        return;
    call(m_steps.applyAppearance);
    call(m_steps.startPermissionMonitoring);
    call(m_steps.installActivationPolicyObservers);
    call(m_steps.bringUpConfiguration);
    call(m_steps.startGestures);
    call(m_steps.startModifierDragWake);
    call(m_steps.recordFirstOpen);
    call(m_steps.scheduleUsageFlush);
    // The zero delay defers the call until control is back in the event loop. With the delegate as
    // context, its destruction cancels the call.
    if (m_steps.loadLatestNotice)
        QTimer::singleShot(0, this, [this] { m_steps.loadLatestNotice(); });
    QTimer::singleShot(InitialWindowsDelayMs, this, [this] { showInitialWindows(); });
    if (m_steps.prepareInitialWindows)
        QTimer::singleShot(0, this, [this] { m_steps.prepareInitialWindows(); });
}

void AppDelegate::showInitialWindows()
{
    call(m_steps.showSettingsWindow);
    // A missing step counts as version 0. A result of 0 opens the manual on top of the settings
    // window, while 1 or more leaves it closed.
    const int seen = m_steps.seenManualVersion ? m_steps.seenManualVersion() : 0;
    if (seen < 1)
        call(m_steps.showUserManual);
    emit initialWindowsShown();
}

void AppDelegate::applicationDidBecomeActive()
{
    if (m_testHost)
        return;
    call(m_steps.installMainMenu);
}

bool AppDelegate::applicationShouldHandleReopen(bool hasVisibleWindows)
{
    Q_UNUSED(hasVisibleWindows);
    if (m_testHost)
        return false;
    // The settings window is shown whether or not other windows are visible.
    call(m_steps.showSettingsWindow);
    return true;
}

void AppDelegate::applicationWillTerminate()
{
    if (m_testHost || m_terminated)
        return;
    // Set before the steps run, so a second call, direct or through aboutToQuit, stops nothing
    // twice.
    m_terminated = true;
    call(m_steps.stopAllScripts);
    call(m_steps.stopGestures);
    call(m_steps.stopModifierDragWake);
    call(m_steps.stopPermissionMonitoring);
}

void AppDelegate::attachToApplication()
{
    // Does nothing without a GUI application object, so it has to be called after that object is
    // made.
    auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    if (!app)
        return;
    connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive)
            applicationDidBecomeActive();
    });
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { applicationWillTerminate(); });
}
