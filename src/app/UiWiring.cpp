// The shared window services whose collaborators live in other parts of the program.
#include "app/SettingsWindowController.h"
#include "model/UserDefaults.h"
#include "ui/AppMainMenuActions.h"
#include "ui/AppearanceSettingsStore.h"

AppearanceSettingsStore &AppearanceSettingsStore::shared()
{
    static AppearanceSettingsStore *instance =
        new AppearanceSettingsStore(UserDefaults::standard(), desktopSystemScheme());
    return *instance;
}

AppMainMenuActions &AppMainMenuActions::shared()
{
    static AppMainMenuActions *instance = new AppMainMenuActions([] { SettingsWindowController::shared().show(); });
    return *instance;
}

