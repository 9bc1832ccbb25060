#include "wheel/WheelDrawing.h"

#include <QPaintDevice>

#include <algorithm>
#include <functional>
#include <cmath>
#include <vector>

namespace WheelDrawing {

namespace {

// One box pass along the rows: each pixel becomes the mean of the 2r + 1 pixels around it
// in its row, those past the row's ends counting as transparent black. The mean is
// rounded down, read from a table of sum / (2r + 1) for every sum a window can hold.
void boxBlurHorizontal(const uchar *src, uchar *dst, int width, int height, qsizetype stride, int r,
                       const uchar *mean)
{
    for (int y = 0; y < height; ++y) {
        const quint32 *in = reinterpret_cast<const quint32 *>(src + y * stride);
        quint32 *out = reinterpret_cast<quint32 *>(dst + y * stride);
        int s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        auto add = [&](const quint32 p) {
            s0 += int(p & 0xff);
            s1 += int((p >> 8) & 0xff);
            s2 += int((p >> 16) & 0xff);
            s3 += int(p >> 24);
        };
        auto remove = [&](const quint32 p) {
            s0 -= int(p & 0xff);
            s1 -= int((p >> 8) & 0xff);
            s2 -= int((p >> 16) & 0xff);
            s3 -= int(p >> 24);
        };
        for (int x = 0; x <= r && x < width; ++x)
            add(in[x]);
        for (int x = 0; x < width; ++x) {
            out[x] = quint32(mean[s0]) | (quint32(mean[s1]) << 8) | (quint32(mean[s2]) << 16)
                     | (quint32(mean[s3]) << 24);
            if (x - r >= 0)
                remove(in[x - r]);
            if (x + r + 1 < width)
                add(in[x + r + 1]);
        }
    }
}

// The image turned about its diagonal (rows become columns), through its raw rows.
QImage transposed(const QImage &image)
{
    const int width = image.width(), height = image.height();
    QImage out(height, width, image.format());
    const uchar *src = image.constBits();
    uchar *dst = out.bits();
    const qsizetype srcStride = image.bytesPerLine(), dstStride = out.bytesPerLine();
    for (int y = 0; y < height; ++y) {
        const quint32 *in = reinterpret_cast<const quint32 *>(src + y * srcStride);
        for (int x = 0; x < width; ++x)
            reinterpret_cast<quint32 *>(dst + x * dstStride)[y] = in[x];
    }
    return out;
}

void blurHorizontal(QImage &image, int r, const uchar *mean)
{
    QImage tmp(image.size(), image.format());
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurHorizontal(image.constBits(), tmp.bits(), image.width(), image.height(), image.bytesPerLine(), r,
                          mean);
        std::swap(image, tmp);
    }
}

} // namespace

void blurImage(QImage &image, double radius)
{
    if (radius <= 0.5 || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Three box passes of width w approximate a Gaussian of sigma ~ w / 2; the blur
    // radius of a soft shadow is about twice its sigma.
    const int r = std::max(1, int(std::lround(radius / 2.0)));
    const int window = 2 * r + 1;
    std::vector<uchar> mean(size_t(255) * window + 1);
    for (size_t sum = 0; sum < mean.size(); ++sum)
        mean[sum] = uchar(sum / window);
    blurHorizontal(image, r, mean.data());
    QImage t = transposed(image);
    blurHorizontal(t, r, mean.data());
    image = transposed(t);
}

static void paintBlurred(QPainter &painter, const QPainterPath &path, double radius,
                         const std::function<void(QPainter &)> &draw, QPointF offset)
{
    const QTransform world = painter.worldTransform();
    const double dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const double pad = 2 * radius + 4;
    // Work in device pixels so the blur is as sharp as the screen.
    const QTransform device = world * QTransform::fromScale(dpr, dpr);
    const QRectF bounds = device.mapRect(path.boundingRect().translated(offset))
                              .adjusted(-pad * dpr, -pad * dpr, pad * dpr, pad * dpr);
    const QRect area = bounds.toAlignedRect();
    if (area.isEmpty() || area.width() > 4096 || area.height() > 4096)
        return;
    QImage image(area.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        p.setTransform(device * QTransform::fromTranslate(-area.left(), -area.top()));
        p.translate(offset);
        draw(p);
    }
    blurImage(image, radius * dpr * std::sqrt(std::abs(world.determinant())));
    painter.save();
    painter.resetTransform();
    painter.scale(1 / dpr, 1 / dpr);
    painter.drawImage(area.topLeft(), image);
    painter.restore();
}

void paintShadow(QPainter &painter, const QPainterPath &path, const QColor &colour,
                 double radius, QPointF offset)
{
    if (colour.alpha() == 0)
        return;
    paintBlurred(painter, path, radius, [&](QPainter &p) { p.fillPath(path, colour); }, offset);
}

double shadowSpread(double radius)
{
    // Three box passes of half-width round(radius * ratio / 2) device pixels each reach
    // 1.5 * radius + 1.5 / ratio logical pixels, and the path's antialiased edge one
    // device pixel more.
    return 1.5 * radius + 2.5;
}

void paintBlurredStroke(QPainter &painter, const QPainterPath &path, const QBrush &brush,
                        double width, double radius)
{
    paintBlurred(painter, path, radius, [&](QPainter &p) { strokePath(p, path, brush, width); },
                 QPointF());
}

QConicalGradient angularGradient(QPointF centre, double startDegrees, const QGradientStops &stops)
{
    // Qt's conical gradient runs counter-clockwise on screen: start at the mirrored
    // angle and reverse the stops so they run clockwise.
    QConicalGradient gradient(centre, -startDegrees);
    QGradientStops reversed;
    for (auto it = stops.crbegin(); it != stops.crend(); ++it)
        reversed.append({1.0 - it->first, it->second});
    gradient.setStops(reversed);
    return gradient;
}

void strokePath(QPainter &painter, const QPainterPath &path, const QBrush &brush, double width,
                Qt::PenCapStyle cap)
{
    QPen pen(brush, width, Qt::SolidLine, cap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.strokePath(path, pen);
}

QColor materialColour(bool dark)
{
    return dark ? QColor::fromRgbF(0.11f, 0.12f, 0.14f, 0.58f)
                : QColor::fromRgbF(0.96f, 0.965f, 0.975f, 0.58f);
}

} // namespace WheelDrawing
