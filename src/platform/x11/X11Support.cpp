/*
 * Wraps the Xlib calls the X11 code shares, so that a protocol error or a broken connection on a
 * display opened here does not end the process. Xlib keeps one error handler per process, so
 * onError() and onIOError() look the display up in a mutex-guarded State and pass displays they do
 * not know to the handlers installed before. The property and window helpers put their requests
 * between beginErrorTrap() and endErrorTrap() and return an empty optional on failure. windowPid()
 * and clientWindowFor() build on them by climbing the window tree; the last functions convert
 * between native and logical coordinates.
 */
#include "platform/x11/X11Support.h"

#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QScreen>
#include <QSet>

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>
#include <xcb/xcbext.h>

#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <cmath>

namespace x11 {

namespace {

// Shared by all threads that use these helpers. The mutex is not recursive, and the Xlib handlers
// take it too, so it must not be held across an Xlib call that can run a handler.
struct State
{
    QMutex mutex;
    QSet<Display *> ours;                  // displays opened by openDisplay()
    QSet<Display *> lost;                  // their connection broke
    QHash<Display *, int> trapping;        // error trap active: first error code (0: none yet)
    XErrorHandler previousError = nullptr; // the handler before ours (Qt's, usually)
    XIOErrorHandler previousIO = nullptr;
};

State &state()
{
    static State s;
    return s;
}

// Three cases in order: an active trap records the error, a display of ours swallows it, and other
// displays go to the earlier handler.
int onError(Display *dpy, XErrorEvent *ev)
{
    State &s = state();
    XErrorHandler previous = nullptr;
    {
        QMutexLocker lock(&s.mutex);
        auto it = s.trapping.find(dpy);
        if (it != s.trapping.end()) {
            // Only the first code is kept, since later errors are often just its consequences.
            if (*it == 0)
                *it = ev->error_code;
            return 0;
        }
        if (s.ours.contains(dpy))
            return 0; // our own connections: errors outside a trap are not fatal
        previous = s.previousError;
    }
    // Called after the lock is released, because the earlier handler is foreign code and may
    // itself make calls that need the mutex.
    return previous ? previous(dpy, ev) : 0;
}

int onIOError(Display *dpy)
{
    State &s = state();
    XIOErrorHandler previous = nullptr;
    {
        QMutexLocker lock(&s.mutex);
        if (s.ours.contains(dpy)) {
            s.lost.insert(dpy);
            // For our own display Xlib goes on to the exit handler set in openDisplay(), which
            // replaces its default of ending the process.
            return 0; // the exit handler below keeps the process alive
        }
        previous = s.previousIO;
    }
    return previous ? previous(dpy) : 0;
}

void onIOExit(Display *dpy, void *)
{
    // Called instead of exit() for our own connections: mark it lost and return; Xlib then
    // leaves the display in its error state and every later call returns at once.
    QMutexLocker lock(&state().mutex);
    state().lost.insert(dpy);
}

void installHandlers()
{
    // A function-local static is initialised once, even when threads race. A second installation
    // would store our own handlers as the previous ones, and they would then call themselves
    // without end.
    static bool done = [] {
        XInitThreads();
        State &s = state();
        s.previousError = XSetErrorHandler(onError);
        s.previousIO = XSetIOErrorHandler(onIOError);
        return true;
    }();
    (void)done;
}

} // namespace

Display *openDisplay(const QString &name)
{
    installHandlers();
    const QByteArray n = name.toLocal8Bit();
    // Xlib reads $DISPLAY when given a null name.
    Display *dpy = XOpenDisplay(n.isEmpty() ? nullptr : n.constData());
    if (!dpy)
        return nullptr;
    XSetIOErrorExitHandler(dpy, onIOExit, nullptr);
    QMutexLocker lock(&state().mutex);
    state().ours.insert(dpy);
    // The allocator may hand out the address of an earlier display, so an old mark must not make
    // the new connection look lost.
    state().lost.remove(dpy);
    return dpy;
}

void closeDisplay(Display *dpy)
{
    if (!dpy)
        return;
    if (ioLost(dpy)) {
        // Closing would write to a dead socket; the memory is left to the process.
        QMutexLocker lock(&state().mutex);
        // The display stays in both ours and lost, so ioLost() keeps answering true for a pointer
        // that someone still holds.
        state().trapping.remove(dpy);
        return;
    }
    // Still ours while it closes: a server that died unnoticed is met here (XCloseDisplay
    // syncs) and must not end the process.
    XCloseDisplay(dpy);
    QMutexLocker lock(&state().mutex);
    state().ours.remove(dpy);
    state().lost.remove(dpy);
    state().trapping.remove(dpy);
}

bool checkAlive(Display *dpy)
{
    if (!dpy || ioLost(dpy))
        return false;
    // Xlib does not survive every call on a broken connection, so look at the socket
    // first: a peer that hung up reads as end of file.
    const int fd = ConnectionNumber(dpy);
    pollfd pfd{fd, POLLIN, 0};
    if (::poll(&pfd, 1, 0) > 0) {
        char byte;
        // MSG_PEEK leaves the byte in the socket for Xlib, and MSG_DONTWAIT keeps the call from
        // blocking. A quiet socket never gets here, as poll() returns 0, and counts as alive.
        const ssize_t n = ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
        if ((pfd.revents & (POLLHUP | POLLERR)) || n == 0) {
            QMutexLocker lock(&state().mutex);
            state().lost.insert(dpy);
            return false;
        }
    }
    return true;
}

bool ioLost(Display *dpy)
{
    if (!dpy)
        return true;
    QMutexLocker lock(&state().mutex);
    return state().lost.contains(dpy);
}

void beginErrorTrap(Display *dpy)
{
    if (ioLost(dpy))
        return;
    // The round trip brings in the errors of earlier requests before the trap opens, so they are
    // not blamed on the trapped ones. It runs before the lock because onError() may be called
    // inside it. Traps do not nest: a second begin on the same display resets the code to 0.
    XSync(dpy, False);
    QMutexLocker lock(&state().mutex);
    state().trapping.insert(dpy, 0);
}

int endErrorTrap(Display *dpy)
{
    // Requests are sent asynchronously, so their errors are known only after this round trip. It
    // must come before the trap is removed.
    if (!ioLost(dpy))
        XSync(dpy, False);
    QMutexLocker lock(&state().mutex);
    const int code = state().trapping.value(dpy, 0);
    state().trapping.remove(dpy);
    // A lost connection must not pass for success. Without a recorded code, callers get
    // BadImplementation and discard their result.
    if (state().lost.contains(dpy))
        return code ? code : BadImplementation;
    return code;
}

XId rootWindow(Display *dpy)
{
    return DefaultRootWindow(dpy);
}

XId atom(Display *dpy, const char *name)
{
    return XInternAtom(dpy, name, False);
}

namespace {

// Reads a 32-bit-format property; returns its items.
std::optional<QList<unsigned long>> longProperty(Display *dpy, Window w, const char *name, Atom type)
{
    if (ioLost(dpy))
        return std::nullopt;
    Atom actualType = 0;
    int format = 0;
    unsigned long n = 0, after = 0;
    unsigned char *data = nullptr;
    beginErrorTrap(dpy);
    // At most 64 items are read. If the property has another type than asked for, Xlib still
    // reports Success but with no items, and the check of n below rejects it.
    const int rc = XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 64, False, type,
                                      &actualType, &format, &n, &after, &data);
    const int err = endErrorTrap(dpy);
    std::optional<QList<unsigned long>> out;
    // The list is returned only when it has at least one item; callers rely on this when they use
    // first() without a check.
    if (rc == Success && !err && data && format == 32 && n > 0) {
        QList<unsigned long> items;
        // Format 32 data arrives as an array of long, which is eight bytes per item on 64-bit
        // Linux, so it must not be read as uint32_t.
        const auto *v = reinterpret_cast<const unsigned long *>(data); // Xlib widens to long
        for (unsigned long i = 0; i < n; ++i)
            items << v[i];
        out = items;
    }
    if (data)
        XFree(data);
    return out;
}

} // namespace

