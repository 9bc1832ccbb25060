#include "editors/RecorderSymbols.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <cmath>

namespace RecorderSymbols {

QIcon stop(const QColor &colour, int size)
{
    QIcon icon;
    for (const int ratio : {1, 2}) {
        QPixmap picture(size * ratio, size * ratio);
        picture.fill(Qt::transparent);
        picture.setDevicePixelRatio(ratio);
        QPainter p(&picture);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        // The circle fills the square but for a margin of a twelfth; the square cut out of
        // it is two fifths of the circle, its corners slightly rounded, on whole pixels.
        const double margin = size / 12.0;
        p.drawEllipse(QRectF(margin, margin, size - 2 * margin, size - 2 * margin));
        const double side = std::round((size - 2 * margin) * 0.4 * ratio) / ratio;
        const double origin = std::round((size - side) / 2 * ratio) / ratio;
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.setBrush(Qt::black);
        p.drawRoundedRect(QRectF(origin, origin, side, side), side / 6, side / 6);
        p.end();
        icon.addPixmap(picture);
    }
    return icon;
}

} // namespace RecorderSymbols
