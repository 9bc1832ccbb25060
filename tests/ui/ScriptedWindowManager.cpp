/*
 * Plays the window manager for one X display by taking over the root window's map and configure
 * requests. serve() drains the connection, from the socket notifier and at the end of the steps a
 * test calls, and passes each event to handleEvent(), which records per window what the client
 * asked for. The test's calls move that record from state to state, and configure() turns the
 * state and the asked rectangle into real geometry. start() must have succeeded before a framing
 * step or frameOf() is called, because they use the connection unchecked.
 */
#include "ScriptedWindowManager.h"

#include <QByteArray>
#include <QSocketNotifier>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace kvtest {

namespace {

// The header holds the connection as void *, so including it does not bring in Xlib's macros such
// as None and Bool.
Display *dpy(void *display)
{
    return static_cast<Display *>(display);
}

// Another window manager answers with BadAccess when the redirection is taken; a client
// that went away with BadWindow. Neither ends the test process (Xlib's own handler would).
bool redirectionRefused = false;
// Xlib calls this only when it reads the error from the connection, so redirectionRefused means
// something only after an XSync. Xlib ignores the value returned.
int noteError(Display *, XErrorEvent *error)
{
    if (error->error_code == BadAccess)
        redirectionRefused = true;
    return 0;
}

// False creates the atom when the server does not know the name yet, as can happen on a fresh
// server.
Atom atom(Display *display, const char *name)
{
    return XInternAtom(display, name, False);
}

} // namespace

// A record goes from asked to begun to framed, or from asked to unframed, and never back.
// m_clients owns it through a raw pointer, freed on DestroyNotify or in the destructor.
struct ScriptedWindowManager::Client
{
    enum class State { asked, begun, framed, unframed };
    State state = State::asked;
    QRect asked;             // where the client area goes, as the client asked (root)
    Window frame = None;     // the frame window once framing began
};

ScriptedWindowManager::ScriptedWindowManager(const QString &display, const QRect &workArea, const QMargins &frame)
    : m_displayName(display), m_workArea(workArea), m_frame(frame)
{
}

ScriptedWindowManager::~ScriptedWindowManager()
{
    // The notifier watches the connection's socket, so it has to go before XCloseDisplay closes
    // that socket.
    m_notifier.reset();
    qDeleteAll(m_clients);
    if (m_display)
        XCloseDisplay(dpy(m_display));
}

bool ScriptedWindowManager::start()
{
    const QByteArray name = m_displayName.toLocal8Bit();
    Display *display = XOpenDisplay(name.constData());
    if (!display) {
        m_error = QStringLiteral("cannot open display ") + m_displayName;
        return false;
    }
    // Stored before the redirection is tried, so the destructor closes the connection even when
    // start() fails below.
    m_display = display;
    XSetErrorHandler(noteError);
    m_root = DefaultRootWindow(display);
    redirectionRefused = false;
    // The server lets one client at a time select SubstructureRedirectMask on a window. The
    // refusal arrives asynchronously, and the XSync makes sure it has been handled before the flag
    // is read.
    XSelectInput(display, m_root, SubstructureRedirectMask | SubstructureNotifyMask);
    XSync(display, False);
    if (redirectionRefused) {
        m_error = QStringLiteral("another window manager runs");
        return false;
    }

    m_check = XCreateSimpleWindow(display, m_root, -10, -10, 1, 1, 0, 0, 0);
    const Atom supportingCheck = atom(display, "_NET_SUPPORTING_WM_CHECK");
    // The property stands on the root and on the check window itself, both naming the check
    // window, which is how clients tell a live window manager from a stale property. Xlib takes
    // format 32 data as an array of long, whatever the size of long, hence the unsigned long
    // member here and the long arrays below.
    for (Window w : {m_root, Window(m_check)})
        XChangeProperty(display, w, supportingCheck, XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char *>(&m_check), 1);
    const char wmName[] = "scripted";
    XChangeProperty(display, m_check, atom(display, "_NET_WM_NAME"), atom(display, "UTF8_STRING"), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(wmName), int(sizeof wmName - 1));
    const Atom supported[] = {atom(display, "_NET_SUPPORTED"), supportingCheck, atom(display, "_NET_FRAME_EXTENTS"),
                              atom(display, "_NET_WORKAREA")};
    XChangeProperty(display, m_root, supported[0], XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(supported), int(std::size(supported)));
    const long area[] = {m_workArea.x(), m_workArea.y(), m_workArea.width(), m_workArea.height()};
    XChangeProperty(display, m_root, atom(display, "_NET_WORKAREA"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(area), 4);
    XSync(display, False);

    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(display), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, [this] { serve(); });
    // XSync may already have moved events from the socket into Xlib's queue, where the notifier
    // cannot see them. They would wait for the next traffic without this call; the steps below end
    // with serve() for the same reason.
    serve();
    return true;
}