std::optional<unsigned long> cardinalProperty(Display *dpy, XId window, const char *name)
{
    auto v = longProperty(dpy, window, name, XA_CARDINAL);
    if (!v)
        return std::nullopt;
    return v->first();
}

std::optional<XId> windowProperty(Display *dpy, XId window, const char *name)
{
    auto v = longProperty(dpy, window, name, XA_WINDOW);
    // Zero is None in X11, a property that names no window.
    if (!v || v->first() == 0)
        return std::nullopt;
    return v->first();
}

std::optional<std::pair<QString, QString>> windowClass(Display *dpy, XId window)
{
    if (ioLost(dpy))
        return std::nullopt;
    XClassHint hint{nullptr, nullptr};
    // The window may belong to another client and vanish at any moment; the trap turns that
    // BadWindow into an empty result.
    beginErrorTrap(dpy);
    const Status ok = XGetClassHint(dpy, window, &hint);
    const int err = endErrorTrap(dpy);
    std::optional<std::pair<QString, QString>> out;
    if (ok && !err)
        out = std::make_pair(QString::fromLocal8Bit(hint.res_name ? hint.res_name : ""),
                             QString::fromLocal8Bit(hint.res_class ? hint.res_class : ""));
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    return out;
}

namespace {

std::optional<Window> parentOf(Display *dpy, Window w)
{
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int n = 0;
    beginErrorTrap(dpy);
    const Status ok = XQueryTree(dpy, w, &root, &parent, &children, &n);
    const int err = endErrorTrap(dpy);
    if (children)
        XFree(children);
    // A parent that is the root also ends the climb, so callers never go on to the root window,
    // whose properties say nothing about one client.
    if (!ok || err || parent == 0 || parent == root)
        return std::nullopt;
    return parent;
}

} // namespace

