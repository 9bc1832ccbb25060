#pragma once
// Plugs the action library into the settings window: the library view in the library
// column, wired to the window's view model; the add-action type sheet; the common action
// sheet for shortcut, text and sticky-note actions in the editor sheet registry.
#include "model/ActionType.h"

#include <functional>

class ActionLibraryView;
class QDialog;
class QWidget;
class SettingsViewModel;
class SettingsWindowView;

// Registers the action sheets (once) and installs the library view in the window's
// library column. Returns the view.
ActionLibraryView *installActionLibrary(SettingsWindowView &window, SettingsViewModel &model);
// Connects a library view to the view model both ways (what installActionLibrary does).
void connectActionLibrary(ActionLibraryView &view, SettingsViewModel &model);
// The add-action type sheet as a dialog: a chosen kind goes to onSelect, then it closes.
QDialog *makeAddActionTypeDialog(QWidget *parent, std::function<void(ActionType)> onSelect);
// The editor sheets of the library's kinds, in the shared registry (also for tests).
void registerActionLibrarySheets();
