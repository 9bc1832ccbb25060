/*
 * Turns pointer motion events of the shared input connection into moved() signals with logical
 * coordinates. The events serve only as a trigger: handleXEvent() asks the server where the
 * pointer is and drops repeats. start() and stop() pair one request for raw motion with one
 * release, with m_active as the guard, and a lost connection ends the watch until start() is
 * called again.
 */
#include "platform/x11/X11PointerMotionWatch.h"

#include "platform/x11/X11Support.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

X11PointerMotionWatch::X11PointerMotionWatch(X11InputConnection &connection, QObject *parent)
    : PointerMotionWatch(parent), m_conn(connection)
{
    m_conn.addListener(this);
}

X11PointerMotionWatch::~X11PointerMotionWatch()
{
    stop();
    m_conn.removeListener(this);
}

PlatformResult X11PointerMotionWatch::start()
{
    if (m_active)
        return {};
    if (!m_conn.reconnectIfLost() || m_conn.xiOpcode() < 0)
        return PlatformResult::failure(PlatformError::Code::NotAvailable,
                                       QStringLiteral("显示服务器不支持 XInput2。"));
    m_conn.requestRawEvents(X11InputConnection::RawMotion);
    m_active = true;
    // No position on the root window is negative, so the first event after a start is reported
    // even if the pointer is where the last watch left it.
    m_lastX = m_lastY = -1;
    return {};
}

void X11PointerMotionWatch::stop()
{
    if (!m_active)
        return;
    m_active = false;
    m_conn.releaseRawEvents(X11InputConnection::RawMotion);
}

bool X11PointerMotionWatch::isActive() const
{
    return m_active;
}

void X11PointerMotionWatch::handleXEvent(void *xevent)
{
    auto *ev = static_cast<XEvent *>(xevent);
    if (!m_active)
        return;
    // Raw motion normally; while this connection holds the wake button's grab the server
    // sends the grab's own motion events instead.
    const bool raw = ev->type == GenericEvent && ev->xcookie.extension == m_conn.xiOpcode()
                     && ev->xcookie.evtype == XI_RawMotion;
    if (!raw && ev->type != MotionNotify)
        return;
    Display *dpy = m_conn.display();
    if (!dpy)
        return;
    Window root = 0, child = 0;
    int rx = 0, ry = 0, wx = 0, wy = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(dpy, DefaultRootWindow(dpy), &root, &child, &rx, &ry, &wx, &wy, &mask))
        return;
    if (rx == m_lastX && ry == m_lastY)
        return; // several raw steps of one drain often end at one position
    m_lastX = rx;
    m_lastY = ry;
    Q_EMIT moved(x11::toLogical(QPoint(rx, ry)));
}

void X11PointerMotionWatch::connectionLost()
{
    if (!m_active)
        return;
    // Cleared before the signal, so a slot that calls start() is not turned away as already
    // active.
    m_active = false;
    Q_EMIT watchFailed(x11::connectionLostMessage());
}
