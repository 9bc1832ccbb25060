#include "platform/x11/X11KeyRecorderTap.h"

#include "platform/KeyCodeTable.h"
#include "platform/x11/X11Support.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

X11KeyRecorderTap::X11KeyRecorderTap(X11InputConnection &connection, QObject *parent)
    : KeyRecorderTap(parent), m_conn(connection)
{
    m_conn.addListener(this);
}

X11KeyRecorderTap::~X11KeyRecorderTap()
{
    stop();
    m_conn.removeListener(this);
}

PlatformResult X11KeyRecorderTap::start()
{
    if (m_recording)
        return {};
    Display *dpy = m_conn.display();
    if (!dpy || m_conn.xiOpcode() < 0)
        return PlatformResult::failure(PlatformError::Code::NotAvailable,
                                       QStringLiteral("显示服务器不支持 XInput2，无法录制按键。"));
    // The grab is held on a second connection: the server gives raw events to every client
    // except the grabbing one (which gets the grab's own events), so the input connection
    // keeps receiving the raw keys while the keys reach no application.
    m_grabDpy = x11::openDisplay(m_conn.displayName());
    const int rc = m_grabDpy ? XGrabKeyboard(m_grabDpy, DefaultRootWindow(m_grabDpy), False, GrabModeAsync,
                                             GrabModeAsync, CurrentTime)
                             : GrabFrozen;
    if (rc != GrabSuccess) {
        x11::closeDisplay(m_grabDpy);
        m_grabDpy = nullptr;
        if (x11::ioLost(dpy)) {
            m_conn.drain();
            return PlatformResult::failure(PlatformError::Code::ConnectionLost, x11::connectionLostMessage());
        }
        return PlatformResult::failure(PlatformError::Code::GrabFailed,
                                       QStringLiteral("另一个程序占用了键盘，无法录制按键。"));
    }
    XSync(m_grabDpy, False);
    m_map = x11::readModifierMap(dpy);
    m_heldModifiers.clear();
    for (int kc : x11::keysDown(dpy))
        if (m_map.flagOfKeycode[kc])
            m_heldModifiers.insert(kc);
    m_conn.requestRawEvents(X11InputConnection::RawKeys);
    m_recording = true;
    return {};
}

void X11KeyRecorderTap::stop()
{
    if (!m_recording)
        return;
    m_recording = false;
    m_conn.releaseRawEvents(X11InputConnection::RawKeys);
    if (m_grabDpy && !x11::ioLost(m_grabDpy)) {
        XUngrabKeyboard(m_grabDpy, CurrentTime);
        XSync(m_grabDpy, True); // the grab's own key events are not wanted
    }
    x11::closeDisplay(m_grabDpy);
    m_grabDpy = nullptr;
}

bool X11KeyRecorderTap::isRecording() const
{
    return m_recording;
}

quint64 X11KeyRecorderTap::heldFlags() const
{
    quint64 flags = 0;
    for (int kc : m_heldModifiers)
        flags |= m_map.flagOfKeycode[kc];
    return flags;
}

void X11KeyRecorderTap::handleXEvent(void *xevent)
{
    auto *ev = static_cast<XEvent *>(xevent);
    if (!m_recording || ev->type != GenericEvent || ev->xcookie.extension != m_conn.xiOpcode())
        return;
    const int type = ev->xcookie.evtype;
    if (type != XI_RawKeyPress && type != XI_RawKeyRelease)
        return;
    const auto *raw = static_cast<XIRawEvent *>(ev->xcookie.data);
    const int kc = raw->detail;
    const bool down = type == XI_RawKeyPress;
    if (kc < 0 || kc > 255)
        return;
    if (m_map.flagOfKeycode[kc]) {
        // A modifier alone is no stroke; it shows in the flags of the other keys.
        if (down)
            m_heldModifiers.insert(kc);
        else
            m_heldModifiers.remove(kc);
        return;
    }
    Display *dpy = m_conn.display();
    if (!dpy)
        return;
    const KeySym sym = XkbKeycodeToKeysym(dpy, kc, 0, 0);
    const auto code = KeyCodeTable::keyCodeForKeysym(static_cast<quint32>(sym));
    if (!code || KeyCodeTable::isModifierKeyCode(*code))
        return; // Caps Lock and keys without a stored code are not recorded
    Q_EMIT keyEvent(*code, down, heldFlags());
}

void X11KeyRecorderTap::connectionLost()
{
    if (!m_recording)
        return;
    m_recording = false;
    x11::closeDisplay(m_grabDpy);
    m_grabDpy = nullptr;
    Q_EMIT tapFailed(x11::connectionLostMessage());
}
