#pragma once
#include <QHash>
#include <QObject>
#include <QString>

#include <functional>

// Starts the program and ends it: the start-up order every other part relies on, the
// windows shown at launch, the main menu on every activation, the settings window on
// reopen (a second start of the program), and what is stopped at quit.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    // Each step of start-up and shut-down as a call, so the order can be checked.
    struct Steps
    {
        std::function<void()> setApplicationIcon;
        std::function<void()> applyAppearance;
        std::function<void()> startPermissionMonitoring;
        std::function<void()> installActivationPolicyObservers;
        std::function<void()> bringUpConfiguration;  // the stores load on first use
        std::function<void()> startGestures;
        std::function<void()> startModifierDragWake;
        std::function<void()> recordFirstOpen;
        std::function<void()> scheduleUsageFlush;
        std::function<void()> loadLatestNotice;
        // Builds the windows start-up shows while its 0.4 s delay runs, so that showing
        // them only lays out and paints.
        std::function<void()> prepareInitialWindows;
        std::function<void()> installMainMenu;
        std::function<void()> showSettingsWindow;
        std::function<void()> showUserManual;   // markSeenOnClose true
        std::function<int()> seenManualVersion;
        std::function<void()> stopAllScripts;
        std::function<void()> stopGestures;
        std::function<void()> stopModifierDragWake;
        std::function<void()> stopPermissionMonitoring;
    };

    static constexpr int InitialWindowsDelayMs = 400;
    static constexpr const char *ManualSeenVersionKey = "kestavon.userManual.seenVersion";

    // The real steps, on the program's shared services.
    static Steps programSteps();
    // Whether the environment marks a test host ("XCTestConfigurationFilePath" present,
    // also when empty).
    static bool isTestHost(const QHash<QString, QString> &environment);
    static bool isTestHost();

    AppDelegate(Steps steps, bool underTestHost, QObject *parent = nullptr);

    void applicationDidFinishLaunching();
    void applicationDidBecomeActive();
    bool applicationShouldHandleReopen(bool hasVisibleWindows);
    void applicationWillTerminate();
    void showInitialWindows();

    // Connects the delegate to the running application: activation, quit.
    void attachToApplication();

signals:
    void initialWindowsShown();

private:
    Steps m_steps;
    bool m_testHost;
    bool m_terminated = false;
};
