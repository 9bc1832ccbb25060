/*
 * Fills one main-ring sector and paints the glow of the selected one. Both painters build their
 * outline through WheelSectorShape from the whole wheel's frame, so equal index, count, ratio and
 * inset make the glow cover its sector exactly.
 */
#include "wheel/WheelSectorView.h"

#include "wheel/WheelDrawing.h"
#include "wheel/WheelPalette.h"
#include "wheel/WheelSectorShape.h"

#include <QLinearGradient>

using namespace WheelPalette;

void WheelSectorView::paint(QPainter &painter, const QRectF &frame) const
{
    // WheelSectorShape divides by the count, so a wheel without sectors stops here.
    if (sectorCount < 1)
        return;
    const QPainterPath path =
        WheelSectorShape{index, sectorCount, innerDeadZoneRatio, layoutInset}.path(frame);
    painter.fillPath(path, fillColor);
    if (lineWidth > 0 && strokeColor.alpha() > 0)
        WheelDrawing::strokePath(painter, path, strokeColor, lineWidth);
}

void WheelSectorSelectionGlow::paint(QPainter &painter, const QRectF &frame, bool dark) const
{
    if (sectorCount < 1)
        return;
    const QPainterPath s =
        WheelSectorShape{index, sectorCount, innerDeadZoneRatio, layoutInset}.path(frame);
    WheelDrawing::paintShadow(painter, s, withAlpha(accent(dark), dark ? 0.10 : 0.055), 7, {});
    // The gradient spans the whole frame, not the sector, so the tint depends on where the sector
    // lies: brightest at the top left. In the dark scheme it fades to nothing at the bottom right.
    QLinearGradient gradient(frame.topLeft(), frame.bottomRight());
    if (dark)
        gradient.setStops(evenStops({withAlpha(highlightFill(true), 0.30),
                                     withAlpha(highlightFill(true), 0.14), QColor(0, 0, 0, 0)}));
    else
        gradient.setStops(evenStops({rgb(1, 1, 1, 0.34), withAlpha(highlightFill(false), 0.20),
                                     rgb(1, 1, 1, 0.12)}));
    painter.fillPath(s, gradient);
    if (!dark)
        WheelDrawing::strokePath(painter, s, rgb(1, 1, 1, 0.42), 0.8);
    WheelDrawing::paintBlurredStroke(painter, s, withAlpha(accent(dark), dark ? 0.12 : 0.07), 1.2, 1.4);
}
