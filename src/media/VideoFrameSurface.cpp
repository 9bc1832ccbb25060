#include "media/VideoFrameSurface.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QtMath>

#include <algorithm>
#include <cstring>

namespace {

// BT.601 with the limited ("TV") range that video encoders write by default, in integer
// steps: each component's share comes from a table, and a table clamps the sum to 0..255.
// A frame of the manual (720 x 392, twenty a second) then costs a fraction of a
// millisecond instead of a clamp and four multiplications per pixel.
struct YuvTables
{
    int luma[256];   // 298 * (y - 16), with the rounding half added
    int redV[256];   // 409 * (v - 128)
    int greenU[256]; // -100 * (u - 128)
    int greenV[256]; // -208 * (v - 128)
    int blueU[256];  // 516 * (u - 128)
    // Indexed by a sum shifted down by 8, offset by ClampOffset: the extremes of the sums
    // above lie within -278 .. 534.
    static constexpr int ClampOffset = 384;
    uchar clamp[1024];

    YuvTables()
    {
        for (int i = 0; i < 256; ++i) {
            luma[i] = 298 * (i - 16) + 128;
            redV[i] = 409 * (i - 128);
            greenU[i] = -100 * (i - 128);
            greenV[i] = -208 * (i - 128);
            blueU[i] = 516 * (i - 128);
        }
        for (int i = 0; i < 1024; ++i)
            clamp[i] = uchar(std::clamp(i - ClampOffset, 0, 255));
    }
};

const YuvTables &yuvTables()
{
    static const YuvTables tables;
    return tables;
}

// One row: each chroma sample serves two pixels side by side.
inline void convertRow(const uchar *yLine, const uchar *uLine, const uchar *vLine, int uvStep, int width,
                       QRgb *out)
{
    const YuvTables &t = yuvTables();
    const uchar *clamp = t.clamp + YuvTables::ClampOffset;
    auto pixel = [clamp](int c, int r, int g, int b) {
        return 0xff000000u | (uint(clamp[(c + r) >> 8]) << 16) | (uint(clamp[(c + g) >> 8]) << 8)
               | uint(clamp[(c + b) >> 8]);
    };
    int col = 0;
    for (; col + 1 < width; col += 2) {
        const int u = *uLine, v = *vLine;
        uLine += uvStep;
        vLine += uvStep;
        const int r = t.redV[v], g = t.greenU[u] + t.greenV[v], b = t.blueU[u];
        out[col] = pixel(t.luma[yLine[col]], r, g, b);
        out[col + 1] = pixel(t.luma[yLine[col + 1]], r, g, b);
    }
    if (col < width) {
        const int u = *uLine, v = *vLine;
        out[col] = pixel(t.luma[yLine[col]], t.redV[v], t.greenU[u] + t.greenV[v], t.blueU[u]);
    }
}

// Makes `into` a detached RGB32 image of the given size, keeping its pixels' memory when
// it already is one: a playing video converts every frame into the same buffer. False
// when a new image had to be made.
bool prepare(QImage &into, int width, int height)
{
    if (into.width() == width && into.height() == height && into.format() == QImage::Format_RGB32
        && into.isDetached())
        return true;
    into = QImage(width, height, QImage::Format_RGB32);
    return false;
}

// The bytes of one chroma plane's rows that make the picture (both orders of an
// interleaved plane count as one).
struct ChromaRows
{
    const uchar *bits;
    qsizetype stride;
    int bytes;
};

// Converts the pairs of rows that differ from `previous` (the planes of the picture that
// `into` shows, packed row after row) and keeps the new rows there; every row when there
// is nothing to compare with. The chroma rows compared are those given.
VideoFrameSurface::ChangedRows convert420(const VideoFrameSurface::YuvPicture &f,
                                          std::initializer_list<ChromaRows> chroma, QImage &into,
                                          QByteArray *previous)
{
    const int w = f.width;
    const int h = f.height;
    const uchar *yPlane = f.y;
    const qsizetype yStride = f.yStride;
    const uchar *uPlane = f.u;
    const uchar *vPlane = f.v;
    const qsizetype uStride = f.uStride;
    const qsizetype vStride = f.vStride;
    const int uvStep = f.uvStep;
    const int pairs = (h + 1) / 2;
    qsizetype packed = qsizetype(w) * h;
    for (const ChromaRows &c : chroma)
        packed += qsizetype(c.bytes) * pairs;
    const bool kept = prepare(into, w, h);
    bool compare = false;
    if (previous) {
        if (!kept || previous->size() != packed)
            *previous = QByteArray(packed, Qt::Uninitialized);
        else
            compare = true;
    }
    // Where the new rows are kept, even when all of them are new.
    uchar *fill = previous ? reinterpret_cast<uchar *>(previous->data()) : nullptr;
    int first = -1, last = -1;
    for (int pair = 0; pair < pairs; ++pair) {
        bool changed = !compare;
        // Each part of the pair: compared with the kept bytes, and kept anew once it differs.
        auto take = [&](const uchar *from, qsizetype at, int bytes) {
            if (!fill)
                return;
            if (changed || std::memcmp(fill + at, from, size_t(bytes)) != 0) {
                changed = true;
                std::memcpy(fill + at, from, size_t(bytes));
            }
        };
        const int rows = std::min(2, h - 2 * pair);
        for (int k = 0; k < rows; ++k)
            take(yPlane + (2 * pair + k) * yStride, qsizetype(2 * pair + k) * w, w);
        qsizetype base = qsizetype(w) * h;
        for (const ChromaRows &c : chroma) {
            take(c.bits + pair * c.stride, base + qsizetype(pair) * c.bytes, c.bytes);
            base += qsizetype(c.bytes) * pairs;
        }
        // A part that changed after an unchanged one: the earlier parts are kept already.
        if (!changed)
            continue;
        for (int k = 0; k < rows; ++k) {
            const int row = 2 * pair + k;
            convertRow(yPlane + row * yStride, uPlane + pair * uStride, vPlane + pair * vStride, uvStep, w,
                       reinterpret_cast<QRgb *>(into.scanLine(row)));
        }
        if (first < 0)
            first = pair;
        last = pair;
    }
    if (first < 0)
        return {0, 0};
    return {2 * first, std::min(h, 2 * last + 2) - 2 * first};
}

} // namespace

