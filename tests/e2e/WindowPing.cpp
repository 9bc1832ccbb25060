#include "WindowPing.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <algorithm>

#include <poll.h>

#include <X11/Xlib.h>

bool pingWindow(const QString &displayName, unsigned long window, int timeoutMs)
{
    const QByteArray name = displayName.toLocal8Bit();
    Display *display = XOpenDisplay(name.constData());
    if (!display)
        return false;
    const Window root = DefaultRootWindow(display);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    // The answer is sent to the root window, to whoever watches its structure (Qt) or its
    // substructure (other toolkits, as EWMH has a client answer): both
    // are listened to, before the ping goes.
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
    // A stamp of this ping's own, told apart from the window manager's pings.
    static long serial = 0;
    const long stamp = 0x4b560000L + (++serial & 0xffff);
    XEvent request = {};
    request.xclient.type = ClientMessage;
    request.xclient.window = Window(window);
    request.xclient.message_type = protocols;
    request.xclient.format = 32;
    request.xclient.data.l[0] = long(ping);
    request.xclient.data.l[1] = stamp;
    request.xclient.data.l[2] = long(window);
    XSendEvent(display, Window(window), False, NoEventMask, &request);
    XFlush(display);

    bool answered = false;
    QDeadlineTimer deadline(timeoutMs);
    while (!answered && !deadline.hasExpired()) {
        if (XPending(display) == 0) {
            pollfd watch = {ConnectionNumber(display), POLLIN, 0};
            ::poll(&watch, 1, int(std::max<qint64>(1, deadline.remainingTime())));
            continue;
        }
        XEvent event;
        XNextEvent(display, &event);
        answered = event.type == ClientMessage && event.xclient.window == root
                   && event.xclient.message_type == protocols && Atom(event.xclient.data.l[0]) == ping
                   && event.xclient.data.l[1] == stamp;
    }
    XCloseDisplay(display);
    return answered;
}
