#pragma once
// The control that takes the focus is in view: each scroll area it sits in (a sheet, a
// form, a column) scrolls to show it whole, with a few points round it, or where it is
// taller than the area shows (a long text box, a list), the line of its caret or its
// current row (what the control gives as its cursor rectangle); the caret's line stays in
// view as it moves. However the focus moves: Tab, Ctrl+Tab and their Shift forms, a
// window's own order (SettingsWindowView::focusOrder), a mnemonic, a click, a program's
// setFocus. A click scrolls only a control that fits (the point clicked is in view
// already), and no further than its edge, so the press and the release land on it. The
// focus that comes with a window's activation (a click into it, another window or program
// left, a window shown) moves nothing: a window opens at its top, and one the user comes
// back to stays as it was left.
class QWidget;

namespace FocusInView {
// Makes it so in every window of the program. Installed once, at start-up.
void installForApplication();
} // namespace FocusInView
