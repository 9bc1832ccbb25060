// Cutting one X client off the server, as `xkill` does, for the tests of a lost connection.
#include "PlatformCutOff.h"

#include <QByteArray>

#include <X11/Xlib.h>

bool cutOffX11Client(_XDisplay *victim, const QString &displayName)
{
    if (!victim)
        return false;
    // The server kills the client that owns a resource: give the victim one.
    const Pixmap resource = XCreatePixmap(victim, DefaultRootWindow(victim), 1, 1, 1);
    XSync(victim, False);
    const QByteArray name = displayName.toLocal8Bit();
    Display *killer = XOpenDisplay(name.constData());
    if (!killer)
        return false;
    XKillClient(killer, resource);
    XSync(killer, False);
    XCloseDisplay(killer);
    return true;
}