void ScriptedWindowManager::serve()
{
    Display *display = dpy(m_display);
    // XPending flushes the output and reads what has arrived without blocking, so XNextEvent
    // always finds an event here.
    while (XPending(display) > 0) {
        XEvent event;
        XNextEvent(display, &event);
        handleEvent(&event);
    }
}

void ScriptedWindowManager::handleEvent(void *e)
{
    const XEvent &event = *static_cast<XEvent *>(e);
    Display *display = dpy(m_display);
    switch (event.type) {
    case ConfigureRequest: {
        const XConfigureRequestEvent &request = event.xconfigurerequest;
        // For an unknown window operator[] inserts a null pointer, and the reference lets the new
        // record go straight into the hash. It holds only while nothing else is inserted.
        Client *&client = m_clients[request.window];
        if (!client) {
            client = new Client;
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, request.window, &attributes))
                client->asked = QRect(attributes.x, attributes.y, attributes.width, attributes.height);
        }
        // Only the fields named in value_mask carry a request; the rest keep their earlier values.
        // With 900x700 at 150,300 asked, a request for y = 20 alone gives 900x700 at 150,20.
        if (request.value_mask & CWX)
            client->asked.moveLeft(request.x);
        if (request.value_mask & CWY)
            client->asked.moveTop(request.y);
        if (request.value_mask & CWWidth)
            client->asked.setWidth(request.width);
        if (request.value_mask & CWHeight)
            client->asked.setHeight(request.height);
        configure(request.window, *client);
        break;
    }
    case MapRequest: {
        const Window window = event.xmaprequest.window;
        Client *&client = m_clients[window];
        if (!client) {
            client = new Client;
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, window, &attributes))
                client->asked = QRect(attributes.x, attributes.y, attributes.width, attributes.height);
        }
        if (client->state == Client::State::asked) {
            if (!m_waiting.contains(window))
                m_waiting.append(window);
        } else {
            // Redirection does not apply to the client that selected it, so this call really maps
            // the window instead of coming back as another MapRequest.
            XMapWindow(display, window);
            if (client->frame != None)
                XMapWindow(display, client->frame);
        }
        break;
    }
    case DestroyNotify:
        // take() gives null for a window without a record, and deleting null does nothing.
        m_waiting.removeAll(event.xdestroywindow.window);
        delete m_clients.take(event.xdestroywindow.window);
        break;
    default:
        break; // focus requests, pings' answers: nothing to do
    }
}

// Grants what the client asked for as far as its state allows, and tells it its place as
// a window manager does (a synthetic ConfigureNotify in root coordinates).
void ScriptedWindowManager::configure(unsigned long window, Client &client)
{
    Display *display = dpy(m_display);
    const QRect &asked = client.asked;
    const QMargins &f = m_frame;
    switch (client.state) {
    case Client::State::asked:
    case Client::State::unframed:
        XMoveResizeWindow(display, window, asked.x(), asked.y(), unsigned(asked.width()), unsigned(asked.height()));
        // The server sends no ConfigureNotify for a request that changes nothing, so a mapped
        // client is told its place explicitly.
        if (client.state == Client::State::unframed)
            tellPlace(window, asked);
        break;
    case Client::State::begun:
        // The asked place is left out here but stays in the record for the framed state. With
        // margins of 4, 60, 4, 4 (left, top, right, bottom), a 900x700 client gets a 908x764 frame
        // at 0,0.
        XMoveResizeWindow(display, client.frame, 0, 0, unsigned(asked.width() + f.left() + f.right()),
                          unsigned(asked.height() + f.top() + f.bottom()));
        XMoveResizeWindow(display, window, 0, 0, unsigned(asked.width()), unsigned(asked.height()));
        tellPlace(window, QRect(QPoint(0, 0), asked.size()));
        break;
    case Client::State::framed:
        // With the same margins, a client asked at 150,300 gets its frame at 146,240 and sits at
        // 4,60 inside it, which puts it at 150,300 on the root. The server's own event would
        // report 4,60, so tellPlace() gives the root position.
        XMoveResizeWindow(display, client.frame, asked.x() - f.left(), asked.y() - f.top(),
                          unsigned(asked.width() + f.left() + f.right()),
                          unsigned(asked.height() + f.top() + f.bottom()));
        XMoveResizeWindow(display, window, f.left(), f.top(), unsigned(asked.width()), unsigned(asked.height()));
        tellPlace(window, asked);
        break;
    }
    XSync(display, False);
}

