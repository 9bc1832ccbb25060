/*
 * Draws the text into a translucent pixmap in a single pass, keeping no state. The elided text is
 * measured first, and plate and pixmap take their size from it.
 */
#include "settings/ActionLibraryDragPicture.h"

#include "settings/SettingsDesign.h"
#include "wheel/WheelGeometry.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

QPixmap ActionLibraryDragPicture::make(const QString &text, qreal devicePixelRatio, bool dark)
{
    const QFont font = SettingsDesign::systemFont(13);
    const QFontMetrics fm(font);
    const QString shown = fm.elidedText(WheelGeometry::shownText(text), Qt::ElideRight, maximumTextWidth);
    const QSize size(fm.horizontalAdvance(shown) + 16, fm.height() + 16);
    // Sizes are logical until here: a 100 wide text gives a 116 wide picture, 232 device pixels at
    // ratio 2. The ratio is set before the painter opens, so painting stays in logical units.
    QPixmap picture(size * devicePixelRatio);
    picture.setDevicePixelRatio(devicePixelRatio);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 8, 8);
    p.fillPath(plate, dark ? QColor(40, 42, 48, 215) : QColor(246, 246, 248, 215));
    p.setFont(font);
    p.setPen(dark ? QColor(255, 255, 255, 230) : QColor(0, 0, 0, 217));
    p.drawText(QRect(QPoint(8, 8), QSize(size.width() - 16, fm.height())), Qt::AlignCenter, shown);
    return picture;
}
