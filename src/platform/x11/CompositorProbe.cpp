#include "platform/x11/CompositorProbe.h"

#include <QByteArray>
#include <QGuiApplication>

// X11 headers last: their macros collide with Qt's names.
#include <X11/Xlib.h>

namespace CompositorProbe {

bool isCompositing()
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display *display = x11 ? x11->display() : nullptr;
    if (!display)
        return false;
    // A compositing manager owns the selection _NET_WM_CM_S<screen>.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(display));
    const Atom atom = XInternAtom(display, name.constData(), False);
    return atom != 0 && XGetSelectionOwner(display, atom) != 0;
}

} // namespace CompositorProbe