// This only queues the event; the XSync at the end of configure() sends it out.
void ScriptedWindowManager::tellPlace(unsigned long window, const QRect &place)
{
    XEvent event = {};
    event.xconfigure.type = ConfigureNotify;
    event.xconfigure.display = dpy(m_display);
    event.xconfigure.event = window;
    event.xconfigure.window = window;
    event.xconfigure.x = place.x();
    event.xconfigure.y = place.y();
    event.xconfigure.width = place.width();
    event.xconfigure.height = place.height();
    event.xconfigure.above = None;
    XSendEvent(dpy(m_display), window, False, StructureNotifyMask, &event);
}

void ScriptedWindowManager::beginFraming(unsigned long window)
{
    Client *client = m_clients.value(window);
    if (!client || client->state != Client::State::asked)
        return;
    m_waiting.removeAll(window);
    Display *display = dpy(m_display);
    // X refuses a window of zero size, so the frame starts as 1x1 and configure() gives it its
    // real size.
    client->frame = XCreateSimpleWindow(display, m_root, 0, 0, 1, 1, 0, 0, 0);
    // Once reparented, the client is a child of the frame, and the root's redirection no longer
    // covers it. Selecting the same events here keeps its later requests and its destruction
    // coming to handleEvent().
    XSelectInput(display, client->frame, SubstructureRedirectMask | SubstructureNotifyMask);
    // If this connection closes, the server puts windows of the save set back on the root instead
    // of destroying them with the frame.
    XAddToSaveSet(display, window);
    XReparentWindow(display, window, client->frame, 0, 0);
    client->state = Client::State::begun;
    configure(window, *client);
    serve();
}

void ScriptedWindowManager::finishFraming(unsigned long window)
{
    Client *client = m_clients.value(window);
    if (!client || client->state != Client::State::begun)
        return;
    // Set before tellFrame(), which serves events: a move the client asks for on learning its
    // frame is then laid out as framed, not put back at 0,0.
    client->state = Client::State::framed;
    tellFrame(window);
    configure(window, *client);
    Display *display = dpy(m_display);
    // The client stays unviewable until its frame is mapped, so both appear together.
    XMapWindow(display, window);
    XMapWindow(display, client->frame);
    XSync(display, False);
    serve();
}

void ScriptedWindowManager::mapUnframed(unsigned long window)
{
    Client *client = m_clients.value(window);
    if (!client || client->state != Client::State::asked)
        return;
    m_waiting.removeAll(window);
    client->state = Client::State::unframed;
    configure(window, *client);
    XMapWindow(dpy(m_display), window);
    XSync(dpy(m_display), False);
    serve();
}

// Works in any state as long as the window has a record. Margins of 4, 60, 4, 4 in QMargins order
// go out as 4, 4, 60, 4.
void ScriptedWindowManager::tellFrame(unsigned long window)
{
    if (!m_clients.contains(window))
        return;
    // left, right, top, bottom
    const long extents[] = {m_frame.left(), m_frame.right(), m_frame.top(), m_frame.bottom()};
    Display *display = dpy(m_display);
    XChangeProperty(display, window, atom(display, "_NET_FRAME_EXTENTS"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char *>(extents), 4);
    XSync(display, False);
    serve();
}

// Adds the margins to the client's area as the server reports it, so the result is the same kind
// of rectangle with or without a real frame window. A window the server no longer knows gives a
// null rectangle, which QRect::contains does not count as inside.
QRect ScriptedWindowManager::frameOf(unsigned long window)
{
    serve();
    Client *client = m_clients.value(window);
    if (!client)
        return QRect();
    Display *display = dpy(m_display);
    XWindowAttributes attributes;
    int x = 0;
    int y = 0;
    Window child = None;
    if (!XGetWindowAttributes(display, window, &attributes)
        || !XTranslateCoordinates(display, window, m_root, 0, 0, &x, &y, &child))
        return QRect();
    return QRect(x, y, attributes.width, attributes.height).marginsAdded(m_frame);
}

} // namespace kvtest
