#pragma once

class GeneralSettingsWindowController;

// Builds the general settings view on the program's shared services and installs it as
// the content of the general-settings window (once, when the controller is made).
void installGeneralSettingsView(GeneralSettingsWindowController &controller);
