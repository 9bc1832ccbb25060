#include "platform/x11/X11ScreenCopy.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>

#include <cstdlib>
#include <cstring>
#include <optional>

// X11 headers last: their macros collide with Qt's names.
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <sys/ipc.h>
#include <sys/mman.h>
#include <sys/shm.h>
#include <sys/socket.h>
#include <unistd.h>
#include <xcb/damage.h>
#include <xcb/shm.h>
#include <xcb/xcb.h>
#include <xcb/xfixes.h>

namespace {

// The root window of display's default screen, when its pixels are 24-bit true colour
// (red, green, blue in the low three bytes) in 32-bit words of this machine's byte order.
const xcb_screen_t *copyableRoot(xcb_connection_t *c, int screenNumber)
{
    const xcb_setup_t *setup = xcb_get_setup(c);
    const bool littleEndian = QSysInfo::ByteOrder == QSysInfo::LittleEndian;
    if ((setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST) != littleEndian)
        return nullptr;
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(setup);
    for (int i = 0; i < screenNumber && roots.rem; ++i)
        xcb_screen_next(&roots);
    if (!roots.rem)
        return nullptr;
    const xcb_screen_t *root = roots.data;
    if (root->root_depth != 24 && root->root_depth != 32)
        return nullptr;
    bool wordPerPixel = false;
    for (xcb_format_iterator_t f = xcb_setup_pixmap_formats_iterator(setup); f.rem; xcb_format_next(&f))
        if (f.data->depth == root->root_depth)
            wordPerPixel = f.data->bits_per_pixel == 32;
    if (!wordPerPixel)
        return nullptr;
    for (xcb_depth_iterator_t d = xcb_screen_allowed_depths_iterator(root); d.rem; xcb_depth_next(&d)) {
        if (d.data->depth != root->root_depth)
            continue;
        for (xcb_visualtype_iterator_t v = xcb_depth_visuals_iterator(d.data); v.rem; xcb_visualtype_next(&v)) {
            if (v.data->visual_id != root->root_visual)
                continue;
            const bool trueColour = v.data->_class == XCB_VISUAL_CLASS_TRUE_COLOR
                                    || v.data->_class == XCB_VISUAL_CLASS_DIRECT_COLOR;
            return trueColour && v.data->red_mask == 0xff0000 && v.data->green_mask == 0xff00
                           && v.data->blue_mask == 0xff
                       ? root
                       : nullptr;
        }
    }
    return nullptr;
}

// The size of the root window as the server last told it. The connection's setup holds
// the size the root had when the connection opened; a change of the screen's size (a
// monitor plugged in or taken away, another resolution, a virtual machine's window
// resized) leaves it behind, and a GetImage beyond the root's edge fails.
struct KnownRootSize
{
    xcb_window_t root = XCB_NONE;
    QSize size;
};
KnownRootSize lastRootSize; // main thread

// Memory shared with the server (MIT-SHM) that it writes a copy into, kept for the next
// copies: the pixels cross no socket and take no new memory each time. The server is handed
// the memory itself, a file descriptor of it (MIT-SHM 1.2): the id of a System V segment is
// looked up among the server's own, which behind a container's own IPC namespace (the
// host's X socket mounted in) are the host's, and may name another program's segment that
// the copy would then be written into. The id only where the server is older than 1.2. One
// picture at a time holds the memory; a copy while it is held, or on a connection that
// cannot share memory, comes in the reply instead.
struct SharedPixels
{
    xcb_connection_t *connection = nullptr;
    enum class Handing { none, fd, id } handing = Handing::none; // how the server takes it
    xcb_shm_seg_t segment = 0;
    uchar *memory = nullptr;
    size_t size = 0;
    bool held = false; // a picture holds it
};
SharedPixels sharedPixels; // main thread

// The server maps the memory on its own machine: only a connection through a local socket
// shares this machine's (over "ssh -X" the id could name another program's segment, and a
// file descriptor cannot pass at all).
bool localConnection(xcb_connection_t *c)
{
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    return getsockname(xcb_get_file_descriptor(c), reinterpret_cast<sockaddr *>(&address), &length) == 0
           && address.ss_family == AF_UNIX;
}

// How c's server takes shared memory, asked once per connection: none where the user
// turned it off as for Qt (QT_XCB_NO_MITSHM set at all, Qt 6's rule; QT_X11_NO_MITSHM a
// number other than 0, Qt 4's, which containers still set).
SharedPixels::Handing handing(xcb_connection_t *c)
{
    using Handing = SharedPixels::Handing;
    if (qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM") || qEnvironmentVariableIntValue("QT_X11_NO_MITSHM") != 0)
        return Handing::none;
    const xcb_query_extension_reply_t *shm = xcb_get_extension_data(c, &xcb_shm_id);
    if (!shm || !shm->present || !localConnection(c))
        return Handing::none;
    xcb_shm_query_version_reply_t *version = xcb_shm_query_version_reply(c, xcb_shm_query_version(c), nullptr);
    const Handing how = !version ? Handing::none
                        : version->major_version > 1 || (version->major_version == 1 && version->minor_version >= 2)
                            ? Handing::fd
                            : Handing::id;
    std::free(version);
    return how;
}

// Lets go of the shared memory on this side (and the server's, with detach).
void releaseSharedMemory(bool detach)
{
    if (!sharedPixels.memory)
        return;
    if (detach)
        xcb_shm_detach(sharedPixels.connection, sharedPixels.segment);
    if (sharedPixels.handing == SharedPixels::Handing::id)
        shmdt(sharedPixels.memory);
    else
        munmap(sharedPixels.memory, sharedPixels.size);
    sharedPixels.memory = nullptr;
    sharedPixels.size = 0;
}

// Memory of bytes, attached on this side and handed to c's server as segment; null when
// that fails. A server's refusal is told (the connection then copies through the reply).
uchar *attachSharedMemory(xcb_connection_t *c, xcb_shm_seg_t segment, size_t bytes)
{
    void *memory = MAP_FAILED;
    xcb_void_cookie_t attached{};
    if (sharedPixels.handing == SharedPixels::Handing::fd) {
        const int fd = memfd_create("kestavon-screen-copy", MFD_CLOEXEC);
        if (fd >= 0 && ftruncate(fd, off_t(bytes)) == 0)
            memory = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory != MAP_FAILED)
            attached = xcb_shm_attach_fd_checked(c, segment, fd, 0); // xcb closes fd once sent
        else if (fd >= 0)
            close(fd);
    } else {
        const int id = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
        memory = id >= 0 ? shmat(id, nullptr, 0) : MAP_FAILED; // shmat fails with the same (void *) -1
        if (memory != MAP_FAILED)
            attached = xcb_shm_attach_checked(c, segment, quint32(id), 0);
        // Marked for removal at once: it goes when both sides have let go of it, whatever
        // becomes of this program.
        if (id >= 0)
            shmctl(id, IPC_RMID, nullptr);
    }
    if (memory == MAP_FAILED)
        return nullptr;
    if (xcb_generic_error_t *error = xcb_request_check(c, attached)) {
        qWarning("Kestavon: the X server did not take the screen copy's shared memory (X error %d); the "
                 "screen is copied through the connection",
                 int(error->error_code));
        std::free(error);
        if (sharedPixels.handing == SharedPixels::Handing::id)
            shmdt(memory);
        else
            munmap(memory, bytes);
        return nullptr;
    }
    return static_cast<uchar *>(memory);
}

// Shared memory of at least bytes for c, attached on both sides; null when there is none.
uchar *sharedMemory(xcb_connection_t *c, size_t bytes)
{
    if (sharedPixels.connection != c) {
        if (!sharedPixels.held) // that connection is gone, and the server's side with it
            releaseSharedMemory(false);
        sharedPixels = {};
        sharedPixels.connection = c;
        sharedPixels.handing = handing(c);
    }
    if (sharedPixels.handing == SharedPixels::Handing::none || sharedPixels.held)
        return nullptr;
    if (sharedPixels.size >= bytes)
        return sharedPixels.memory;
    releaseSharedMemory(true); // too small: a bigger one replaces it
    const xcb_shm_seg_t segment = xcb_generate_id(c);
    uchar *memory = attachSharedMemory(c, segment, bytes);
    if (!memory) {
        sharedPixels.handing = SharedPixels::Handing::none; // this connection copies through the reply
        return nullptr;
    }
    sharedPixels.segment = segment;
    sharedPixels.memory = memory;
    sharedPixels.size = bytes;
    return memory;
}

// A request for the root's pixels inside: into the shared memory where it may be.
struct PixelRequest
{
    unsigned int sequence = 0;
    bool shared = false;
};

PixelRequest askRootPixels(xcb_connection_t *c, xcb_window_t root, const QRect &inside)
{
    const qint16 x = qint16(inside.x()), y = qint16(inside.y());
    const quint16 w = quint16(inside.width()), h = quint16(inside.height());
    if (sharedMemory(c, size_t(w) * h * 4))
        return {xcb_shm_get_image(c, root, x, y, w, h, ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP, sharedPixels.segment, 0)
                    .sequence,
                true};
    return {xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root, x, y, w, h, ~0u).sequence, false};
}

