#pragma once
// Plugs the wheel editor and the preset bar into the settings window's wheel column: one
// editor model on the window's draft, the shared guard, the system monitor and the running
// sets; the preset bar on the same draft with the window's copy and switch commands.
class SettingsViewModel;
class SettingsWindowView;

// Installs both into the view's wheel column; later calls on the same view do nothing.
void installWheelEditor(SettingsWindowView &view, SettingsViewModel &model);
