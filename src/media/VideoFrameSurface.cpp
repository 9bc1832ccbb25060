#include "media/VideoFrameSurface.h"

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
// interleaved plane count as one), and how many bytes one chroma column takes there.
struct ChromaRows
{
    const uchar *bits;
    qsizetype stride;
    int bytes;
    int bytesPerColumn;
};

// The first and the last byte at which two rows of n bytes differ; false when they are
// the same. Compared a word at a time from either end: a change is usually a few pixels.
bool differingBytes(const uchar *a, const uchar *b, int n, int &first, int &last)
{
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        quint64 x, y;
        std::memcpy(&x, a + i, 8);
        std::memcpy(&y, b + i, 8);
        if (x != y)
            break;
    }
    while (i < n && a[i] == b[i])
        ++i;
    if (i == n)
        return false;
    int j = n;
    for (; j - 8 > i; j -= 8) {
        quint64 x, y;
        std::memcpy(&x, a + j - 8, 8);
        std::memcpy(&y, b + j - 8, 8);
        if (x != y)
            break;
    }
    --j;
    while (a[j] == b[j])
        --j;
    first = i;
    last = j;
    return true;
}

// Converts the parts of the pairs of rows that differ from `previous` (the planes of the
// picture that `into` shows, packed row after row) and keeps the new rows there; all of
// the picture when there is nothing to compare with. The chroma rows compared are those
// given. Returns the area that changed, in even columns and rows.
QRect convert420(const VideoFrameSurface::YuvPicture &f, std::initializer_list<ChromaRows> chroma, QImage &into,
                 QByteArray *previous)
{
    const int w = f.width;
    const int h = f.height;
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
    QRect changedArea;
    for (int pair = 0; pair < pairs; ++pair) {
        // The columns of this pair that changed, from any part of it: a luma byte is a
        // pixel, a chroma column two.
        int left = compare ? w : 0;
        int right = compare ? -1 : w - 1;
        auto take = [&](const uchar *from, qsizetype at, int bytes, int bytesPerColumn, int pixelsPerColumn) {
            if (!fill)
                return;
            int first = 0, last = 0;
            if (compare && !differingBytes(fill + at, from, bytes, first, last))
                return;
            if (compare) {
                left = std::min(left, first / bytesPerColumn * pixelsPerColumn);
                right = std::max(right, (last / bytesPerColumn + 1) * pixelsPerColumn - 1);
            }
            std::memcpy(fill + at, from, size_t(bytes));
        };
        const int rows = std::min(2, h - 2 * pair);
        for (int k = 0; k < rows; ++k)
            take(f.y + (2 * pair + k) * f.yStride, qsizetype(2 * pair + k) * w, w, 1, 1);
        qsizetype base = qsizetype(w) * h;
        for (const ChromaRows &c : chroma) {
            take(c.bits + pair * c.stride, base + qsizetype(pair) * c.bytes, c.bytes, c.bytesPerColumn, 2);
            base += qsizetype(c.bytes) * pairs;
        }
        if (right < left)
            continue;
        // Whole chroma columns: a pair of pixels shares one.
        left &= ~1;
        right = std::min(w - 1, right | 1);
        for (int k = 0; k < rows; ++k) {
            const int row = 2 * pair + k;
            convertRow(f.y + row * f.yStride + left, f.u + pair * f.uStride + (left / 2) * f.uvStep,
                       f.v + pair * f.vStride + (left / 2) * f.uvStep, f.uvStep, right - left + 1,
                       reinterpret_cast<QRgb *>(into.scanLine(row)) + left);
        }
        changedArea |= QRect(left, 2 * pair, right - left + 1, rows);
    }
    return changedArea;
}

} // namespace

QRectF VideoFrameSurface::coverRect(const QSize &picture, const QSize &size)
{
    const QSizeF target = QSizeF(picture).scaled(QSizeF(size), Qt::KeepAspectRatioByExpanding);
    return {(size.width() - target.width()) / 2, (size.height() - target.height()) / 2, target.width(),
            target.height()};
}

QRect VideoFrameSurface::areaOnWidget(const QSize &picture, const QSize &size, const QRect &area)
{
    if (area.isEmpty() || picture.isEmpty())
        return {};
    // A smooth scaling mixes neighbouring pixels: one more on every side.
    const QRectF r = coverRect(picture, size);
    const double xStep = r.width() / picture.width();
    const double yStep = r.height() / picture.height();
    const double left = r.x() + (area.x() - 1) * xStep;
    const double right = r.x() + (area.x() + area.width() + 1) * xStep;
    const double top = r.y() + (area.y() - 1) * yStep;
    const double bottom = r.y() + (area.y() + area.height() + 1) * yStep;
    return QRectF(left, top, right - left, bottom - top).toAlignedRect() & QRect(QPoint(), size);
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
    // In whole device pixels, rounded outwards, as the paint copies them.
    const int top = qFloor(band.y() * ratio);
    const int bottom = qCeil((band.y() + band.height()) * ratio);
    const int left = qFloor(band.x() * ratio);
    const int right = qCeil((band.x() + band.width()) * ratio);
    painter.setClipRect(QRectF(left / ratio, top / ratio, (right - left) / ratio, (bottom - top) / ratio));
    painter.drawImage(r, source, QRectF(source.rect()));
}

QImage VideoFrameSurface::imageFromFrame(const YuvPicture &picture)
{
    QImage image;
    convertFrame(picture, image);
    return image;
}

