/*
 * Counts an X server's image reads, counts a process's DAMAGE records and shows solid-colour
 * windows, over connections opened for each purpose. The read counter splits its work: the control
 * connection creates, disables and frees the recording context, while the data connection enables
 * it and carries its replies. Those replies reach the callback, which raises the count, when
 * reads() processes them. Constructors can stop early, so the other methods test the stored
 * context, window or display before using it.
 */
#include "ScreenReads.h"

#include <QByteArray>

#include <algorithm>

#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <X11/extensions/shmproto.h>
#include <xcb/res.h>
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

Display *open(const QString &displayName)
{
    const QByteArray name = displayName.toLocal8Bit();
    return XOpenDisplay(name.constData());
}

// Masks off the alpha byte of 0xAARRGGBB: opaque red, 0xffff0000, becomes the pixel 0xff0000.
unsigned long pixelOf(const QColor &colour)
{
    // 24-bit true colour, as the test desktop's Xvfb has it.
    return colour.rgb() & 0xffffffu;
}

} // namespace

struct ScreenReadsRecord
{
    // Static because XRecord takes a plain function pointer; the counter's own address comes back
    // as self.
    static void recorded(XPointer self, XRecordInterceptData *intercepted)
    {
        // The callback also gets notices such as the start of data, which are not requests and
        // must not count.
        if (intercepted->category == XRecordFromClient)
            ++reinterpret_cast<ScreenReads *>(self)->m_reads;
        // The callback owns each intercepted block, so it is freed whatever its category.
        XRecordFreeData(intercepted);
    }
};

ScreenReads::ScreenReads(const QString &displayName)
{
    Display *control = open(displayName);
    Display *data = open(displayName);
    // Stored before any check, so the destructor closes whichever connection did open when the
    // constructor returns early.
    m_control = control;
    m_data = data;
    int major = 0, minor = 0;
    if (!control || !data || !XRecordQueryVersion(control, &major, &minor))
        return;
    // GetImage, and MIT-SHM's GetImage into shared memory where the server has it.
    XRecordRange *ranges[2] = {XRecordAllocRange(), XRecordAllocRange()};
    if (!ranges[0] || !ranges[1])
        return;
    ranges[0]->core_requests.first = X_GetImage;
    ranges[0]->core_requests.last = X_GetImage;
    int shm = 0, event = 0, error = 0;
    const bool withShm = XQueryExtension(control, "MIT-SHM", &shm, &event, &error);
    if (withShm) {
        // The server assigns an extension's major opcode at run time, hence the query. Equal first
        // and last limit the range to one request, so other MIT-SHM requests are not counted.
        ranges[1]->ext_requests.ext_major.first = ranges[1]->ext_requests.ext_major.last = quint8(shm);
        ranges[1]->ext_requests.ext_minor.first = ranges[1]->ext_requests.ext_minor.last = X_ShmGetImage;
    }
    XRecordClientSpec clients = XRecordAllClients;
    // Without MIT-SHM the second range stays unfilled and is left out by passing a count of 1.
    m_context = XRecordCreateContext(control, 0, &clients, 1, ranges, withShm ? 2 : 1);
    XFree(ranges[0]);
    XFree(ranges[1]);
    // The context exists before the data connection asks for it.
    XSync(control, False);
    // The asynchronous form returns at once and leaves the replies for reads() to process. The
    // callback keeps this object's address, so the object must stay where it is while the context
    // is enabled.
    if (m_context && !XRecordEnableContextAsync(data, m_context, &ScreenReadsRecord::recorded,
                                                reinterpret_cast<char *>(this))) {
        XRecordFreeContext(control, m_context);
        // Zero makes isWatching() false and keeps the destructor from freeing the context twice.
        m_context = 0;
    }
}

ScreenReads::~ScreenReads()
{
    auto *control = static_cast<Display *>(m_control);
    auto *data = static_cast<Display *>(m_data);
    if (m_context) {
        // Disabling goes through the control connection, because the data connection is taken up
        // by the recording. Both connections must still be open here.
        XRecordDisableContext(control, m_context);
        XSync(control, False);
        XRecordFreeContext(control, m_context);
        XSync(control, False);
    }
    if (data)
        XCloseDisplay(data);
    if (control)
        XCloseDisplay(control);
}

