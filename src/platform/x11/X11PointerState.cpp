/*
 * Answers where the pointer is and which buttons are held by asking the server on each call. Both
 * public methods go through query(), which opens the connection on first use, replaces it when it
 * has died, and holds the mutex throughout, so one thread at a time uses the connection and its
 * error trap.
 */
#include "platform/x11/X11PointerState.h"

#include "platform/x11/X11Support.h"

#include <QMutexLocker>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

X11PointerState::X11PointerState(const QString &displayName) : m_displayName(displayName) {}

X11PointerState::~X11PointerState()
{
    x11::closeDisplay(m_dpy);
}

// On failure returns false and leaves *x, *y and *buttons as they were.
bool X11PointerState::query(int *x, int *y, QList<int> *buttons) const
{
    QMutexLocker lock(&m_mutex);
    if (m_dpy && !x11::checkAlive(m_dpy)) {
        x11::closeDisplay(m_dpy);
        m_dpy = nullptr;
    }
    if (!m_dpy) {
        m_dpy = x11::openDisplay(m_displayName);
        int major = 2, minor = 2;
        if (m_dpy && XIQueryVersion(m_dpy, &major, &minor) != Success) {
            x11::closeDisplay(m_dpy);
            m_dpy = nullptr;
        }
    }
    if (!m_dpy)
        return false;
    // The answer is false when no client pointer was set explicitly; the device is the
    // server's choice then, which is what we want.
    int deviceId = 0;
    XIGetClientPointer(m_dpy, None, &deviceId);
    if (deviceId <= 0)
        deviceId = 2; // the virtual core pointer
    Window root = 0, child = 0;
    double rx = 0, ry = 0, wx = 0, wy = 0;
    XIButtonState bs{};
    XIModifierState ms{};
    XIGroupState gs{};
    // Xlib's default handler ends the process on a protocol error, such as one for a device that
    // has gone.
    x11::beginErrorTrap(m_dpy);
    const Bool ok = XIQueryPointer(m_dpy, deviceId, DefaultRootWindow(m_dpy), &root, &child, &rx,
                                   &ry, &wx, &wy, &bs, &ms, &gs);
    const int err = x11::endErrorTrap(m_dpy);
    if (!ok || err) {
        if (bs.mask)
            XFree(bs.mask);
        return false;
    }
    *x = static_cast<int>(rx);
    *y = static_cast<int>(ry);
    // Buttons count from 1, so bit 0 is skipped; a first mask byte of 0x0a gives buttons 1 and 3.
    if (buttons)
        for (int b = 1; b < bs.mask_len * 8; ++b)
            if (XIMaskIsSet(bs.mask, b))
                *buttons << b;
    if (bs.mask)
        XFree(bs.mask);
    return true;
}

QPointF X11PointerState::position() const
{
    int x = 0, y = 0;
    if (!query(&x, &y, nullptr))
        return {};
    return x11::toLogical(QPoint(x, y));
}

QList<int> X11PointerState::heldButtons() const
{
    int x = 0, y = 0;
    QList<int> buttons;
    // The result can be ignored: after a failure the list is still empty.
    query(&x, &y, &buttons);
    return buttons;
}
