/*
 * Passes each menu command to the code that carries it out; shared() makes the object on first
 * use.
 */
#include "app/AppMainMenuActions.h"

#include "app/AppMainMenu.h"
#include "app/SettingsWindowController.h"

AppMainMenuActions &AppMainMenuActions::shared()
{
    static AppMainMenuActions *instance = new AppMainMenuActions;
    return *instance;
}

void AppMainMenuActions::openSettings()
{
    SettingsWindowController::shared().show();
}

void AppMainMenuActions::cycleWindows()
{
    AppMainMenu::cycleKeyWindow();
}
