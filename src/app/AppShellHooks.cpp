#include "app/AppShellHooks.h"

void AppShellHooks::refreshPermission()
{
}

void AppShellHooks::clearSettingsProfileSelection()
{
}

void AppShellHooks::refreshLaunchAtLogin()
{
}
