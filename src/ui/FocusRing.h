#pragma once
// The one focus mark of the program: a ring two points wide, drawn inside the edge of the
// control that has the keyboard, in a colour that stands at least 3:1 against the window
// and the controls' own faces in light and in dark (what a non-text mark needs to be seen).
//
// When a window shows its marks follows the desktop's toolkits: none while a window opens
// (the first control has the focus but nobody has used the keys yet, as in GTK and in
// Qt's own styles), except a sheet or dialog, which shows them when the window it belongs
// to does (GTK's rule: one opened from the keyboard shows the focus at once); from the
// first key pressed in the window (GTK turns them on with any key; Tab, Shift+Tab and
// shortcuts already do in Qt); and none again after a pointer press in the window, so
// that a click leaves no ring behind, not even on the button whose sheet it opened once
// the sheet has gone. The window's state is Qt's own
// WA_KeyboardFocusChange, which Qt's styles read too: one rule for our drawn controls and
// for the standard ones. A text field shows its ring whenever it has the focus: its caret
// is there either way.
#include "ui/AppearanceMode.h"

#include <QColor>
#include <QRectF>

class QPainter;
class QPalette;
class QWidget;

namespace FocusRing {
inline constexpr double width = 2;

QColor colour(ColorScheme scheme);
// The scheme read from a palette (a dark window colour is the dark scheme).
QColor colour(const QPalette &palette);
// Whether the widget draws its ring now: it has the focus and its window shows its marks.
bool isShown(const QWidget *widget);
// Whether the window of the widget shows its focus marks.
bool windowShowsMarks(const QWidget *widget);
// The ring inside rect, its outer edge on rect's edge, corners of the given radius.
void paint(QPainter &painter, const QRectF &rect, double radius, const QColor &colour);
// Turns the marks on at a key press and off at a pointer press, in every window of the
// program. Installed once, at start-up.
void installForApplication();
} // namespace FocusRing
