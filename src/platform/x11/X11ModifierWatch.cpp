/*
 * Reports changes of the modifier flags, taken from XKB state events on a shared input connection.
 * start() caches the modifier map, asks for state events and records the current flags as the
 * baseline. handleXEvent then turns each new state into flags and signals only when they differ
 * from the last ones. A changed keyboard mapping replaces the cached map, and a lost connection
 * ends the watch until start() is called again.
 */
#include "platform/x11/X11ModifierWatch.h"

#include "model/ModifierFlags.h"
#include "platform/x11/X11Support.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

X11ModifierWatch::X11ModifierWatch(X11InputConnection &connection, QObject *parent)
    : ModifierWatch(parent), m_conn(connection)
{
    m_conn.addListener(this);
}

X11ModifierWatch::~X11ModifierWatch()
{
    stop();
    m_conn.removeListener(this);
}

PlatformResult X11ModifierWatch::start()
{
    if (m_active)
        return {};
    if (!m_conn.reconnectIfLost() || m_conn.xkbEventBase() < 0)
        return PlatformResult::failure(PlatformError::Code::NotAvailable,
                                       QStringLiteral("无法读取键盘状态。"));
    m_map = x11::readModifierMap(m_conn.display());
    m_conn.requestXkbState();
    m_active = true;
    // m_active is already true here, so currentFlags() uses the map just read instead of fetching
    // it again.
    m_last = currentFlags();
    return {};
}

void X11ModifierWatch::stop()
{
    if (!m_active)
        return;
    m_active = false;
    m_conn.releaseXkbState();
}

bool X11ModifierWatch::isActive() const
{
    return m_active;
}

quint64 X11ModifierWatch::currentFlags() const
{
    Display *dpy = m_conn.display();
    if (!dpy)
        return 0;
    XkbStateRec st{};
    if (XkbGetState(dpy, XkbUseCoreKbd, &st) != Success)
        return 0;
    const x11::ModifierMap map = m_active ? m_map : x11::readModifierMap(dpy);
    // Latched modifiers count as held. The Lock bit among them is masked out below, because
    // CapsLock stands for the locked state and not for the key being down.
    const unsigned held = st.base_mods | st.latched_mods;
    return (x11::flagsFromState(map, held) & ~ModifierFlags::CapsLock)
           | ((st.locked_mods & LockMask) ? ModifierFlags::CapsLock : 0);
}

void X11ModifierWatch::handleXEvent(void *xevent)
{
    auto *ev = static_cast<XEvent *>(xevent);
    if (!m_active)
        return;
    if (ev->type == MappingNotify) {
        if (m_conn.display()) {
            // Xlib's cached key symbols are refreshed first, because readModifierMap looks up key
            // codes in them.
            XRefreshKeyboardMapping(&ev->xmapping);
            m_map = x11::readModifierMap(m_conn.display());
        }
        return;
    }
    // XKB events share one event type; xkb_type tells them apart.
    if (ev->type != m_conn.xkbEventBase())
        return;
    const auto *xkb = reinterpret_cast<XkbAnyEvent *>(ev);
    if (xkb->xkb_type != XkbStateNotify)
        return;
    const auto *st = reinterpret_cast<XkbStateNotifyEvent *>(ev);
    const unsigned held = st->base_mods | st->latched_mods;
    const quint64 flags = (x11::flagsFromState(m_map, held) & ~ModifierFlags::CapsLock)
                          | ((st->locked_mods & LockMask) ? ModifierFlags::CapsLock : 0);
    if (flags == m_last)
        return;
    m_last = flags;
    Q_EMIT flagsChanged(flags);
}

void X11ModifierWatch::connectionLost()
{
    if (!m_active)
        return;
    m_active = false;
    Q_EMIT watchFailed(x11::connectionLostMessage());
}
