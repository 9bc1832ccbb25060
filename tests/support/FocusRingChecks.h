#pragma once
// Pictures of a control with and without its focus mark, and how plainly the mark stands
// out: the pixels that change, counted where the new colour stands at least 3:1 against
// the colour that was there (the contrast a non-text mark needs against what is around it).
#include <QColor>
#include <QImage>
#include <QRegion>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace kvtest {

inline double relativeLuminance(QColor c)
{
    auto channel = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

inline double contrastRatio(QColor a, QColor b)
{
    const double la = relativeLuminance(a), lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The widget as its window draws it (parents' backgrounds included), at a device pixel
// ratio of the test's choice, with `around` points of what surrounds it.
inline QImage pictureAt(QWidget *widget, qreal ratio, int around = 0)
{
    QWidget *window = widget->window();
    const QRect place = QRect(widget->mapTo(window, QPoint()), widget->size())
                            .adjusted(-around, -around, around, around)
                            .intersected(window->rect());
    QImage image(place.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    window->render(&image, QPoint(), QRegion(place));
    return image;
}

// Pixels that changed from `without` to `with` to a colour at least minContrast:1 apart.
inline int plainlyChangedPixels(const QImage &with, const QImage &without, double minContrast = 3.0)
{
    if (with.size() != without.size())
        return 0;
    int n = 0;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x) {
            const QRgb a = with.pixel(x, y), b = without.pixel(x, y);
            if (a != b && contrastRatio(QColor(a), QColor(b)) >= minContrast)
                ++n;
        }
    return n;
}

// The smallest rectangle round every pixel that changed.
inline QRect changedArea(const QImage &with, const QImage &without)
{
    QRect area;
    if (with.size() != without.size())
        return area;
    for (int y = 0; y < with.height(); ++y)
        for (int x = 0; x < with.width(); ++x)
            if (with.pixel(x, y) != without.pixel(x, y))
                area |= QRect(x, y, 1, 1);
    return area;
}

// A mark that stands out at least 3:1 along most of its length: round the area where
// the picture changed, as many plainly changed pixels as three quarters of that area's
// edge (a two-point ring gives about twice that where it covers a face, once where it
// covers the control's own border; Fusion's faint box or a half-transparent outline
// gives none).
inline bool showsAPlainRing(const QImage &with, const QImage &without)
{
    const QRect area = changedArea(with, without);
    if (area.width() < 8 || area.height() < 8)
        return false;
    const int edge = 2 * (area.width() + area.height());
    return plainlyChangedPixels(with, without) >= edge * 3 / 4;
}

// How many pixels lie clear between a ring (the pixels that changed from `without` to
// `with`) and the nearest ink inside it (a pixel within the ring's bounds, unchanged,
// standing at least 3:1 against `background`); `most` when none is that near.
inline int nearestInk(const QImage &with, const QImage &without, QColor background, int most = 12)
{
    const QRect area = changedArea(with, without);
    auto ink = [&](int x, int y) {
        return area.contains(x, y) && with.pixel(x, y) == without.pixel(x, y)
            && contrastRatio(QColor(without.pixel(x, y)), background) >= 3.0;
    };
    int nearest = most + 1;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            if (with.pixel(x, y) == without.pixel(x, y))
                continue;
            for (int dy = -most; dy <= most; ++dy)
                for (int dx = -most; dx <= most; ++dx)
                    if (std::max(std::abs(dx), std::abs(dy)) < nearest && ink(x + dx, y + dy))
                        nearest = std::max(std::abs(dx), std::abs(dy));
        }
    return nearest - 1;
}

} // namespace kvtest
