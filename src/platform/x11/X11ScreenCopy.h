#pragma once
// A copy of a part of the screen straight from the X server: one GetImage request of the
// root window, the picture read from its reply or, MIT-SHM's, from memory shared with the
// server (handed to it by file descriptor; by a segment's id only where the server is
// older than MIT-SHM 1.2; none with QT_X11_NO_MITSHM or QT_XCB_NO_MITSHM). And what was
// drawn on the screen since a copy (the DAMAGE extension on the root window, which
// without a compositing manager learns of every drawing into any window, their moves and
// exposures included; the pointer's sprite draws none). Qt's grab of the screen asks for
// the window's geometry and attributes, copies the area into a pixmap of the server's and
// reads that back (a dozen milliseconds and more the first times, a millisecond or more
// later); this costs one round trip and the transfer. Main thread.

#include <QImage>
#include <QRect>

struct _XDisplay;

namespace X11ScreenCopy {

// The pixels of display's default screen under rect (root-window coordinates, device
// pixels), as an opaque Format_RGB32 picture of rect's size; what of rect lies outside the
// root window, at the size the server gives it now, is black. Null when nothing of rect
// lies inside, or the display cannot give them so: its pixels are not 24-bit true colour
// in 32-bit words of this machine's byte order, or the connection is gone.
QImage copyRoot(_XDisplay *display, const QRect &rect);

// What Qt's grab of the screen under frame (Qt's global logical coordinates) gives, on
// Qt's own connection: the screen's pixels, black beyond the screen. Null where that is
// not certain (a scale other than 1, a screen on another X screen than the default one,
// frame reaching past its screen while there are several, frame wholly beyond the
// screen): the caller takes Qt's grab then.
// Starts the watch of what is drawn on the screen before the copy; a watch before it
// ends. One watch at a time, on Qt's connection (main thread).
QImage copyScreen(const QRect &frame);

// Whether anything was drawn on the screen under frame (Qt's global logical coordinates)
// since the last copyScreen(), and ends that watch: one round trip. True where that cannot
// be told (no watch, no DAMAGE or XFixes, a screen of another X screen): the caller copies
// again then.
bool screenChangedSinceCopy(const QRect &frame);

// Ends the watch the last copyScreen() started, if it still runs (nothing is asked).
void endChangeWatch();

} // namespace X11ScreenCopy
