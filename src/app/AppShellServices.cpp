#include "app/AppShellServices.h"

#include "app/MenuBarController.h"
#include "app/UserManualWindowController.h"
#include "model/ConfigStore.h"
#include "model/WakeSettingsStore.h"

void AppShellServices::addServiceSteps(AppDelegate::Steps &steps)
{
    steps.bringUpConfiguration = [] {
        // The data directory and its files exist with their defaults from the first start.
        ConfigStore::shared();
        WakeSettingsStore &wake = WakeSettingsStore::shared();
        MenuBarController &menu = MenuBarController::shared();
        QObject::connect(&wake, &WakeSettingsStore::settingsChanged, &menu, &MenuBarController::refresh);
        UserManualWindowController &manual = UserManualWindowController::shared();
        QObject::connect(&wake, &WakeSettingsStore::settingsChanged, &manual, [&manual] {
            if (manual.view())
                manual.view()->refreshPage();
        });
    };
}
