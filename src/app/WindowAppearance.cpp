/*
 * Applies the appearance store's currently resolved scheme to one window and ignores null.
 */
#include "app/WindowAppearance.h"

#include "app/AppearanceSettingsStore.h"

void applyWindowControllerAppearance(QWidget *window)
{
    if (!window)
        return;
    AppearanceSettingsStore::applyToWindow(window,
                                           AppearanceSettingsStore::shared().resolvedScheme());
}
