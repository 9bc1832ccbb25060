#include "media/VideoFrameSurface.h"

#include <QPaintEngine>
#include <QPaintEvent>
#include <QPainter>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <algorithm>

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
// it already is one: a playing video converts every frame into the same buffer.
void prepare(QImage &into, int width, int height)
{
    if (into.width() != width || into.height() != height || into.format() != QImage::Format_RGB32
        || !into.isDetached())
        into = QImage(width, height, QImage::Format_RGB32);
}

// Three planes (Y, then U and V at half size); `uvSwapped` for YV12, which stores V first.
void fromPlanar420(const QVideoFrame &f, bool uvSwapped, QImage &into)
{
    const int w = f.width();
    const int h = f.height();
    prepare(into, w, h);
    const uchar *yPlane = f.bits(0);
    const uchar *uPlane = f.bits(uvSwapped ? 2 : 1);
    const uchar *vPlane = f.bits(uvSwapped ? 1 : 2);
    const int yStride = f.bytesPerLine(0);
    const int uStride = f.bytesPerLine(uvSwapped ? 2 : 1);
    const int vStride = f.bytesPerLine(uvSwapped ? 1 : 2);
    for (int row = 0; row < h; ++row)
        convertRow(yPlane + row * yStride, uPlane + (row / 2) * uStride, vPlane + (row / 2) * vStride, 1, w,
                   reinterpret_cast<QRgb *>(into.scanLine(row)));
}

// A Y plane and one plane of interleaved U and V (V and U for NV21).
void fromSemiPlanar420(const QVideoFrame &f, bool vFirst, QImage &into)
{
    const int w = f.width();
    const int h = f.height();
    prepare(into, w, h);
    const uchar *yPlane = f.bits(0);
    const uchar *uvPlane = f.bits(1);
    const int yStride = f.bytesPerLine(0);
    const int uvStride = f.bytesPerLine(1);
    for (int row = 0; row < h; ++row) {
        const uchar *uvLine = uvPlane + (row / 2) * uvStride;
        convertRow(yPlane + row * yStride, uvLine + (vFirst ? 1 : 0), uvLine + (vFirst ? 0 : 1), 2, w,
                   reinterpret_cast<QRgb *>(into.scanLine(row)));
    }
}

} // namespace

void VideoFrameSurface::scaleToCover(const QImage &source, QImage &into, const QSize &size, qreal ratio)
{
    const QSize device = (QSizeF(size) * ratio).toSize();
    if (source.isNull() || device.isEmpty()) {
        into = QImage();
        return;
    }
    if (into.size() != device || into.format() != QImage::Format_RGB32 || !into.isDetached())
        into = QImage(device, QImage::Format_RGB32);
    into.setDevicePixelRatio(ratio);
    QPainter painter(&into);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF target = QSizeF(source.size()).scaled(QSizeF(size), Qt::KeepAspectRatioByExpanding);
    const QRectF r((size.width() - target.width()) / 2, (size.height() - target.height()) / 2, target.width(),
                   target.height());
    // In bands of fewer than 96 rows: Qt's raster engine hands a drawing of more rows to
    // its worker threads, and waking them for each frame costs more than the drawing
    // itself. A band is drawn on this thread alone, with the same pixels as a whole.
    constexpr int Band = 64;
    for (int top = 0; top < device.height(); top += Band) {
        painter.setClipRect(QRectF(0, top / ratio, size.width(), Band / ratio));
        painter.drawImage(r, source, QRectF(source.rect()));
    }
}

QImage VideoFrameSurface::imageFromFrame(const QVideoFrame &frame)
{
    QImage image;
    convertFrame(frame, image);
    return image;
}

bool VideoFrameSurface::convertFrame(const QVideoFrame &frame, QImage &into)
{
    QVideoFrame f(frame);
    if (!f.isValid() || !f.map(QVideoFrame::ReadOnly))
        return false;
    bool converted = true;
    switch (f.pixelFormat()) {
    case QVideoFrameFormat::Format_YUV420P:
        fromPlanar420(f, false, into);
        break;
    case QVideoFrameFormat::Format_YV12:
        fromPlanar420(f, true, into);
        break;
    case QVideoFrameFormat::Format_NV12:
        fromSemiPlanar420(f, false, into);
        break;
    case QVideoFrameFormat::Format_NV21:
        fromSemiPlanar420(f, true, into);
        break;
    default: {
        const QImage::Format format = QVideoFrameFormat::imageFormatFromPixelFormat(f.pixelFormat());
        converted = format != QImage::Format_Invalid;
        if (converted)
            into = QImage(f.bits(0), f.width(), f.height(), f.bytesPerLine(0), format).copy();
        break;
    }
    }
    f.unmap();
    return converted;
}

VideoFrameSurface::VideoFrameSurface(QWidget *parent)
    : QWidget(parent)
{
}

QVideoSink *VideoFrameSurface::videoSink()
{
    if (m_sink)
        return m_sink;
    m_sink = new QVideoSink(this);
    connect(m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        // An invalid frame arrives when the player stops; keep the last picture then, so
        // a restart from the beginning does not flash the empty frame.
        if (!convertFrame(frame, m_source))
            return;
        m_scaledIsCurrent = false;
        // A picture covers the whole widget, so a new frame repaints this widget alone,
        // not the frame and the page behind it.
        setAttribute(Qt::WA_OpaquePaintEvent, true);
        update();
    });
    return m_sink;
}

void VideoFrameSurface::clear()
{
    m_source = QImage();
    m_scaled = QImage();
    m_scaledIsCurrent = false;
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    update();
}

void VideoFrameSurface::paintEvent(QPaintEvent *event)
{
    if (m_source.isNull())
        return;
    // The picture at the size it is shown, scaled once per frame (and again when the
    // widget's size or ratio changes).
    const qreal ratio = devicePixelRatioF();
    if (!m_scaledIsCurrent || m_scaledSize != size() || m_scaledRatio != ratio) {
        scaleToCover(m_source, m_scaled, size(), ratio);
        m_scaledIsCurrent = true;
        m_scaledSize = size();
        m_scaledRatio = ratio;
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
