#include "app/AppShellHooks.h"

#include "model/ConfigStore.h"

void AppShellHooks::refreshPermission()
{
}

void AppShellHooks::clearSettingsProfileSelection()
{
    ConfigStore::shared().setSettingsWheelProfileSelection(std::nullopt);
}

void AppShellHooks::refreshLaunchAtLogin()
{
}
