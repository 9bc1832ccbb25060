#pragma once
// How the program's top windows (settings, general settings, the manual) come on screen:
// centred on their screen when they are not shown yet, then shown, the program brought
// forward as with its other windows, and the window put in front of them.
//
// A window can be kept in front of another (the manual and the general settings in front
// of the settings window). Qt is not told: to Qt both stay independent top-level windows,
// so a window-modal dialog of the one behind blocks that window alone. The window manager
// is told through the owner hint (on X11 WM_TRANSIENT_FOR), and our own raises put the
// windows kept in front back on top of their owner, which is all that orders them on a
// desktop without a window manager.
#include <QRect>

#include <functional>

class QWidget;

namespace WindowPresenter {

// Moves the window so that a frame of frameSize is centred on the available area of its
// screen (the primary screen when it has none yet).
void centreOnScreen(QWidget *window, QSize frameSize);
// Shows the window (restored when minimised), brings the program forward and puts the
// window in front (bringing the program forward may raise another of its windows). A
// window kept in front of another gets its owner hint again once it is shown (a show
// clears it on X11).
void bringToFront(QWidget *window);

// Tells the desktop that window belongs to owner, so that it stays above it.
using OwnerHint = std::function<void(QWidget *window, QWidget *owner)>;
// Keeps window in front of owner from now on; the window is the latest one kept in front
// of owner (the one on top). The hint is given now when the window is shown, and at each
// bringToFront.
void keepInFrontOf(QWidget *window, QWidget *owner, OwnerHint hint = {});
// The window that window is kept in front of (null when none).
QWidget *ownerOf(QWidget *window);
// The window a user sees on top of window's group: the latest shown, not minimised window
// kept in front of the group's owner, else the owner (window's owner, or window itself).
QWidget *windowInFront(QWidget *window);
// Raises window's group: its owner, the owner's shown dialogs, then the shown windows
// kept in front of it, the latest last.
void raiseGroup(QWidget *window);
// Gives every shown window kept in front of owner its hint again (after owner was shown:
// a window manager may have judged the hint while owner was not on screen).
void renewOwnerHints(QWidget *owner);

} // namespace WindowPresenter
