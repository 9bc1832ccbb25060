/*
 * Paints a band between two absolute radii as shadows, material, tint and sheen, with a glow and a
 * blue rim added only in the dark settings preview. One path serves each step, and the painter's
 * state is restored at the end.
 */
#include "wheel/WheelGlassRingAbsolute.h"

#include "wheel/WheelAnnulusAbsoluteShape.h"
#include "wheel/WheelDrawing.h"
#include "wheel/WheelPalette.h"

#include <QLinearGradient>

using namespace WheelPalette;

void WheelGlassRingAbsolute::paint(QPainter &painter, const QRectF &frame, bool dark) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath b = WheelAnnulusAbsoluteShape{innerRadius, outerRadius}.path(frame);
    const bool preview = glassVariant == WheelGlassStyleVariant::settingsPreview;
    const bool d = dark && preview;

    // Exactly one drop shadow is painted; the dark preview has the strongest, widest and lowest
    // one.
    if (!dark)
        WheelDrawing::paintShadow(painter, b, rgb(0, 0, 0, 0.05), 10, {0, 2});
    else if (preview)
        WheelDrawing::paintShadow(painter, b, rgb(0, 0, 0, 0.38), 20, {0, 9});
    else
        WheelDrawing::paintShadow(painter, b, rgb(0, 0, 0, 0.20), 10, {0, 2});
    if (d)
        WheelDrawing::paintShadow(painter, b, withAlpha(accent(true), 0.12), 18, {});

    painter.fillPath(b, WheelDrawing::materialColour(dark));
    painter.fillPath(b, withAlpha(glassTint(dark, glassVariant), tintOpacity(dark, glassVariant)));
    // The rim goes under the sheen, unlike in WheelGlassRing, so the sheen tints the half of the
    // stroke that lies inside the band.
    if (d)
        WheelDrawing::strokePath(painter, b, rgb(0.51, 0.67, 1.00, 0.15), 1.0);
    QLinearGradient sheen(frame.topLeft(), frame.bottomRight());
    sheen.setStops(glassGradientStops(dark, glassVariant));
    painter.fillPath(b, sheen);
    painter.restore();
}
