#include "wheel/WheelDrawing.h"

#include <QPaintDevice>

#include <algorithm>
#include <functional>
#include <cmath>
#include <vector>

namespace WheelDrawing {

namespace {

void boxBlurHorizontal(const uchar *src, uchar *dst, int width, int height, int stride, int r)
{
    const int window = 2 * r + 1;
    for (int y = 0; y < height; ++y) {
        const quint32 *in = reinterpret_cast<const quint32 *>(src + y * stride);
        quint32 *out = reinterpret_cast<quint32 *>(dst + y * stride);
        int sum[4] = {0, 0, 0, 0};
        auto add = [&](int x, int sign) {
            if (x < 0 || x >= width)
                return;
            const quint32 p = in[x];
            sum[0] += sign * int(p & 0xff);
            sum[1] += sign * int((p >> 8) & 0xff);
            sum[2] += sign * int((p >> 16) & 0xff);
            sum[3] += sign * int((p >> 24) & 0xff);
        };
        for (int x = -r; x <= r; ++x)
            add(x, 1);
        for (int x = 0; x < width; ++x) {
            out[x] = quint32(sum[0] / window) | (quint32(sum[1] / window) << 8)
                     | (quint32(sum[2] / window) << 16) | (quint32(sum[3] / window) << 24);
            add(x - r, -1);
            add(x + r + 1, 1);
        }
    }
}

QImage transposed(const QImage &image)
{
    QImage out(image.height(), image.width(), image.format());
    for (int y = 0; y < image.height(); ++y) {
        const quint32 *in = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            reinterpret_cast<quint32 *>(out.scanLine(x))[y] = in[x];
    }
    return out;
}

void blurHorizontal(QImage &image, int r)
{
    QImage tmp(image.size(), image.format());
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurHorizontal(image.constBits(), tmp.bits(), image.width(), image.height(),
                          int(image.bytesPerLine()), r);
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
    blurHorizontal(image, r);
    QImage t = transposed(image);
    blurHorizontal(t, r);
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
