/*
 * Finds out which application the user is working in, over an X connection of its own that is
 * opened on first use. Each call holds the mutex throughout, since the connection is shared state
 * that even this const method may replace. The window leads to a process id and class, and the
 * catalogue turns the class into an application id and name.
 */
#include "platform/x11/X11FrontApplicationProvider.h"

#include "platform/x11/X11Support.h"

#include <QMutexLocker>

#include <X11/Xlib.h>

#include <unistd.h>

X11FrontApplicationProvider::X11FrontApplicationProvider(const ApplicationCatalogue &catalogue,
                                                         const QString &displayName)
    : m_catalogue(catalogue), m_displayName(displayName)
{
}

X11FrontApplicationProvider::~X11FrontApplicationProvider()
{
    x11::closeDisplay(m_dpy);
}

std::optional<FrontApplicationInfo> X11FrontApplicationProvider::frontmost() const
{
    QMutexLocker lock(&m_mutex);
    // A dead connection is dropped here and reopened below, so one failure does not disable later
    // calls.
    if (m_dpy && !x11::checkAlive(m_dpy)) {
        x11::closeDisplay(m_dpy);
        m_dpy = nullptr;
    }
    if (!m_dpy)
        m_dpy = x11::openDisplay(m_displayName);
    if (!m_dpy)
        return std::nullopt;
    Display *dpy = m_dpy;
    const Window root = DefaultRootWindow(dpy);
    Window active = x11::windowProperty(dpy, root, "_NET_ACTIVE_WINDOW").value_or(0);
    if (!active) {
        // Without a window manager that names the active window, the input focus tells.
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(dpy, &focus, &revert);
        if (focus == None || focus == PointerRoot || focus == root)
            return std::nullopt;
        active = focus;
    }
    FrontApplicationInfo info;
    info.windowId = active;
    // The active window is reported as windowId, but process id and class are read from the client
    // window found for it.
    const Window client = x11::clientWindowFor(dpy, active);
    info.pid = x11::windowPid(dpy, client).value_or(0);
    if (auto cls = x11::windowClass(dpy, client)) {
        info.windowInstance = cls->first;
        info.windowClass = cls->second;
    }
    // After a break in mid-query the values above may be incomplete, so nothing is reported.
    if (x11::ioLost(dpy))
        return std::nullopt;
    // A process id of 0 means unknown and never counts as ours.
    info.isOwnProcess = info.pid != 0 && info.pid == static_cast<qint64>(::getpid());
    info.applicationId = m_catalogue.applicationIdForWindowClass(info.windowInstance, info.windowClass);
    if (auto app = m_catalogue.find(info.applicationId))
        info.displayName = app->name;
    // Falls back from catalogue name to class, then to instance.
    if (info.displayName.isEmpty())
        info.displayName = info.windowClass.isEmpty() ? info.windowInstance : info.windowClass;
    return info;
}
