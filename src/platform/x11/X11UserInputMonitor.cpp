/*
 * Reports that the user pressed a key or button or dragged since start(), by listening to raw
 * XInput2 events on a shared connection. The connection hands events to handleXEvent(), which
 * drops keys claimed by consumeOwnKey() and passes the rest to seen(). The connection is held by
 * reference and must outlive the monitor, whose destructor still uses it.
 */
#include "platform/x11/X11UserInputMonitor.h"

#include "platform/x11/X11OwnInput.h"
#include "platform/x11/X11Support.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

namespace {
// start() and stop() must pass the same mask, so that each request is matched by its release.
constexpr unsigned kRaw = X11InputConnection::RawKeys | X11InputConnection::RawButtons
                          | X11InputConnection::RawMotion;
}

X11UserInputMonitor::X11UserInputMonitor(X11InputConnection &connection, QObject *parent)
    : UserInputMonitor(parent), m_conn(connection)
{
    m_conn.addListener(this);
}

X11UserInputMonitor::~X11UserInputMonitor()
{
    stop();
    m_conn.removeListener(this);
}

PlatformResult X11UserInputMonitor::start()
{
    if (!m_conn.isConnected() || m_conn.xiOpcode() < 0)
        return PlatformResult::failure(PlatformError::Code::NotAvailable,
                                       QStringLiteral("显示服务器不支持 XInput2。"));
    // A restart while active only resets the state; events and key watch are not requested twice.
    m_seen = false;
    m_buttonsDown = 0;
    if (!m_active) {
        m_conn.requestRawEvents(kRaw);
        x11::beginOwnKeyWatch();
        m_active = true;
    }
    // Whatever is already queued happened before the start.
    m_active = false;
    // handleXEvent() ignores events while m_active is false, so draining now discards the old
    // ones.
    m_conn.drain();
    m_active = true;
    return {};
}

void X11UserInputMonitor::stop()
{
    if (!m_active)
        return;
    m_active = false;
    m_conn.releaseRawEvents(kRaw);
    x11::endOwnKeyWatch();
}

bool X11UserInputMonitor::hasInput() const
{
    return m_seen;
}

void X11UserInputMonitor::seen()
{
    // The signal is sent once per start(), however much input follows.
    if (m_seen)
        return;
    m_seen = true;
    Q_EMIT inputSeen();
}

void X11UserInputMonitor::handleXEvent(void *xevent)
{
    auto *ev = static_cast<XEvent *>(xevent);
    if (!m_active || ev->type != GenericEvent || ev->xcookie.extension != m_conn.xiOpcode())
        return;
    const auto *raw = static_cast<XIRawEvent *>(ev->xcookie.data);
    switch (ev->xcookie.evtype) {
    case XI_RawKeyPress:
    case XI_RawKeyRelease: {
        const bool down = ev->xcookie.evtype == XI_RawKeyPress;
        if (x11::consumeOwnKey(raw->detail, down))
            return;
        seen();
        return;
    }
    case XI_RawButtonPress:
        ++m_buttonsDown;
        seen();
        return;
    case XI_RawButtonRelease:
        // A button held since before start() was never counted; its release must not push the
        // count below zero.
        if (m_buttonsDown > 0)
            --m_buttonsDown;
        return;
    case XI_RawMotion:
        if (m_buttonsDown > 0)
            seen(); // a drag
        return;
    default:
        return;
    }
}

void X11UserInputMonitor::connectionLost()
{
    // Raw events are not released on a dead connection, and a later stop() does nothing.
    if (m_active)
        x11::endOwnKeyWatch();
    m_active = false;
}