std::optional<QRect> VideoFrameSurface::convertFrame(const YuvPicture &picture, QImage &into, QByteArray *previous)
{
    if (picture.width <= 0 || picture.height <= 0 || !picture.y || !picture.u || !picture.v)
        return std::nullopt;
    const int chromaWidth = (picture.width + 1) / 2;
    if (picture.uvStep == 2) {
        // One plane of both, in either order: its rows are compared as stored.
        const uchar *plane = std::min(picture.u, picture.v);
        return convert420(picture, {{plane, picture.uStride, 2 * chromaWidth, 2}}, into, previous);
    }
    return convert420(picture,
                      {{picture.u, picture.uStride, chromaWidth, 1}, {picture.v, picture.vStride, chromaWidth, 1}},
                      into, previous);
}

VideoFrameSurface::VideoFrameSurface(QWidget *parent)
    : QWidget(parent)
{
}

void VideoFrameSurface::showFrame(const YuvPicture &picture)
{
    if (const std::optional<QRect> changed = convertFrame(picture, m_source, &m_decodedPlanes))
        repaintArea(*changed);
}

void VideoFrameSurface::showArea(const QImage &picture, QRect area)
{
    if (picture.isNull())
        return;
    if (m_source.size() != picture.size() || m_source.format() != picture.format() || !m_source.isDetached()) {
        m_source = QImage(picture.size(), picture.format());
        area = picture.rect();
    }
    area &= picture.rect();
    const int pixelBytes = picture.depth() / 8;
    for (int row = area.top(); row <= area.bottom() && !area.isEmpty(); ++row)
        std::memcpy(m_source.scanLine(row) + area.x() * pixelBytes, picture.constScanLine(row) + area.x() * pixelBytes,
                    size_t(area.width() * pixelBytes));
    m_decodedPlanes.clear();
    repaintArea(area);
}

void VideoFrameSurface::repaintArea(const QRect &area)
{
    // A picture covers the whole widget, so a new frame repaints this widget alone, not
    // the frame and the page behind it; and of this widget only the part that changed (a
    // still scene repaints nothing).
    setAttribute(Qt::WA_OpaquePaintEvent, true);
    const QRect dirty = areaOnWidget(m_source.size(), size(), area);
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

void VideoFrameSurface::setCornerRadius(qreal radius)
{
    if (qFuzzyCompare(m_cornerRadius + 1, radius + 1))
        return;
    m_cornerRadius = radius;
    m_cornerKey = {};
    update();
}

QColor VideoFrameSurface::colourBehind() const
{
    for (const QWidget *w = parentWidget(); w; w = w->parentWidget()) {
        if (w->autoFillBackground() || w->isWindow())
            return w->palette().color(w->backgroundRole());
    }
    return palette().color(QPalette::Window);
}

void VideoFrameSurface::paintCorners(QPainter &painter, const QRegion &region, qreal ratio)
{
    if (m_cornerRadius <= 0)
        return;
    const QSize device = m_scaled.size();
    const int side = std::min({qCeil(m_cornerRadius * ratio) + 1, device.width() / 2, device.height() / 2});
    if (side <= 0)
        return;
    const QPoint corners[4] = {{0, 0},
                               {device.width() - side, 0},
                               {0, device.height() - side},
                               {device.width() - side, device.height() - side}};
    // Each corner: the colour behind the widget where the rounded outline leaves the
    // picture out, see-through inside it, blended along the curve.
    const CornerKey key{device, ratio, colourBehind().rgba(), m_cornerRadius};
    if (!(key == m_cornerKey)) {
        m_cornerKey = key;
        for (int i = 0; i < 4; ++i) {
            QImage &corner = m_corners[i];
            corner = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
            corner.fill(QColor::fromRgba(key.colour));
            QPainter p(&corner);
            p.setRenderHint(QPainter::Antialiasing);
            p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            p.setPen(Qt::NoPen);
            p.setBrush(Qt::black);
            p.translate(-corners[i]);
            p.drawRoundedRect(QRectF(QPointF(), QSizeF(device)), m_cornerRadius * ratio, m_cornerRadius * ratio);
        }
    }
    for (int i = 0; i < 4; ++i) {
        const QRect area(corners[i], QSize(side, side));
        bool touched = false;
        for (const QRect &rect : region)
            touched = touched || toDevice(rect, ratio).intersects(area);
        if (!touched)
            continue;
        painter.setClipRect(area);
        painter.drawImage(corners[i], m_corners[i]);
    }
}

QRect VideoFrameSurface::toDevice(const QRect &rect, qreal ratio)
{
    return QRectF(QPointF(rect.topLeft()) * ratio, QSizeF(rect.size()) * ratio).toAlignedRect();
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
    // The scaled picture is copied pixel for pixel, in device pixels, one rectangle of the
    // region at a time: under a clip of one rectangle Qt's raster engine copies the rows
    // straight (a clip of any other shape, such as rounded corners, would send every row
    // through its general path). The rounded corners are painted over the picture after.
    QPainter painter(this);
    painter.setTransform(QTransform::fromScale(1 / ratio, 1 / ratio));
    const QImage pixels(m_scaled.constBits(), m_scaled.width(), m_scaled.height(), m_scaled.bytesPerLine(),
                        m_scaled.format());
    const QRegion region = event->region();
    for (const QRect &rect : region) {
        const QRect from = toDevice(rect, ratio) & pixels.rect();
        if (from.isEmpty())
            continue;
        painter.setClipRect(from);
        painter.drawImage(from.topLeft(), pixels, from);
    }
    paintCorners(painter, region, ratio);
}
