/*
 * Owns the X connection for input and passes its events to the registered listeners. open()
 * connects and hooks drain() to the socket and to the moment before the event loop blocks; drain()
 * hands each event to the listeners in turn. Wishes for raw events and keyboard state are counted,
 * and each change rewrites the selection on the server. A break ends in onLost(), after which
 * nothing is read until reconnectIfLost() closes the old display, clears the counts and calls
 * open() again.
 */
#include "platform/x11/X11InputConnection.h"

#include "platform/x11/X11Support.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QThread>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

X11InputConnection::X11InputConnection(const QString &displayName, QObject *parent)
    : QObject(parent), m_displayName(displayName)
{
    open();
}

// Used by the constructor and by reconnectIfLost(), which must first have removed the old notifier
// and event loop hook. If the display cannot be opened, m_dpy stays null and the other methods
// treat that as not connected.
void X11InputConnection::open()
{
    m_dpy = x11::openDisplay(m_displayName);
    if (!m_dpy)
        return;
    m_lost = false;
    m_xiOpcode = -1;
    m_xkbEventBase = -1;
    int event = 0, error = 0;
    if (XQueryExtension(m_dpy, "XInputExtension", &m_xiOpcode, &event, &error)) {
        // The version we ask for goes in and the server's answer comes back in the same variables.
        // Below version 2 the opcode becomes -1, which turns raw event selection off.
        int major = 2, minor = 2;
        if (XIQueryVersion(m_dpy, &major, &minor) != Success || major < 2)
            m_xiOpcode = -1;
    } else {
        m_xiOpcode = -1;
    }
    int xkbOpcode = 0, xkbError = 0, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
    if (!XkbQueryExtension(m_dpy, &xkbOpcode, &m_xkbEventBase, &xkbError, &xkbMajor, &xkbMinor))
        m_xkbEventBase = -1;

    m_notifier = new QSocketNotifier(ConnectionNumber(m_dpy), QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] { drain(); });
    if (auto *dispatcher = QAbstractEventDispatcher::instance(thread()))
        m_aboutToBlock = connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, this,
                                 [this] { drain(); });
}

X11InputConnection::~X11InputConnection()
{
    disconnect(m_aboutToBlock);
    // Lets the server process requests still in the buffer before the connection closes; on a lost
    // connection there is nobody to answer.
    if (m_dpy && !m_lost)
        XSync(m_dpy, False);
    x11::closeDisplay(m_dpy); // the server drops every grab of this connection with it
}

X11InputConnection &X11InputConnection::shared()
{
    // Never deleted: the services that listen to it may outlive the application object, and
    // the server drops its grabs when the process ends.
    static auto *c = new X11InputConnection(QString());
    return *c;
}

_XDisplay *X11InputConnection::display() const
{
    return m_lost || x11::ioLost(m_dpy) ? nullptr : m_dpy;
}

bool X11InputConnection::isConnected() const
{
    if (!m_dpy || m_lost)
        return false;
    if (!x11::checkAlive(m_dpy)) {
        // Tell the listeners from the event loop, not from inside the caller's request.
        QMetaObject::invokeMethod(const_cast<X11InputConnection *>(this), [this] {
            const_cast<X11InputConnection *>(this)->drain();
        }, Qt::QueuedConnection);
        return false;
    }
    return true;
}

bool X11InputConnection::reconnectIfLost()
{
    if (isConnected())
        return true;
    // onLost() also disables the notifier, so the socket is no longer watched when the display is
    // closed below.
    if (m_dpy && !m_lost)
        onLost(); // a death noticed only now is reported before anything starts again
    x11::closeDisplay(m_dpy);
    m_dpy = nullptr;
    delete m_notifier;
    m_notifier = nullptr;
    // Otherwise open() would add a second hook beside the old one.
    disconnect(m_aboutToBlock);
    // The wishes belonged to the old connection. Old counts would keep events selected that no
    // listener has asked for on the new one.
    for (int &count : m_rawCounts)
        count = 0;
    m_xkbCount = 0;
    open();
    return isConnected();
}

void X11InputConnection::addListener(Listener *l)
{
    if (!m_listeners.contains(l))
        m_listeners << l;
}

void X11InputConnection::removeListener(Listener *l)
{
    m_listeners.removeAll(l);
}

