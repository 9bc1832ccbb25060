/*
 * Drives the application delegate through launch, activation, reopening and termination with
 * recorded steps in place of the real services. A Recorder hands the delegate callbacks that
 * append a name to one shared list, and the tests compare that list to pin down order and count.
 * The steps hold a pointer to their Recorder, so it is declared before the delegate and outlives
 * it. The last test looks at the program's real steps instead, without running them.
 */
#include <QSignalSpy>
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "app/AppDelegate.h"

namespace {

struct Recorder
{
    QStringList calls;
    // The default 0 counts as not seen, so a plain Recorder gets the manual shown.
    int seenVersion = 0;

    AppDelegate::Steps steps()
    {
        AppDelegate::Steps s;
        // Builds a callback that keeps only the name's pointer, which is fine because each name is
        // a string literal.
        auto rec = [this](const char *name) { return [this, name] { calls.append(QString::fromLatin1(name)); }; };
        s.setApplicationIcon = rec("icon");
        s.applyAppearance = rec("appearance");
        s.startPermissionMonitoring = rec("permission.start");
        s.installActivationPolicyObservers = rec("activation.observers");
        s.bringUpConfiguration = rec("configuration");
        s.startGestures = rec("gestures.start");
        s.startModifierDragWake = rec("modifier.start");
        s.recordFirstOpen = rec("analytics.firstOpen");
        s.scheduleUsageFlush = rec("analytics.flush");
        s.loadLatestNotice = rec("notices.load");
        s.prepareInitialWindows = rec("windows.prepare");
        s.installMainMenu = rec("mainMenu");
        s.showSettingsWindow = rec("settings.show");
        s.showUserManual = rec("manual.show");
        // Returns the version without logging, so reading it leaves no entry in calls.
        s.seenManualVersion = [this] { return seenVersion; };
        s.stopAllScripts = rec("scripts.stopAll");
        s.stopGestures = rec("gestures.stop");
        s.stopModifierDragWake = rec("modifier.stop");
        s.stopPermissionMonitoring = rec("permission.stop");
        return s;
    }
};

} // namespace

TEST(AppDelegate, StartsServicesInTheStartUpOrder)
{
    Recorder r;
    AppDelegate delegate(r.steps(), false);
    // Attached before launch so that the signal cannot be missed.
    QSignalSpy shown(&delegate, &AppDelegate::initialWindowsShown);
    delegate.applicationDidFinishLaunching();
    // Nothing has run the event loop yet, so these nine calls are the ones made inside
    // applicationDidFinishLaunching itself.
    EXPECT_EQ(r.calls, (QStringList{"icon", "appearance", "permission.start", "activation.observers",
                                    "configuration", "gestures.start", "modifier.start",
                                    "analytics.firstOpen", "analytics.flush"}));
    // The notice load runs as its own task, then the windows are made while they wait
    // (not inside start-up), and shown 0.4 s later.
    ASSERT_TRUE(shown.wait(5000));
    // Skips the nine start-up calls already checked. The settings window comes before the manual,
    // which appears because seenVersion is 0.
    EXPECT_EQ(r.calls.mid(9),
              (QStringList{"notices.load", "windows.prepare", "settings.show", "manual.show"}));
}

TEST(AppDelegate, ManualOpensUntilSeen)
{
    for (int seen : {-1, 0, 1, 2}) {
        Recorder r;
        r.seenVersion = seen;
        AppDelegate delegate(r.steps(), false);
        delegate.showInitialWindows();
        // The manual opens below version 1: -1 and 0 show it, 1 and 2 do not.
        EXPECT_EQ(r.calls.contains("manual.show"), seen < 1) << seen;
        EXPECT_EQ(r.calls.first(), QStringLiteral("settings.show"));
    }
}

TEST(AppDelegate, ShutsDownInOrderOnce)
{
    Recorder r;
    AppDelegate delegate(r.steps(), false);
    delegate.applicationWillTerminate();
    // A repeated termination must not stop the services a second time; the list below holds each
    // stop once.
    delegate.applicationWillTerminate();
    EXPECT_EQ(r.calls, (QStringList{"scripts.stopAll", "gestures.stop", "modifier.stop", "permission.stop"}));
}

TEST(AppDelegate, ActivationAndReopen)
{
    Recorder r;
    AppDelegate delegate(r.steps(), false);
    delegate.applicationDidBecomeActive();
    delegate.applicationDidBecomeActive();
    EXPECT_TRUE(delegate.applicationShouldHandleReopen(true));
    // Each activation installs the main menu again, hence two entries, and the reopen call adds
    // the settings window even when passed true.
    EXPECT_EQ(r.calls, (QStringList{"mainMenu", "mainMenu", "settings.show"}));
}

TEST(AppDelegate, TestHostOnlySetsTheIcon)
{
    EXPECT_TRUE(AppDelegate::isTestHost({{"XCTestConfigurationFilePath", ""}}));
    EXPECT_FALSE(AppDelegate::isTestHost({{"HOME", "/x"}}));
    Recorder r;
    AppDelegate delegate(r.steps(), true);
    delegate.applicationDidFinishLaunching();
    delegate.applicationDidBecomeActive();
    // As a test host the delegate declines the reopen, where a normal run returns true and shows
    // settings.
    EXPECT_FALSE(delegate.applicationShouldHandleReopen(false));
    delegate.applicationWillTerminate();
    // Gives work queued during launch a chance to run, so a notice load posted there would show up
    // in the list.
    QCoreApplication::processEvents();
    EXPECT_EQ(r.calls, QStringList{"icon"});
}

TEST(AppDelegate, ProgramStepsAreAllSet)
{
    // A step the delegate names but the program never sets would be skipped silently.
    const AppDelegate::Steps s = AppDelegate::programSteps();
    // Converting a std::function to bool only tells whether it holds a target; no step is called,
    // so no real service starts.
    const std::vector<std::pair<const char *, bool>> steps = {
        {"setApplicationIcon", bool(s.setApplicationIcon)},
        {"applyAppearance", bool(s.applyAppearance)},
        {"startPermissionMonitoring", bool(s.startPermissionMonitoring)},
        {"installActivationPolicyObservers", bool(s.installActivationPolicyObservers)},
        {"bringUpConfiguration", bool(s.bringUpConfiguration)},
        {"startGestures", bool(s.startGestures)},
        {"startModifierDragWake", bool(s.startModifierDragWake)},
        {"recordFirstOpen", bool(s.recordFirstOpen)},
        {"scheduleUsageFlush", bool(s.scheduleUsageFlush)},
        {"installMainMenu", bool(s.installMainMenu)},
        {"prepareInitialWindows", bool(s.prepareInitialWindows)},
        {"showSettingsWindow", bool(s.showSettingsWindow)},
        {"showUserManual", bool(s.showUserManual)},
        {"seenManualVersion", bool(s.seenManualVersion)},
        {"stopAllScripts", bool(s.stopAllScripts)},
        {"stopGestures", bool(s.stopGestures)},
        {"stopModifierDragWake", bool(s.stopModifierDragWake)},
        {"stopPermissionMonitoring", bool(s.stopPermissionMonitoring)},
    };
    for (const auto &[name, set] : steps)
        EXPECT_TRUE(set) << name;
}