// The words of the pixels asked for by request (at least count), read from its reply or
// the shared memory; null when they did not come. *reply: memory to free afterwards.
quint32 *readRootPixels(xcb_connection_t *c, const PixelRequest &request, quint8 depth, qsizetype count,
                        xcb_get_image_reply_t **reply)
{
    xcb_generic_error_t *error = nullptr;
    *reply = nullptr;
    if (request.shared) {
        xcb_shm_get_image_reply_t *shared = xcb_shm_get_image_reply(c, {request.sequence}, &error);
        std::free(error);
        const bool whole = shared && shared->depth == depth && qsizetype(shared->size) >= count * 4;
        std::free(shared);
        return whole ? reinterpret_cast<quint32 *>(sharedPixels.memory) : nullptr;
    }
    xcb_get_image_reply_t *image = xcb_get_image_reply(c, {request.sequence}, &error);
    std::free(error);
    if (!image || image->depth != depth || qsizetype(xcb_get_image_data_length(image)) < count * 4) {
        std::free(image);
        return nullptr;
    }
    *reply = image;
    return reinterpret_cast<quint32 *>(xcb_get_image_data(image));
}

// Whether c may use DAMAGE and XFixes' regions: asked once per connection. The versions
// asked for are the newest this build knows, so that a lower one never replaces what Qt
// asked of XFixes on the same connection.
bool canWatch(xcb_connection_t *c)
{
    static xcb_connection_t *asked = nullptr; // main thread
    static bool able = false;
    if (asked == c)
        return able;
    asked = c;
    able = false;
    const xcb_query_extension_reply_t *damage = xcb_get_extension_data(c, &xcb_damage_id);
    const xcb_query_extension_reply_t *xfixes = xcb_get_extension_data(c, &xcb_xfixes_id);
    if (!damage || !damage->present || !xfixes || !xfixes->present)
        return false;
    const xcb_damage_query_version_cookie_t damageVersion =
        xcb_damage_query_version(c, XCB_DAMAGE_MAJOR_VERSION, XCB_DAMAGE_MINOR_VERSION);
    const xcb_xfixes_query_version_cookie_t xfixesVersion =
        xcb_xfixes_query_version(c, XCB_XFIXES_MAJOR_VERSION, XCB_XFIXES_MINOR_VERSION);
    xcb_damage_query_version_reply_t *d = xcb_damage_query_version_reply(c, damageVersion, nullptr);
    xcb_xfixes_query_version_reply_t *x = xcb_xfixes_query_version_reply(c, xfixesVersion, nullptr);
    able = d && x && x->major_version >= 2; // regions came with XFixes 2
    std::free(d);
    std::free(x);
    return able;
}