int ScreenReads::reads()
{
    if (m_context) {
        // A round trip on the control connection has the server hand over what it recorded.
        XSync(static_cast<Display *>(m_control), False);
        // Handles only the replies that have already arrived and does not wait for more, so
        // callers poll for growth.
        XRecordProcessReplies(static_cast<Display *>(m_data));
    }
    return m_reads;
}

int damageRecords(const QString &displayName, qint64 pid)
{
    const QByteArray name = displayName.toLocal8Bit();
    xcb_connection_t *c = xcb_connect(name.constData(), nullptr);
    int records = -1;
    // Client 0 stands for every client, and the mask asks for their process ids.
    const xcb_res_client_id_spec_t everyPid{0, XCB_RES_CLIENT_ID_MASK_LOCAL_CLIENT_PID};
    xcb_res_query_client_ids_reply_t *ids =
        xcb_connection_has_error(c)
            ? nullptr
            : xcb_res_query_client_ids_reply(c, xcb_res_query_client_ids(c, 1, &everyPid), nullptr);
    for (auto id = ids ? xcb_res_query_client_ids_ids_iterator(ids) : xcb_res_client_id_value_iterator_t{};
         id.rem; xcb_res_client_id_value_next(&id)) {
        // The length is checked first, so the value is read only when exactly one number is there.
        if (xcb_res_client_id_value_value_length(id.data) != 1 || *xcb_res_client_id_value_value(id.data) != pid)
            continue;
        // The first matching connection turns "unknown" into zero; counts then add up, so two
        // connections holding 1 and 2 records give 3.
        records = std::max(records, 0);
        xcb_res_query_client_resources_reply_t *resources = xcb_res_query_client_resources_reply(
            c, xcb_res_query_client_resources(c, id.data->spec.client), nullptr);
        const xcb_res_type_t *types = resources ? xcb_res_query_client_resources_types(resources) : nullptr;
        for (int i = 0; resources && i < xcb_res_query_client_resources_types_length(resources); ++i) {
            xcb_get_atom_name_reply_t *type =
                xcb_get_atom_name_reply(c, xcb_get_atom_name(c, types[i].resource_type), nullptr);
            // Atom names in a reply are not null-terminated, so the length is compared before the
            // nine bytes.
            if (type && xcb_get_atom_name_name_length(type) == 9
                && std::memcmp(xcb_get_atom_name_name(type), "DamageExt", 9) == 0)
                records += int(types[i].count);
            std::free(type);
        }
        std::free(resources);
    }
    // Freed only after the loop, since the iterator points into this reply.
    std::free(ids);
    xcb_disconnect(c);
    return records;
}

ColourWindow::ColourWindow(const QString &displayName, const QRect &rect, const QColor &colour)
{
    Display *display = open(displayName);
    m_display = display;
    if (!display)
        return;
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = pixelOf(colour);
    // Selected at creation, before mapping; otherwise the first Expose could be missed and the
    // loop below would block.
    attributes.event_mask = ExposureMask;
    const Window window = XCreateWindow(display, DefaultRootWindow(display), rect.x(), rect.y(),
                                        unsigned(rect.width()), unsigned(rect.height()), 0, CopyFromParent,
                                        InputOutput, CopyFromParent,
                                        CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
    XMapRaised(display, window);
    // Shown once the server exposed it (its background drawn by then).
    for (XEvent e;;) {
        XWindowEvent(display, window, ExposureMask, &e);
        if (e.type == Expose)
            break;
    }
    // Set only after the Expose event, so isShown() implies that the window has appeared.
    m_window = window;
}

ColourWindow::~ColourWindow()
{
    auto *display = static_cast<Display *>(m_display);
    if (!display)
        return;
    if (m_window)
        XDestroyWindow(display, m_window);
    XCloseDisplay(display);
}

void ColourWindow::paint(const QColor &colour)
{
    auto *display = static_cast<Display *>(m_display);
    if (!display || !m_window)
        return;
    // Changing the background attribute alone repaints nothing; the clear fills the window with
    // it, and the sync returns once the server has processed both.
    XSetWindowBackground(display, m_window, pixelOf(colour));
    XClearWindow(display, m_window);
    XSync(display, False);
}
