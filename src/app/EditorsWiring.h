#pragma once
// Plugs the action editors and the profile column into the settings window: the shell-
// script and quick-open sheets in the editor sheet registry, the shortcut input in the
// common action sheet, and the profile sidebar in the profile column, wired to the
// window's view model.
class AppProfileSidebarView;
class SettingsViewModel;
class SettingsWindowView;

// The editor sheets of the script and open kinds, and the shortcut input of the common
// action sheet (once; also for tests).
void registerEditorSheets();
// Registers the sheets and installs the profile sidebar in the window's profile column.
AppProfileSidebarView *installEditors(SettingsWindowView &window, SettingsViewModel &model);