// The watch of what is drawn on the default root after a copy (main thread).
struct ChangeWatch
{
    xcb_connection_t *connection = nullptr;
    xcb_damage_damage_t damage = XCB_NONE;
};
ChangeWatch changeWatch;

void endWatch()
{
    if (changeWatch.damage != XCB_NONE && !xcb_connection_has_error(changeWatch.connection)) {
        xcb_damage_destroy(changeWatch.connection, changeWatch.damage);
        xcb_flush(changeWatch.connection); // gone from the server now, not at Qt's next flush
    }
    changeWatch = {};
}

// Starts the watch on display's default root, before the copy's requests: the server
// handles a connection's requests in order, so whatever is drawn after the copy's pixels
// were read is recorded.
void startWatch(_XDisplay *display)
{
    endWatch();
    xcb_connection_t *c = display ? XGetXCBConnection(display) : nullptr;
    if (!c || xcb_connection_has_error(c) || !canWatch(c))
        return;
    xcb_screen_iterator_t roots = xcb_setup_roots_iterator(xcb_get_setup(c));
    for (int i = 0; i < DefaultScreen(display) && roots.rem; ++i)
        xcb_screen_next(&roots);
    if (!roots.rem)
        return;
    const xcb_window_t root = roots.data->root;
    changeWatch = {c, xcb_generate_id(c)};
    // One event at most, when the first drawing comes; the record says the rest.
    xcb_damage_create(c, changeWatch.damage, root, XCB_DAMAGE_REPORT_LEVEL_NON_EMPTY);
    // A new record starts as the whole window: from here on only what is drawn.
    xcb_damage_subtract(c, changeWatch.damage, XCB_NONE, XCB_NONE);
}

