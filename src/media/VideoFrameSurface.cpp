#include "media/VideoFrameSurface.h"

#include <QPainter>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <algorithm>

namespace {

// BT.601 with the limited ("TV") range that video encoders write by default.
inline QRgb rgbFromYuv(int y, int u, int v)
{
    const int c = 298 * (y - 16);
    const int d = u - 128;
    const int e = v - 128;
    const int r = std::clamp((c + 409 * e + 128) >> 8, 0, 255);
    const int g = std::clamp((c - 100 * d - 208 * e + 128) >> 8, 0, 255);
    const int b = std::clamp((c + 516 * d + 128) >> 8, 0, 255);
    return qRgb(r, g, b);
}

// Three planes (Y, then U and V at half size); `uvSwapped` for YV12, which stores V first.
QImage fromPlanar420(const QVideoFrame &f, bool uvSwapped)
{
    const int w = f.width();
    const int h = f.height();
    QImage image(w, h, QImage::Format_RGB32);
    const uchar *yPlane = f.bits(0);
    const uchar *uPlane = f.bits(uvSwapped ? 2 : 1);
    const uchar *vPlane = f.bits(uvSwapped ? 1 : 2);
    const int yStride = f.bytesPerLine(0);
    const int uStride = f.bytesPerLine(uvSwapped ? 2 : 1);
    const int vStride = f.bytesPerLine(uvSwapped ? 1 : 2);
    for (int row = 0; row < h; ++row) {
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(row));
        const uchar *yLine = yPlane + row * yStride;
        const uchar *uLine = uPlane + (row / 2) * uStride;
        const uchar *vLine = vPlane + (row / 2) * vStride;
        for (int col = 0; col < w; ++col)
            out[col] = rgbFromYuv(yLine[col], uLine[col / 2], vLine[col / 2]);
    }
    return image;
}

// A Y plane and one plane of interleaved U and V (V and U for NV21).
QImage fromSemiPlanar420(const QVideoFrame &f, bool vFirst)
{
    const int w = f.width();
    const int h = f.height();
    QImage image(w, h, QImage::Format_RGB32);
    const int yStride = f.bytesPerLine(0);
    const int uvStride = f.bytesPerLine(1);
    for (int row = 0; row < h; ++row) {
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(row));
        const uchar *yLine = f.bits(0) + row * yStride;
        const uchar *uvLine = f.bits(1) + (row / 2) * uvStride;
        for (int col = 0; col < w; ++col) {
            const uchar *pair = uvLine + (col / 2) * 2;
            out[col] = rgbFromYuv(yLine[col], pair[vFirst ? 1 : 0], pair[vFirst ? 0 : 1]);
        }
    }
    return image;
}

} // namespace

QImage VideoFrameSurface::imageFromFrame(const QVideoFrame &frame)
{
    QVideoFrame f(frame);
    if (!f.isValid() || !f.map(QVideoFrame::ReadOnly))
        return {};
    QImage image;
    switch (f.pixelFormat()) {
    case QVideoFrameFormat::Format_YUV420P:
        image = fromPlanar420(f, false);
        break;
    case QVideoFrameFormat::Format_YV12:
        image = fromPlanar420(f, true);
        break;
    case QVideoFrameFormat::Format_NV12:
        image = fromSemiPlanar420(f, false);
        break;
    case QVideoFrameFormat::Format_NV21:
        image = fromSemiPlanar420(f, true);
        break;
    default: {
        const QImage::Format format = QVideoFrameFormat::imageFormatFromPixelFormat(f.pixelFormat());
        if (format != QImage::Format_Invalid)
            image = QImage(f.bits(0), f.width(), f.height(), f.bytesPerLine(0), format).copy();
        break;
    }
    }
    f.unmap();
    return image;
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
        const QImage image = imageFromFrame(frame);
        if (image.isNull())
            return;
        m_frame = image;
        update();
    });
    return m_sink;
}

void VideoFrameSurface::clear()
{
    m_frame = QImage();
    update();
}

void VideoFrameSurface::paintEvent(QPaintEvent *)
{
    if (m_frame.isNull())
        return;
    QPainter p(this);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QSizeF target = QSizeF(m_frame.size()).scaled(size(), Qt::KeepAspectRatioByExpanding);
    const QRectF r((width() - target.width()) / 2, (height() - target.height()) / 2, target.width(),
                   target.height());
    p.drawImage(r, m_frame, QRectF(m_frame.rect()));
}
