#include "platform/x11/X11ScreenCopy.h"

#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>

#include <cstdlib>
#include <cstring>

// X11 headers last: their macros collide with Qt's names.
#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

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
    const QRect inside = rect & QRect(0, 0, root->width_in_pixels, root->height_in_pixels);
    if (inside.isEmpty()) {
        QImage black(rect.size(), QImage::Format_RGB32);
        black.fill(Qt::black);
        return black;
    }
    xcb_get_image_reply_t *reply =
        xcb_get_image_reply(c,
                            xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, root->root, qint16(inside.x()),
                                          qint16(inside.y()), quint16(inside.width()), quint16(inside.height()),
                                          ~0u),
                            nullptr);
    if (!reply)
        return {};
    const qsizetype pixels = qsizetype(inside.width()) * inside.height();
    if (reply->depth != root->root_depth || qsizetype(xcb_get_image_data_length(reply)) < pixels * 4) {
        std::free(reply);
        return {};
    }
    // Rows of whole words without padding. The fourth byte of a pixel is undefined (a
    // window of depth 32 may hold its alpha there): the copy is opaque, as Qt's is.
    quint32 *words = reinterpret_cast<quint32 *>(xcb_get_image_data(reply));
    for (qsizetype i = 0; i < pixels; ++i)
        words[i] |= 0xff000000u;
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
    QScreen *screen = QGuiApplication::screenAt(frame.center());
    if (!x11 || !screen || screen->devicePixelRatio() != 1)
        return {};
    // Qt's grab reads the screen it was asked of: with several, only a frame on one of them
    // is certain to read the same.
    if (QGuiApplication::screens().size() > 1 && !screen->geometry().contains(frame))
        return {};
    return copyRoot(x11->display(), frame);
}

} // namespace X11ScreenCopy
