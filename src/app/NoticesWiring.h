#pragma once
#include "app/AppDelegate.h"

class QWidget;
class SettingsWindowView;

// Wires the notices and the update check into the program: the shared notice store,
// update controller and notice window, the start-up step that loads the latest notice,
// and the pop-up over the settings window.
namespace NoticesWiring {

// Fills the start-up step that loads the latest notice. It runs from the event loop after
// the gestures are armed, and the load itself never waits on the network.
void addNoticeSteps(AppDelegate::Steps &steps);

// Shows a presented notice as a sheet over the settings window (made once).
void installPromptOverSettingsWindow();

// The settings window's notices action: shows the notice window.
void showNotices();

// A bell for the settings window's top bar (the top bar's icon-button face with the
// unread badge), opening the notice window.
QWidget *makeBellButton(QWidget *parent);

// Puts the bell into the settings window's top bar and the pop-up over its window.
void plugIntoSettingsWindow(SettingsWindowView &view);

} // namespace NoticesWiring
