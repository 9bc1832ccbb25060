#pragma once
// Ctrl+Tab and Ctrl+Shift+Tab move the focus to the next and the previous stop of a
// window from whatever control has it, as in GTK: they work where Tab does, and also
// where Tab does something else (a multi-line field, where it types a tab) or where a
// control would take the key for itself (a drop-down list searches its items for the
// tab character that comes with it). The stops are those Tab visits, in the window's
// own order (SettingsWindowView::focusOrder in the settings window). A shortcut being
// recorded takes every key before any control sees it.
#include <optional>

class QKeyEvent;
class QWidget;

namespace CtrlTabFocus {
// Where the key moves the focus: forward for Ctrl+Tab, back for Ctrl+Shift+Tab; none for
// any other key.
std::optional<bool> stepOf(const QKeyEvent &event);
// Moves the focus from the widget to the next (or previous) stop of its window, as Tab
// does from a control that lets Tab move the focus.
void moveFrom(QWidget *widget, bool forward);
// Makes the two keys do that in every window of the program. Installed once, at start-up.
void installForApplication();
} // namespace CtrlTabFocus
