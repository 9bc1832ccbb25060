/*
 * Fills the delegate's service steps with calls that capture nothing and look up their shared
 * service only when run, so filling them in starts nothing. The configuration step also links the
 * wake settings and permission status to the menu bar and the manual. AppDelegate runs it after
 * permission monitoring starts and before the gestures do.
 */
#include "app/AppShellServices.h"

#include "actions/ShellScriptService.h"
#include "app/MenuBarController.h"
#include "app/StorageAlertWiring.h"
#include "app/UserManualWindowController.h"
#include "model/ConfigStore.h"
#include "model/WakeSettingsStore.h"
#include "app/WheelServices.h"

void AppShellServices::addServiceSteps(AppDelegate::Steps &steps)
{
    steps.startPermissionMonitoring = [] { PermissionStatus::shared().startMonitoring(); };
    steps.startGestures = [] { WheelServices::startGestures(); };
    steps.startModifierDragWake = [] { WheelServices::startModifierDragWake(); };
    steps.stopAllScripts = [] { ShellScriptService::shared().stopAll(); };
    steps.stopGestures = [] { GestureController::shared().stop(); };
    steps.stopModifierDragWake = [] { ModifierDragWakeController::shared().stop(); };
    steps.stopPermissionMonitoring = [] { PermissionStatus::shared().stopMonitoring(); };
    steps.bringUpConfiguration = [] {
        // The data directory and its files exist with their defaults from the first start.
        ConfigStore::shared();
        WheelServices::connectWakeSettings();
        WakeSettingsStore &wake = WakeSettingsStore::shared();
        // What the loads found (and every later storage problem) reaches the user.
        StorageAlertWiring::install(ConfigStore::shared());
        MenuBarController &menu = MenuBarController::shared();
        QObject::connect(&wake, &WakeSettingsStore::settingsChanged, &menu, &MenuBarController::refresh);
        UserManualWindowController &manual = UserManualWindowController::shared();
        // The manual's view or window may not exist yet, and a hidden one is left alone; only a
        // visible page is redrawn.
        auto refreshManual = [&manual] {
            if (manual.view() && manual.window() && manual.window()->isVisible())
                manual.view()->refreshPage();
        };
        QObject::connect(&wake, &WakeSettingsStore::settingsChanged, &manual, refreshManual);
        // The same refresh serves both sources, so the open page follows a change of the wake
        // settings as well as one of the permission.
        QObject::connect(&PermissionStatus::shared(), &PermissionStatus::isAccessibilityGrantedChanged,
                         &manual, refreshManual);
    };
}
