#include "platform/x11/TransientForHint.h"

#include <QGuiApplication>

// X11 headers last: their macros collide with Qt's names.
#include <xcb/xcb.h>

namespace {

xcb_connection_t *qtConnection()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

} // namespace

namespace TransientForHint {

void set(unsigned long window, unsigned long owner)
{
    xcb_connection_t *c = qtConnection();
    if (!c || !window)
        return;
    // On Qt's own connection: the request follows Qt's show of the window (which cleared
    // the property) in order.
    if (owner) {
        const xcb_window_t value = xcb_window_t(owner);
        xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window), XCB_ATOM_WM_TRANSIENT_FOR,
                            XCB_ATOM_WINDOW, 32, 1, &value);
    } else {
        xcb_delete_property(c, xcb_window_t(window), XCB_ATOM_WM_TRANSIENT_FOR);
    }
    xcb_flush(c);
}

} // namespace TransientForHint
