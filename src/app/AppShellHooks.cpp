/*
 * Forwards each call to a shared service and keeps no state of its own.
 */
#include "app/AppShellHooks.h"

#include "model/ConfigStore.h"
#include "wheel/PermissionStatus.h"

void AppShellHooks::refreshPermission()
{
    PermissionStatus::shared().refresh();
}

void AppShellHooks::clearSettingsProfileSelection()
{
    ConfigStore::shared().setSettingsWheelProfileSelection(std::nullopt);
}
