/*
 * Probes the display server for XTest over a short-lived connection, and hands out playback
 * sessions that each open their own connection from the same display name.
 */
#include "platform/x11/X11KeyPoster.h"

#include "platform/x11/X11KeyPostSession.h"
#include "platform/x11/X11Support.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

PlatformResult X11KeyPoster::availability() const
{
    Display *dpy = x11::openDisplay(m_displayName);
    if (!dpy)
        return PlatformResult::failure(PlatformError::Code::NotAvailable,
                                       QStringLiteral("无法连接显示服务器。"));
    int ev = 0, err = 0, major = 0, minor = 0;
    const bool ok = XTestQueryExtension(dpy, &ev, &err, &major, &minor);
    // The answer is already in ok, so the probe connection is closed whichever way the check went.
    x11::closeDisplay(dpy);
    if (!ok)
        return PlatformResult::failure(PlatformError::Code::NotAvailable,
                                       QStringLiteral("显示服务器不支持模拟按键（XTest）。"));
    return {};
}

std::unique_ptr<KeyPostSession> X11KeyPoster::openSession()
{
    return std::make_unique<X11KeyPostSession>(m_displayName);
}
