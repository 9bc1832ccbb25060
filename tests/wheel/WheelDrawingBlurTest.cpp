// The frost under the wheel's glass and every soft shadow come from WheelDrawing::blurImage.
// Its faster form (a table for the means, raw rows when turning the image) must give the
// very pixels of the three plain box passes it replaced, on any image and radius.
#include "wheel/WheelDrawing.h"

#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace blurtest {

// The blur as it was first written: a division per channel and pixel, a scanLine() call
// per pixel while turning the image. The reference for the pixels.
void plainBoxPass(const uchar *src, uchar *dst, int width, int height, int stride, int r)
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

QImage plainTransposed(const QImage &image)
{
    QImage out(image.height(), image.width(), image.format());
    for (int y = 0; y < image.height(); ++y) {
        const quint32 *in = reinterpret_cast<const quint32 *>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x)
            reinterpret_cast<quint32 *>(out.scanLine(x))[y] = in[x];
    }
    return out;
}

void plainRows(QImage &image, int r)
{
    QImage tmp(image.size(), image.format());
    for (int pass = 0; pass < 3; ++pass) {
        plainBoxPass(image.constBits(), tmp.bits(), image.width(), image.height(), int(image.bytesPerLine()), r);
        std::swap(image, tmp);
    }
}

void plainBlur(QImage &image, double radius)
{
    if (radius <= 0.5 || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const int r = std::max(1, int(std::lround(radius / 2.0)));
    plainRows(image, r);
    QImage t = plainTransposed(image);
    plainRows(t, r);
    image = plainTransposed(t);
}

// Seeded noise, premultiplied (each colour at most its alpha), or opaque.
QImage noise(QSize size, quint32 seed, bool opaque)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < size.height(); ++y) {
        QRgb *row = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            const int a = opaque ? 255 : int(seed >> 24);
            const auto channel = [&](int shift) { return int((seed >> shift) & 0xff) * a / 255; };
            row[x] = qRgba(channel(16), channel(8), channel(0), a);
        }
    }
    return image;
}

// A soft shape on transparency, as a shadow's path is drawn before its blur.
QImage shape(QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QRadialGradient g(QPointF(size.width() / 2.0, size.height() / 2.0), size.width() / 2.0);
    g.setColorAt(0, QColor(20, 30, 40, 200));
    g.setColorAt(1, QColor(200, 100, 50, 0));
    p.setBrush(g);
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(2, 1, size.width() - 3, size.height() - 5));
    return image;
}

} // namespace blurtest

TEST(WheelDrawingBlur, GivesThePixelsOfThePlainThreeBoxPasses)
{
    using namespace blurtest;
    const struct
    {
        const char *what;
        QImage image;
    } images[] = {
        {"the frost's size, opaque (a copy of the screen)", noise(QSize(126, 126), 7, true)},
        {"translucent noise", noise(QSize(131, 77), 11, false)},
        {"a shadow's shape", shape(QSize(90, 64))},
        {"one pixel", noise(QSize(1, 1), 3, false)},
        {"one row", noise(QSize(40, 1), 5, false)},
        {"one column", noise(QSize(1, 33), 9, true)},
        {"narrower than a box", noise(QSize(3, 5), 13, false)},
        {"a plain colour image, converted first", noise(QSize(64, 48), 17, true).convertToFormat(QImage::Format_RGB32)},
        {"straight alpha, converted first", noise(QSize(50, 50), 19, false).convertToFormat(QImage::Format_ARGB32)},
    };
    for (const auto &k : images) {
        for (const double radius : {0.4, 0.6, 1.0, 2.0, 6.0, 11.3, 24.0, 80.0}) {
            SCOPED_TRACE(testing::Message() << k.what << ", radius " << radius);
            QImage fast = k.image, plain = k.image;
            WheelDrawing::blurImage(fast, radius);
            plainBlur(plain, radius);
            ASSERT_EQ(fast.format(), plain.format());
            ASSERT_EQ(fast.size(), plain.size());
            EXPECT_TRUE(fast == plain) << "the blurred pixels differ";
        }
    }
}