// Whether anything was drawn inside rect (root coordinates) since startWatch; ends it.
bool drawnSinceWatch(_XDisplay *display, const QRect &rect)
{
    xcb_connection_t *c = display ? XGetXCBConnection(display) : nullptr;
    if (!c || changeWatch.connection != c || changeWatch.damage == XCB_NONE || xcb_connection_has_error(c)) {
        endWatch();
        return true;
    }
    const xcb_xfixes_region_t drawn = xcb_generate_id(c);
    xcb_xfixes_create_region(c, drawn, 0, nullptr);
    xcb_damage_subtract(c, changeWatch.damage, XCB_NONE, drawn);
    const xcb_xfixes_fetch_region_cookie_t fetched = xcb_xfixes_fetch_region(c, drawn);
    xcb_xfixes_destroy_region(c, drawn);
    endWatch();
    xcb_xfixes_fetch_region_reply_t *reply = xcb_xfixes_fetch_region_reply(c, fetched, nullptr);
    if (!reply)
        return true;
    bool inside = false;
    const xcb_rectangle_t *parts = xcb_xfixes_fetch_region_rectangles(reply);
    for (int i = 0, n = xcb_xfixes_fetch_region_rectangles_length(reply); i < n && !inside; ++i)
        inside = rect.intersects(QRect(parts[i].x, parts[i].y, parts[i].width, parts[i].height));
    std::free(reply);
    return inside;
}

} // namespace

