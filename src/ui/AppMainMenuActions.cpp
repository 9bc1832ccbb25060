/*
 * Hands each menu command on: settings to the stored callback, cycling to AppMainMenu.
 */
#include "ui/AppMainMenuActions.h"

#include "ui/AppMainMenu.h"

AppMainMenuActions::AppMainMenuActions(std::function<void()> openSettingsWindow, QObject *parent)
    : QObject(parent), m_openSettingsWindow(std::move(openSettingsWindow))
{
}

void AppMainMenuActions::openSettings()
{
    // Calling an empty std::function would throw.
    if (m_openSettingsWindow)
        m_openSettingsWindow();
}

void AppMainMenuActions::cycleWindows()
{
    AppMainMenu::cycleKeyWindow();
}