QRectF VideoFrameSurface::coverRect(const QSize &picture, const QSize &size)
{
    const QSizeF target = QSizeF(picture).scaled(QSizeF(size), Qt::KeepAspectRatioByExpanding);
    return {(size.width() - target.width()) / 2, (size.height() - target.height()) / 2, target.width(),
            target.height()};
}

QRect VideoFrameSurface::rowsOnWidget(const QSize &picture, const QSize &size, ChangedRows rows)
{
    if (rows.count <= 0 || picture.isEmpty())
        return {};
    // A smooth scaling mixes neighbouring rows: one more on either side.
    const QRectF r = coverRect(picture, size);
    const double step = r.height() / picture.height();
    const double top = r.y() + (rows.first - 1) * step;
    const double bottom = r.y() + (rows.first + rows.count + 1) * step;
    return QRectF(0, top, size.width(), bottom - top).toAlignedRect() & QRect(QPoint(), size);
}

void VideoFrameSurface::scaleToCover(const QImage &source, QImage &into, const QSize &size, qreal ratio,
                                     const QRect &area)
{
    const QSize device = (QSizeF(size) * ratio).toSize();
    if (source.isNull() || device.isEmpty()) {
        into = QImage();
        return;
    }
    QRect band = area.isNull() ? QRect(QPoint(), size) : area & QRect(QPoint(), size);
    if (into.size() != device || into.format() != QImage::Format_RGB32 || !into.isDetached()
        || into.devicePixelRatio() != ratio) {
        into = QImage(device, QImage::Format_RGB32);
        into.setDevicePixelRatio(ratio);
        band = QRect(QPoint(), size);
    }
    if (band.isEmpty())
        return;
    QPainter painter(&into);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF r = coverRect(source.size(), size);
    // In bands of fewer than 96 rows: Qt's raster engine hands a drawing of more rows to
    // its worker threads, and waking them for each frame costs more than the drawing
    // itself. A band is drawn on this thread alone, with the same pixels as a whole.
    constexpr int Band = 64;
    const int bottom = qCeil((band.y() + band.height()) * ratio);
    for (int top = int(band.y() * ratio); top < bottom; top += Band) {
        painter.setClipRect(QRectF(band.x(), top / ratio, band.width(), std::min(Band, bottom - top) / ratio));
        painter.drawImage(r, source, QRectF(source.rect()));
    }
}

QImage VideoFrameSurface::imageFromFrame(const YuvPicture &picture)
{
    QImage image;
    convertFrame(picture, image);
    return image;
}

