/*
 * Reads the shared store's resolved scheme on each call and applies it to the window; null does
 * nothing.
 */
#include "ui/WindowAppearance.h"

#include "ui/AppearanceSettingsStore.h"

void applyWindowControllerAppearance(QWidget *window)
{
    if (!window)
        return;
    AppearanceSettingsStore::applyToWindow(window,
                                           AppearanceSettingsStore::shared().resolvedScheme());
}
