#pragma once
// Small helpers shared by the X11 backend. No X11 header here (their macros collide with
// Qt's names); displays are passed as the opaque _XDisplay pointer, ids as unsigned long.

#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>

#include <optional>

struct _XDisplay;

namespace x11 {

using XId = unsigned long;

// Opens a connection of our own (display name empty: $DISPLAY). Losing it later never ends
// the process: ioLost(display) turns true and every call on it returns at once.
_XDisplay *openDisplay(const QString &name = {});
// Closes a display opened by openDisplay(); safe for null and for lost connections (the
// socket is then only forgotten, not used).
void closeDisplay(_XDisplay *dpy);
// True once the connection of dpy broke.
bool ioLost(_XDisplay *dpy);
// False (and the connection marked lost) when the server hung up; call before a series
// of requests on a connection that may have been idle.
bool checkAlive(_XDisplay *dpy);

// Catches protocol errors of the requests made between begin and end on dpy (with a
// round trip); returns the first error code, 0 for none.
void beginErrorTrap(_XDisplay *dpy);
int endErrorTrap(_XDisplay *dpy);

// Root window, atoms, properties.
XId rootWindow(_XDisplay *dpy);
XId atom(_XDisplay *dpy, const char *name);
std::optional<unsigned long> cardinalProperty(_XDisplay *dpy, XId window, const char *name);
std::optional<XId> windowProperty(_XDisplay *dpy, XId window, const char *name);
// WM_CLASS as (instance, class).
std::optional<std::pair<QString, QString>> windowClass(_XDisplay *dpy, XId window);
// The process id of the client that created a resource (X-Resource extension).
std::optional<qint64> clientPid(_XDisplay *dpy, XId resource);
// The process of a window: the client that created it (X-Resource), else _NET_WM_PID of the
// window or of its nearest ancestor (or client leader) that has one.
std::optional<qint64> windowPid(_XDisplay *dpy, XId window);
// The window itself or its nearest ancestor below the root that carries WM_CLASS.
XId clientWindowFor(_XDisplay *dpy, XId window);

// X server coordinates (device pixels) to Qt's global logical coordinates and back.
QPointF toLogical(QPoint native);
QPoint toNative(QPointF logical);

// Message shown when the display connection is gone.
QString connectionLostMessage();

} // namespace x11
