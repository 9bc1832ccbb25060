#pragma once
// Builds the settings window's content once and plugs it into the program: the view
// model on the shared store and guard, the window view with its top bar and columns, the
// gear and bell actions, the storage alert, the preset-import milestone, the permission
// warning. The contents of the columns that other parts of the program provide (profile
// sidebar, action library, preset bar, wheel editor, notice bell, editor sheets) are
// plugged in here as well, through installSettingsColumnContents.
class QWidget;
class SettingsWindowController;
class SettingsWindowView;

// Installs the content on the controller's window the first time it is called; later
// calls do nothing. Returns the view.
SettingsWindowView *installSettingsWindowContent(SettingsWindowController &controller);
// The installed view, null before installSettingsWindowContent.
SettingsWindowView *settingsWindowView();