namespace X11ScreenCopy {

QImage copyRoot(_XDisplay *display, const QRect &rect)
{
    if (!display || rect.isEmpty())
        return {};
    xcb_connection_t *c = XGetXCBConnection(display);
    if (!c || xcb_connection_has_error(c))
        return {};
    const xcb_screen_t *root = copyableRoot(c, DefaultScreen(display));
    if (!root)
        return {};
    // The root's size is asked for with the pixels, inside the size it had the last time:
    // one round trip while it stays, a second one after it changed. Replies and errors of
    // a request made for the old size are thrown away unread.
    const QSize guess = lastRootSize.root == root->root
                            ? lastRootSize.size
                            : QSize(root->width_in_pixels, root->height_in_pixels);
    const xcb_get_geometry_cookie_t geometry = xcb_get_geometry(c, root->root);
    QRect inside = rect & QRect(QPoint(), guess);
    std::optional<PixelRequest> pixels;
    if (!inside.isEmpty())
        pixels = askRootPixels(c, root->root, inside);
    xcb_generic_error_t *error = nullptr;
    xcb_get_geometry_reply_t *current = xcb_get_geometry_reply(c, geometry, &error);
    std::free(error);
    if (!current) {
        if (pixels)
            xcb_discard_reply(c, pixels->sequence);
        return {};
    }
    const QSize size(current->width, current->height);
    std::free(current);
    lastRootSize = {root->root, size};
    if (size != guess) {
        if (pixels)
            xcb_discard_reply(c, pixels->sequence);
        pixels.reset();
        inside = rect & QRect(QPoint(), size);
        if (!inside.isEmpty())
            pixels = askRootPixels(c, root->root, inside);
    }
    if (!pixels)
        return {}; // nothing of rect on the screen: the caller takes Qt's grab
    const qsizetype pixelCount = qsizetype(inside.width()) * inside.height();
    xcb_get_image_reply_t *reply = nullptr;
    quint32 *words = readRootPixels(c, *pixels, root->root_depth, pixelCount, &reply);
    if (!words)
        return {};
    // Rows of whole words without padding. The fourth byte of a pixel is undefined (a
    // window of depth 32 may hold its alpha there): the copy is opaque, as Qt's is.
    for (qsizetype i = 0; i < pixelCount; ++i)
        words[i] |= 0xff000000u;
    if (inside == rect && pixels->shared) { // the shared memory is the picture's while it lives
        sharedPixels.held = true;
        return QImage(
            reinterpret_cast<uchar *>(words), rect.width(), rect.height(), qsizetype(rect.width()) * 4,
            QImage::Format_RGB32, [](void *) { sharedPixels.held = false; }, nullptr);
    }
    if (inside == rect) // the reply's own memory is the picture's
        return QImage(reinterpret_cast<uchar *>(words), rect.width(), rect.height(), qsizetype(rect.width()) * 4,
                      QImage::Format_RGB32, std::free, reply);
    QImage picture(rect.size(), QImage::Format_RGB32);
    if (!picture.isNull()) {
        picture.fill(Qt::black); // beyond the screen
        const QPoint at = inside.topLeft() - rect.topLeft();
        for (int y = 0; y < inside.height(); ++y)
            std::memcpy(reinterpret_cast<quint32 *>(picture.scanLine(at.y() + y)) + at.x(),
                        words + qsizetype(y) * inside.width(), size_t(inside.width()) * 4);
    }
    std::free(reply);
    return picture;
}

QImage copyScreen(const QRect &frame)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // Qt's grab, where it is taken instead, goes out on the same connection after this.
    startWatch(x11 ? x11->display() : nullptr);
    QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!x11 || !screen || screen->devicePixelRatio() != 1)
        return {};
    // Only the display's default X screen is read here, the one of Qt's primary screen. A
    // display may have other X screens, each a desktop with a root of its own at the same
    // coordinates: Qt's grab reads the one the frame's screen lies on.
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary || !primary->virtualSiblings().contains(screen))
        return {};
    // Qt's grab reads the screen it was asked of: with several, only a frame on one of them
    // is certain to read the same.
    if (QGuiApplication::screens().size() > 1 && !screen->geometry().contains(frame))
        return {};
    return copyRoot(x11->display(), frame);
}

bool screenChangedSinceCopy(const QRect &frame)
{
    auto *x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    const QScreen *screen = QGuiApplication::screenAt(frame.center());
    const QScreen *primary = QGuiApplication::primaryScreen();
    if (!x11 || !screen || !primary || !primary->virtualSiblings().contains(screen)) {
        endWatch();
        return true;
    }
    // In the root's device pixels: Qt scales a screen's logical coordinates about its
    // top left corner, which stays where the server has it. A pixel more on each side for
    // the rounding of a fractional scale.
    const double ratio = screen->devicePixelRatio();
    const QPointF corner = screen->geometry().topLeft();
    const QRectF device((QPointF(frame.topLeft()) - corner) * ratio + corner, QSizeF(frame.size()) * ratio);
    return drawnSinceWatch(x11->display(), device.toAlignedRect().adjusted(-1, -1, 1, 1));
}

void endChangeWatch()
{
    endWatch();
}

} // namespace X11ScreenCopy
