/*
 * Captures one mouse button across the screen through a passive grab and reports its press, drag
 * and release as signals. A press freezes the pointer until handleXEvent answers it: either the
 * filter has it replayed to the window underneath, or it is captured and m_held stays set until
 * the release. A completed capture sets m_canReplay, which permits one replayClick(): the grab is
 * lifted, a click is faked and the button is grabbed again. A nonzero m_x11Button means the watch
 * is active.
 */
#include "platform/x11/X11MouseWakeWatch.h"

#include "platform/MouseButtons.h"
#include "platform/x11/X11Support.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace {

// The modifier masks of Caps Lock and Num Lock (Num Lock's real modifier varies).
QList<unsigned int> lockCombinations(Display *dpy)
{
    unsigned int numLock = 0;
    if (XModifierKeymap *map = XGetModifierMapping(dpy)) {
        const KeyCode nl = XKeysymToKeycode(dpy, XK_Num_Lock);
        // Skipped when no key carries Num Lock, since a key code of 0 would match the unused slots
        // of the map.
        for (int mod = 0; mod < 8 && nl; ++mod)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (map->modifiermap[mod * map->max_keypermod + k] == nl)
                    numLock = 1u << mod;
        XFreeModifiermap(map);
    }
    // A passive grab matches its modifiers exactly, so each lock state needs a grab of its own.
    // With Num Lock on Mod2 (16) and Lock being 2, the masks are 0, 2, 16 and 18.
    QList<unsigned int> combos{0, LockMask};
    if (numLock && numLock != LockMask)
        combos << numLock << (numLock | LockMask);
    return combos;
}

constexpr long kGrabEvents = ButtonPressMask | ButtonReleaseMask | ButtonMotionMask;

} // namespace

X11MouseWakeWatch::X11MouseWakeWatch(X11InputConnection &connection, QObject *parent)
    : MouseWakeWatch(parent), m_conn(connection)
{
    m_conn.addListener(this);
}

X11MouseWakeWatch::~X11MouseWakeWatch()
{
    stop();
    m_conn.removeListener(this);
}

bool X11MouseWakeWatch::grab(int x11Button)
{
    Display *dpy = m_conn.display();
    if (!dpy)
        return false;
    const Window root = DefaultRootWindow(dpy);
    // XGrabButton returns no status: a conflict with another client's grab arrives later as a
    // protocol error, so the whole batch runs inside the trap.
    x11::beginErrorTrap(dpy);
    for (unsigned int mods : lockCombinations(dpy))
        XGrabButton(dpy, x11Button, mods, root, False, kGrabEvents, GrabModeSync, GrabModeAsync,
                    None, None);
    const int err = x11::endErrorTrap(dpy);
    if (err) {
        // Some combinations may have been grabbed before one failed; all are dropped so that no
        // partial grab remains.
        ungrab(x11Button);
        return false;
    }
    return true;
}

void X11MouseWakeWatch::ungrab(int x11Button)
{
    Display *dpy = m_conn.display();
    if (!dpy)
        return;
    const Window root = DefaultRootWindow(dpy);
    x11::beginErrorTrap(dpy);
    for (unsigned int mods : lockCombinations(dpy))
        XUngrabButton(dpy, x11Button, mods, root);
    x11::endErrorTrap(dpy);
}

PlatformResult X11MouseWakeWatch::start(int storedButtonNumber)
{
    const auto x11Button = MouseButtons::x11ButtonForStoredNumber(storedButtonNumber);
    if (!x11Button)
        return PlatformResult::failure(PlatformError::Code::InvalidArgument,
                                       QStringLiteral("不支持的唤醒按键：%1。").arg(storedButtonNumber));
    // A connection lost earlier is opened anew: watching can start again.
    if (!m_conn.reconnectIfLost())
        return PlatformResult::failure(PlatformError::Code::NotAvailable,
                                       QStringLiteral("无法连接显示服务器。"));
    if (m_x11Button == *x11Button)
        return {};
    // One button is watched at a time, so the old grab goes first. If the new one then fails, the
    // watch stays stopped.
    stop();
    if (!grab(*x11Button)) {
        if (!m_conn.isConnected() || x11::ioLost(m_conn.display()))
            return PlatformResult::failure(PlatformError::Code::ConnectionLost, x11::connectionLostMessage());
        return PlatformResult::failure(PlatformError::Code::GrabFailed,
                                       QStringLiteral("另一个程序占用了这个鼠标按键。"));
    }
    m_stored = storedButtonNumber;
    m_x11Button = *x11Button;
    return {};
}

void X11MouseWakeWatch::stop()
{
    if (!m_x11Button)
        return;
    if (Display *dpy = m_conn.display()) {
        ungrab(m_x11Button);
        // A press in progress keeps an active grab until the button comes up; end it now.
        if (m_held)
            XUngrabPointer(dpy, CurrentTime);
        // Thaws the pointer if a press is still frozen, as when the filter calls stop() before
        // handleXEvent has answered that press.
        XAllowEvents(dpy, AsyncPointer, CurrentTime);
        XFlush(dpy);
    }
    m_stored = 0;
    m_x11Button = 0;
    m_held = false;
    m_canReplay = false;
}

