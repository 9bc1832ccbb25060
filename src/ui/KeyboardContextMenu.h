#pragma once
// Shift+F10 opens the focused control's context menu, as the Menu key does: the program
// turns the key into the same keyboard context-menu event the Menu key brings, sent to
// the control that has the focus (a control that has no menu lets it pass to its
// parent, as with the Menu key). Installed once for the whole program.
class QKeyEvent;
class QWidget;

namespace KeyboardContextMenu {
// Whether a key press asks for the context menu of the focused control.
bool isMenuRequest(const QKeyEvent &event);
// Sends the focused control a keyboard context-menu event at its focus point (the
// cursor of a text, a list's current row, else its middle). True when it took it.
bool openFor(QWidget *widget);
// Turns Shift+F10 into that event in every window of the program.
void installForApplication();
} // namespace KeyboardContextMenu