std::optional<qint64> clientPid(Display *dpy, XId resource)
{
    // X-Resource QueryClientIds with the PID mask: the server knows the process id of
    // every local client from its socket, whatever the window's properties say.
    if (!dpy || ioLost(dpy) || !resource)
        return std::nullopt;
    static xcb_extension_t xres{"X-Resource", 0};
    xcb_connection_t *c = XGetXCBConnection(dpy);
    if (!c)
        return std::nullopt;
    const xcb_query_extension_reply_t *ext = xcb_get_extension_data(c, &xres);
    if (!ext || !ext->present)
        return std::nullopt;
    // The request as it goes over the wire, 16 bytes without padding. xcb fills in the opcode and
    // length fields when sending. One spec follows, naming the client by any resource it owns.
    struct
    {
        uint8_t major;
        uint8_t minor;
        uint16_t length;
        uint32_t numSpecs;
        uint32_t client;
        uint32_t mask;
    } req{0, 4, 0, 1, static_cast<uint32_t>(resource), 2u /* XRES_CLIENT_ID_PID_MASK */};
    // xcb uses the two entries in front of the pointer it is given, so the array has two spare
    // ones and parts + 2 is passed. The last entry pads to a multiple of four: for 16 bytes, -16 &
    // 3 is 0.
    struct iovec parts[4];
    parts[2].iov_base = &req;
    parts[2].iov_len = sizeof req;
    parts[3].iov_base = nullptr;
    parts[3].iov_len = -parts[2].iov_len & 3;
    xcb_protocol_request_t info{2, &xres, 4, 0};
    // Checked, so that a server without this request reports the error through
    // xcb_wait_for_reply(), with no reply, and the function returns nothing.
    const unsigned int seq = xcb_send_request(c, XCB_REQUEST_CHECKED, parts + 2, &info);
    xcb_generic_error_t *err = nullptr;
    auto *reply = static_cast<uint8_t *>(xcb_wait_for_reply(c, seq, &err));
    if (err)
        free(err);
    if (!reply)
        return std::nullopt;
    std::optional<qint64> pid;
    const uint32_t length = *reinterpret_cast<uint32_t *>(reply + 4); // 4-byte units after 32
    const uint32_t numIds = *reinterpret_cast<uint32_t *>(reply + 8);
    const uint8_t *p = reply + 32;
    const uint8_t *end = reply + 32 + size_t(length) * 4;
    // Each entry has a 12-byte head (client, mask, value length in bytes) and then its value. A
    // single pid takes 12 + 4 = 16 bytes, so length is 4 and end lies 48 bytes into the reply.
    // Both the head and the value are checked against end before they are read.
    for (uint32_t i = 0; i < numIds && p + 12 <= end; ++i) {
        const uint32_t mask = *reinterpret_cast<const uint32_t *>(p + 4);
        const uint32_t valueLength = *reinterpret_cast<const uint32_t *>(p + 8);
        if (mask == 2u && valueLength >= 4 && p + 16 <= end) {
            pid = *reinterpret_cast<const uint32_t *>(p + 12);
            break;
        }
        p += 12 + valueLength;
    }
    free(reply);
    return pid;
}