void X11InputConnection::requestRawEvents(unsigned raw)
{
    // Bit i of the mask belongs to counter i: RawKeys | RawMotion is 5 and raises counters 0 and
    // 2.
    for (int i = 0; i < 3; ++i)
        if (raw & (1u << i))
            ++m_rawCounts[i];
    updateRawSelection();
}

void X11InputConnection::releaseRawEvents(unsigned raw)
{
    // A release without a matching request is ignored, so a counter cannot fall below zero and
    // swallow a later request.
    for (int i = 0; i < 3; ++i)
        if ((raw & (1u << i)) && m_rawCounts[i] > 0)
            --m_rawCounts[i];
    updateRawSelection();
}

void X11InputConnection::requestXkbState()
{
    ++m_xkbCount;
    updateXkbSelection();
}

void X11InputConnection::releaseXkbState()
{
    if (m_xkbCount > 0)
        --m_xkbCount;
    updateXkbSelection();
}

void X11InputConnection::updateRawSelection()
{
    if (!isConnected() || m_xiOpcode < 0)
        return;
    // Built afresh from the counters each time, because the selection replaces the previous one.
    // Counts of 2, 0 and 1 select key and motion events; all zero gives an empty mask, which ends
    // the selection.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (m_rawCounts[0]) {
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
    }
    if (m_rawCounts[1]) {
        XISetMask(bits, XI_RawButtonPress);
        XISetMask(bits, XI_RawButtonRelease);
    }
    if (m_rawCounts[2])
        XISetMask(bits, XI_RawMotion);
    XIEventMask mask;
    // Raw events are selected on the root window for all master devices (this is our own
    // connection, so it replaces nobody's selection).
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof(bits);
    mask.mask = bits;
    XISelectEvents(m_dpy, DefaultRootWindow(m_dpy), &mask, 1);
    XFlush(m_dpy);
}

void X11InputConnection::updateXkbSelection()
{
    if (!isConnected() || m_xkbEventBase < 0)
        return;
    // The call below names the details to change and then their new values, so 0 here switches
    // both notifications off.
    const unsigned long details = m_xkbCount ? (XkbModifierStateMask | XkbModifierLockMask) : 0;
    XkbSelectEventDetails(m_dpy, XkbUseCoreKbd, XkbStateNotify,
                          XkbModifierStateMask | XkbModifierLockMask, details);
    XFlush(m_dpy);
}

int X11InputConnection::drain()
{
    // Counted before the early return, so calls that do nothing are included.
    ++m_drainCalls;
    // A handler may cause drain() to be entered again. The inner call returns 0 and leaves the
    // queue to the outer loop, so events keep their order.
    if (!m_dpy || m_lost || m_draining)
        return 0;
    m_draining = true;
    int handled = 0;
    // Reads what the socket has, then everything Xlib queued (also events that a round trip
    // of another call pulled in without the socket firing).
    while (!x11::ioLost(m_dpy) && XPending(m_dpy) > 0) {
        XEvent ev;
        XNextEvent(m_dpy, &ev);
        if (x11::ioLost(m_dpy))
            break;
        // The extra data of an XInput2 event must be fetched before the handlers run and freed
        // after the last one, so a listener must not keep pointers into it.
        const bool cookie = ev.type == GenericEvent && ev.xcookie.extension == m_xiOpcode
                            && XGetEventData(m_dpy, &ev.xcookie);
        const auto listeners = m_listeners; // a handler may add or remove listeners
        for (Listener *l : listeners)
            if (m_listeners.contains(l))
                l->handleXEvent(&ev);
        if (cookie)
            XFreeEventData(m_dpy, &ev.xcookie);
        ++handled;
    }
    m_draining = false;
    // Reported only after the loop and with m_draining cleared, so a listener may reconnect from
    // connectionLost() and drain again.
    if (x11::ioLost(m_dpy))
        onLost();
    return handled;
}

void X11InputConnection::onLost()
{
    if (m_lost)
        return;
    // Set before the listeners are told, so display() already returns null inside their handlers
    // and a nested call does not report twice.
    m_lost = true;
    // A broken socket stays readable and would wake the event loop again and again.
    if (m_notifier)
        m_notifier->setEnabled(false);
    disconnect(m_aboutToBlock);
    const auto listeners = m_listeners;
    for (Listener *l : listeners)
        l->connectionLost();
}
