/*
 * Asks the X server over a short-lived connection for XInput 2 and XTest, and stores the answer in
 * mutable members that later calls return directly. An unreachable display stores nothing, so the
 * next call tries again.
 */
#include "platform/x11/X11TrustProbe.h"

#include "platform/x11/X11Support.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

bool X11TrustProbe::isTrusted() const
{
    if (m_answered)
        return m_trusted;
    Display *dpy = x11::openDisplay(m_displayName);
    if (!dpy)
        return false;
    bool trusted = false;
    int opcode = 0, event = 0, error = 0;
    if (XQueryExtension(dpy, "XInputExtension", &opcode, &event, &error)) {
        // In: the version we speak; out: the one agreed with the server.
        int major = 2, minor = 2;
        if (XIQueryVersion(dpy, &major, &minor) == Success && major >= 2) {
            int tEvent = 0, tError = 0, tMajor = 0, tMinor = 0;
            trusted = XTestQueryExtension(dpy, &tEvent, &tError, &tMajor, &tMinor);
        }
    }
    x11::closeDisplay(dpy);
    m_answered = true;
    m_trusted = trusted;
    return trusted;
}