std::optional<qint64> windowPid(Display *dpy, XId window)
{
    // The server's own answer is preferred, because _NET_WM_PID is merely what a client wrote
    // about itself.
    if (auto pid = clientPid(dpy, window))
        return pid;
    Window w = window;
    // The limit covers the window and up to 15 ancestors. The tree can change between the queries,
    // so the climb needs a bound of its own.
    for (int depth = 0; depth < 16 && w; ++depth) {
        if (auto pid = cardinalProperty(dpy, w, "_NET_WM_PID"))
            return static_cast<qint64>(*pid);
        // Toolkits may put the pid only on the leader window. A window that is its own leader was
        // just checked.
        if (auto leader = windowProperty(dpy, w, "WM_CLIENT_LEADER"); leader && *leader != w)
            if (auto pid = cardinalProperty(dpy, *leader, "_NET_WM_PID"))
                return static_cast<qint64>(*pid);
        auto parent = parentOf(dpy, w);
        if (!parent)
            break;
        w = *parent;
    }
    return std::nullopt;
}

XId clientWindowFor(Display *dpy, XId window)
{
    Window w = window;
    for (int depth = 0; depth < 16 && w; ++depth) {
        if (windowClass(dpy, w))
            return w;
        auto parent = parentOf(dpy, w);
        if (!parent)
            break;
        w = *parent;
    }
    // With no WM_CLASS on the way up, the caller gets its own window back, not None.
    return window;
}

QPointF toLogical(QPoint native)
{
    // Qt keeps each screen's top-left at its native position and scales inside the screen.
    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        Q_UNUSED(app);
        for (QScreen *s : QGuiApplication::screens()) {
            const qreal dpr = s->devicePixelRatio();
            const QPoint origin = s->geometry().topLeft();
            // Geometry mixes native origin and logical size, so only the size is scaled. A screen
            // at (1920,0) of 1280x720 with ratio 2 covers 2560x1440 native pixels; native
            // (2120,100) lies 200,100 inside and becomes logical (2020,50).
            const QRect nativeRect(origin, (QSizeF(s->geometry().size()) * dpr).toSize());
            if (nativeRect.contains(native))
                return QPointF(origin) + QPointF(native - origin) / dpr;
        }
    }
    // Without a GUI application, or for a point outside all screens, the coordinates pass through
    // unscaled.
    return QPointF(native);
}

QPoint toNative(QPointF logical)
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        for (QScreen *s : QGuiApplication::screens()) {
            if (QRectF(s->geometry()).contains(logical)) {
                const QPointF origin = s->geometry().topLeft();
                // Inverse of the example above: (2020,50) is 100,50 inside the screen, times 2
                // gives native (2120,100).
                const QPointF n = origin + (logical - origin) * s->devicePixelRatio();
                return QPoint(qRound(n.x()), qRound(n.y()));
            }
        }
    }
    return logical.toPoint();
}

QString connectionLostMessage()
{
    return QStringLiteral("与显示服务器的连接已断开，无法继续监听输入。");
}

} // namespace x11
