#pragma once
// The room a window has on its screen: the screen's available area (without the panels
// and docks the window manager keeps free), less the frame the window manager draws
// around the window. Every window and sheet of the program fits there, scrolling inside
// where it must: a window that would be larger is made as large as the room (down to its
// minimum size, which those that scroll inside keep small), and one that would stand out
// of the area is moved into it, its title bar first. That happens when the window shows,
// and again once the window manager has framed it (its frame is known only then), until
// the window fits with that frame. A window the user moves or resizes later is left where
// the user puts it.
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace ScreenRoom {

// The available area of the screen the window is on, or will show on (that of the window
// it belongs to, else the one under it, else the main screen).
QRect availableArea(const QWidget *window);
// The frame around the window as far as it is known: its own once the window manager has
// framed and mapped it, else the largest frame of the program's windows that show now;
// none when nothing framed shows yet, or for a frameless window.
QMargins knownFrameMargins(const QWidget *window);
// The same, else (nothing framed shows yet) a title bar's worth; none for a frameless window.
QMargins frameMargins(const QWidget *window);
// The largest size of the window (without its frame) that fits the available area.
QSize room(const QWidget *window);

// Where a frame goes so that it lies in area: where it is when it fits there, else moved
// in; one larger than the area keeps its top-left corner in the area (the title bar stays
// reachable).
QPoint placeInside(const QRect &frame, const QRect &area);
// Moves the window so that its frame (as frameMargins tells it) lies in the available area,
// as placeInside; true when it moved.
bool moveInside(QWidget *window);

// From now on every window of the program the window manager manages, framed or frameless
// (a frameless one's frame is none; not a pop-up or an overlay, nor one whose dynamic
// property "kestavonPlacesItself" is true: a pinned note) is sized down and moved into
// the available area when it shows, as above, and again when its screen changes. One
// maximised, full-screen or minimised is left to the window manager until it gives the
// window back. Installed once, at start-up.
void installForApplication();
// Whether a window that showed is still being fitted to the frame its window manager
// gives it: a short timer runs only then, and stops once every such window fits.
bool isSettling();

} // namespace ScreenRoom