bool X11MouseWakeWatch::isActive() const
{
    return m_x11Button != 0;
}

int X11MouseWakeWatch::buttonNumber() const
{
    return m_stored;
}

void X11MouseWakeWatch::setPressFilter(PressFilter filter)
{
    m_filter = std::move(filter);
}

PlatformResult X11MouseWakeWatch::replayClick()
{
    Display *dpy = m_conn.display();
    if (!dpy || !m_x11Button)
        return PlatformResult::failure(PlatformError::Code::NotAvailable,
                                       QStringLiteral("鼠标唤醒未在监听。"));
    if (!m_canReplay || m_held)
        return PlatformResult::failure(PlatformError::Code::InvalidArgument,
                                       QStringLiteral("没有可以重放的点击。"));
    // Cleared before anything is sent, so each captured click can be replayed at most once; the
    // next release sets it again.
    m_canReplay = false;
    const int button = m_x11Button;
    // Lift the grab, click, and grab again. The server handles the fake input before the
    // next request of this connection, so the grab never sees our own click.
    ungrab(button);
    XTestFakeButtonEvent(dpy, button, True, CurrentTime);
    XTestFakeButtonEvent(dpy, button, False, CurrentTime);
    XSync(dpy, False);
    const bool regrabbed = grab(button);
    // Checked before the grab result, since a lost connection would otherwise be reported as
    // another program holding the button.
    if (x11::ioLost(dpy)) {
        m_conn.drain(); // reports the loss to every listener
        return PlatformResult::failure(PlatformError::Code::ConnectionLost, x11::connectionLostMessage());
    }
    // Without the grab no further presses would arrive, so the watch is marked as stopped and
    // needs a new start().
    if (!regrabbed) {
        m_x11Button = 0;
        m_stored = 0;
        return PlatformResult::failure(PlatformError::Code::GrabFailed,
                                       QStringLiteral("另一个程序占用了这个鼠标按键。"));
    }
    return {};
}

void X11MouseWakeWatch::handleXEvent(void *xevent)
{
    auto *ev = static_cast<XEvent *>(xevent);
    if (!m_x11Button)
        return;
    Display *dpy = m_conn.display();
    if (!dpy)
        return;
    switch (ev->type) {
    case ButtonPress: {
        if (static_cast<int>(ev->xbutton.button) != m_x11Button) {
            // Another button during our active grab: it belongs to the gesture, ignore it.
            XAllowEvents(dpy, AsyncPointer, ev->xbutton.time);
            return;
        }
        const QPointF pos = x11::toLogical(QPoint(ev->xbutton.x_root, ev->xbutton.y_root));
        // With no filter set, every press is captured. The filter is the caller's code and may
        // call stop(), which is why m_x11Button is tested again afterwards.
        const PressDecision decision = m_filter ? m_filter(pos) : PressDecision::Capture;
        if (!m_x11Button) // the filter stopped us
            return;
        if (decision == PressDecision::ReplayNow) {
            // The press goes to the window under the pointer as if we had never grabbed it;
            // that window then owns the drag and the release.
            XAllowEvents(dpy, ReplayPointer, ev->xbutton.time);
            XFlush(dpy);
            m_held = false;
            m_canReplay = false;
            Q_EMIT pressReplayed(pos);
            return;
        }
        // AsyncPointer thaws the pointer but leaves the active grab in place, so the motion and
        // the release still come here.
        XAllowEvents(dpy, AsyncPointer, ev->xbutton.time);
        XFlush(dpy);
        m_held = true;
        m_canReplay = false;
        Q_EMIT pressed(pos);
        return;
    }
    case MotionNotify:
        if (m_held)
            Q_EMIT dragged(x11::toLogical(QPoint(ev->xmotion.x_root, ev->xmotion.y_root)));
        return;
    case ButtonRelease:
        // A release counts only if its press was captured; otherwise it must not make a click
        // replayable.
        if (static_cast<int>(ev->xbutton.button) != m_x11Button || !m_held)
            return;
        m_held = false;
        m_canReplay = true;
        Q_EMIT released(x11::toLogical(QPoint(ev->xbutton.x_root, ev->xbutton.y_root)));
        return;
    default:
        return;
    }
}

void X11MouseWakeWatch::connectionLost()
{
    // Read before the reset, so an idle watch reports no failure. Nothing is ungrabbed, because
    // the server drops a client's grabs when its connection closes.
    const bool wasActive = m_x11Button != 0;
    m_x11Button = 0;
    m_stored = 0;
    m_held = false;
    m_canReplay = false;
    if (wasActive)
        Q_EMIT watchFailed(x11::connectionLostMessage());
}
