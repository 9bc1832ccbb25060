#pragma once
// How the program's top windows (settings, general settings, the manual) come on screen:
// centred on their screen when they are not shown yet, then shown, the program brought
// forward as with its other windows, and the window put in front of them.
//
// A window can be kept in front of another (the manual and the general settings in front
// of the settings window). Neither Qt nor the window manager is told: to both they stay
// independent top-level windows, so a window-modal dialog of the one behind blocks that
// window alone, and minimising one of them takes that window alone (a window manager
// minimises a window with the windows it is a transient of and the transients of those).
// The program orders them itself, by raising them, which is all that orders them on a
// desktop without a window manager: whenever the user clicks or activates the window
// behind, or answers its dialog, the windows kept in front of it go back above it, and
// whenever an alert (a message box) comes or goes or a window of the program comes
// forward, every alert comes above all the program's windows with the window it blocks
// right under it. A sheet or pop-up of the window behind comes up in front of them all
// and stays until the user brings another window forward.
#include <QRect>

class QWidget;

namespace WindowPresenter {

// Moves the window so that a frame of frameSize is centred on the available area of its
// screen (the primary screen when it has none yet).
void centreOnScreen(QWidget *window, QSize frameSize);
// Shows the window (restored when minimised), brings the program forward and puts the
// window in front (bringing the program forward may raise another of its windows), the
// program's alerts still in front of it.
void bringToFront(QWidget *window);

// Keeps window in front of owner from now on; the window is the latest one kept in front
// of owner (the one on top until another of them is activated).
void keepInFrontOf(QWidget *window, QWidget *owner);
// The window that window is kept in front of (null when none).
QWidget *ownerOf(QWidget *window);
// The window a user sees on top of window's group: the latest shown or activated, not
// minimised window kept in front of the group's owner, else the owner (window's owner,
// or window itself).
QWidget *windowInFront(QWidget *window);
// Raises window's group: its owner with the owner's shown dialogs, then the shown windows
// kept in front of it, the latest last, each with its dialogs, and then the alerts.
void raiseGroup(QWidget *window);
// Puts the program's windows back in their order (see above), raising only what must go
// above: the windows kept in front of userAt (an owner the user has just clicked,
// activated or answered a dialog of), unless a dialog of it is still shown, then every
// alert on the screen, the latest last.
void restack(QWidget *userAt = nullptr);
// From now on follows what changes the order of the program's windows (an application
// event filter, installed once): a window activated or clicked, an alert shown or hidden.
void keepWindowOrder();

} // namespace WindowPresenter
