#pragma once
// How the program's top windows (settings, general settings, the manual) come on screen:
// centred on their screen when they are not shown yet, then shown, the program brought
// forward as with its other windows, and the window put in front of them.
//
// A window can be kept in front of another (the manual and the general settings in front
// of the settings window). Qt is not told: to Qt both stay independent top-level windows,
// so a window-modal dialog of the one behind blocks that window alone. Nor is the window
// manager, as long as the window behind shows no dialog: a window manager minimises a
// window with the windows it is a transient of (openbox: with its whole family), and
// minimising the manual took the settings window with it. The program orders them itself,
// by raising them, which is all that orders them on a desktop without a window manager:
// whenever the user clicks or activates the window behind, or answers a dialog of it, the
// windows kept in front of it go back above it. While the window behind shows a sheet, a
// pop-up or an alert, the window manager is told (the owner hint, on X11 WM_TRANSIENT_FOR),
// so that it keeps that dialog above them and them above the window behind, as the program
// does without one. Every alert (a message box) comes up above all the program's windows,
// and goes back there whenever an alert comes or goes or a window of the program comes
// forward.
#include <QRect>

#include <functional>

class QWidget;

namespace WindowPresenter {

// Moves the window so that, at size (without its frame), its frame is centred on the
// available area of its screen (the primary screen when it has none yet). A frame not
// known yet (no window of the program framed) counts as none: ui/ScreenRoom moves the
// window into the area when it shows.
void centreOnScreen(QWidget *window, QSize size);
// Shows the window (restored when minimised), brings the program forward and puts the
// window in front (bringing the program forward may raise another of its windows), the
// program's alerts still in front of it.
void bringToFront(QWidget *window);

// Tells the desktop that window belongs to owner (null: no longer), so that it orders them.
using OwnerHint = std::function<void(QWidget *window, QWidget *owner)>;
// Keeps window in front of owner from now on; the window is the latest one kept in front
// of owner (the one on top until another of them is activated). The hint is given while
// owner shows a dialog.
void keepInFrontOf(QWidget *window, QWidget *owner, OwnerHint hint = {});
// The window that window is kept in front of (null when none).
QWidget *ownerOf(QWidget *window);
// The window a user sees on top of window's group: the latest shown or activated, not
// minimised window kept in front of the group's owner, else the owner (window's owner,
// or window itself).
QWidget *windowInFront(QWidget *window);
// Raises window's group: its owner, the shown windows kept in front of it, the latest
// last, each with its dialogs, the owner's dialogs, and then the alerts.
void raiseGroup(QWidget *window);
// Puts the program's windows back in their order (see above), raising only what must go
// above: the windows kept in front of userAt (an owner the user has just clicked,
// activated or answered a dialog of) with userAt's dialogs above them, then every alert
// on the screen, the latest last.
void restack(QWidget *userAt = nullptr);
// From now on follows what changes the order of the program's windows (an application
// event filter, installed once): a window activated or clicked, a dialog shown or hidden.
void keepWindowOrder();

} // namespace WindowPresenter