std::optional<VideoFrameSurface::ChangedRows> VideoFrameSurface::convertFrame(const YuvPicture &picture, QImage &into,
                                                                              QByteArray *previous)
{
    if (picture.width <= 0 || picture.height <= 0 || !picture.y || !picture.u || !picture.v)
        return std::nullopt;
    const int chromaWidth = (picture.width + 1) / 2;
    if (picture.uvStep == 2) {
        // One plane of both, in either order: its rows are compared as stored.
        const uchar *plane = std::min(picture.u, picture.v);
        return convert420(picture, {{plane, picture.uStride, 2 * chromaWidth}}, into, previous);
    }
    return convert420(picture,
                      {{picture.u, picture.uStride, chromaWidth}, {picture.v, picture.vStride, chromaWidth}},
                      into, previous);
}

VideoFrameSurface::VideoFrameSurface(QWidget *parent)
    : QWidget(parent)
{
}

void VideoFrameSurface::showFrame(const YuvPicture &picture)
{
    if (const std::optional<ChangedRows> changed = convertFrame(picture, m_source, &m_decodedPlanes))
        repaintRows(*changed);
}

void VideoFrameSurface::showRows(const QImage &picture, ChangedRows rows)
{
    if (picture.isNull())
        return;
    if (m_source.size() != picture.size() || m_source.format() != picture.format() || !m_source.isDetached()) {
        m_source = QImage(picture.size(), picture.format());
        rows = {0, picture.height()};
    }
    rows.first = std::clamp(rows.first, 0, picture.height());
    rows.count = std::clamp(rows.count, 0, picture.height() - rows.first);
    for (int row = rows.first; row < rows.first + rows.count; ++row)
        std::memcpy(m_source.scanLine(row), picture.constScanLine(row), size_t(picture.bytesPerLine()));
    m_decodedPlanes.clear();
    repaintRows(rows);
}

void VideoFrameSurface::repaintRows(ChangedRows rows)
{
    // A picture covers the whole widget, so a new frame repaints this widget alone, not
    // the frame and the page behind it; and of this widget only the rows that changed (a
    // still scene repaints nothing).
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    const QRect dirty = rowsOnWidget(m_source.size(), size(), rows);
    m_scaledDirty |= dirty;
    if (!dirty.isEmpty())
        update(dirty);
}

void VideoFrameSurface::clear()
{
    m_source = QImage();
    m_scaled = QImage();
    m_decodedPlanes.clear();
    m_scaledDirty = QRect();
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    update();
}

void VideoFrameSurface::paintEvent(QPaintEvent *event)
{
    if (m_source.isNull())
        return;
    // The picture at the size it is shown: scaled where a frame changed it (all of it
    // again when the widget's size or ratio changes).
    const qreal ratio = devicePixelRatioF();
    if (m_scaledSize != size() || m_scaledRatio != ratio) {
        m_scaledDirty = rect();
        m_scaledSize = size();
        m_scaledRatio = ratio;
    }
    if (!m_scaledDirty.isEmpty()) {
        scaleToCover(m_source, m_scaled, size(), ratio, m_scaledDirty);
        m_scaledDirty = QRect();
    }
    if (m_scaled.isNull())
        return;
    // Qt paints this widget into its window's backing store, an image. The widget's own
    // painter is clipped to the frame's rounded corners, and under such a clip the raster
    // engine hands every row of the picture to worker threads, which costs far more than
    // the copy on a busy machine. A painter of our own on the same pixels copies each
    // rectangle of the region directly, in device pixels.
    QPoint redirection;
    QPaintDevice *device = redirected(&redirection);
    QImage *store = device && device->devType() == QInternal::Image ? static_cast<QImage *>(device) : nullptr;
    if (store && !store->isNull() && !sharedPainter() && qFuzzyCompare(store->devicePixelRatio(), ratio)) {
        QImage pixels(const_cast<uchar *>(store->constBits()), store->width(), store->height(),
                      store->bytesPerLine(), store->format());
        QPainter painter(&pixels);
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        const QRect bounds(QPoint(), m_scaled.size());
        for (const QRect &rect : event->region()) {
            const QRect from = QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio).toAlignedRect()
                               & bounds;
            if (!from.isEmpty())
                painter.drawImage(from.topLeft() - (QPointF(redirection) * ratio).toPoint(), m_scaled, from);
        }
    } else {
        // Drawn through another painter (QWidget::render, a grab): its transform and clip hold.
        QPainter painter(this);
        painter.drawImage(QPointF(0, 0), m_scaled);
    }
}
