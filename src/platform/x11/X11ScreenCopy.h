#pragma once
// A copy of a part of the screen straight from the X server: one GetImage request of the
// root window, the picture read from its reply. Qt's grab of the screen asks for the
// window's geometry and attributes, copies the area into a pixmap of the server's and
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
QImage copyScreen(const QRect &frame);

} // namespace X11ScreenCopy
