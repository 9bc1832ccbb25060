/*
 * Paints the ring's glass from the bottom up: two soft shadows, three translucent fills, then the
 * optional rims. The scheme and the glass variant choose the shadows and rims through small const
 * methods, which paint asks once per call. The shadows and fills share one annulus path, so they
 * stay aligned.
 */
#include "wheel/WheelGlassRing.h"

#include "wheel/WheelAnnulusShape.h"
#include "wheel/WheelDrawing.h"
#include "wheel/WheelPalette.h"

#include <QLinearGradient>

using namespace WheelPalette;

// The blue and inner rims need the dark settings preview. The decorative strokes need their flag
// and are held back in the dark live overlay, so no variant suppresses them in the light scheme.
WheelGlassRing::Layers WheelGlassRing::layers(bool dark) const
{
    const bool d = dark && glassVariant == WheelGlassStyleVariant::settingsPreview;
    const bool l = dark && glassVariant == WheelGlassStyleVariant::liveOverlay;
    return {d, d, showsDecorativeStrokes && !l};
}

WheelGlassRing::Shadow WheelGlassRing::glowShadow(bool dark) const
{
    // The light scheme is settled first, so the variant matters only in the dark one; dropShadow
    // follows the same order.
    if (!dark)
        return {withAlpha(accent(false), 0.055), 15, {}};
    if (glassVariant == WheelGlassStyleVariant::liveOverlay)
        return {withAlpha(accent(true), 0.10), 15, {}};
    return {withAlpha(accent(true), 0.16), 20, {}};
}

WheelGlassRing::Shadow WheelGlassRing::dropShadow(bool dark) const
{
    if (!dark)
        return {rgb(0, 0, 0, 0.045), 10, {0, 2}};
    if (glassVariant == WheelGlassStyleVariant::liveOverlay)
        return {rgb(0, 0, 0, 0.22), 10, {0, 2}};
    return {rgb(0, 0, 0, 0.42), 22, {0, 10}};
}

void WheelGlassRing::paint(QPainter &painter, const QRectF &frame, bool dark) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath a = WheelAnnulusShape{innerDeadZoneRatio, layoutInset}.path(frame);
    const QPainterPath inner =
        WheelAnnulusShape{innerDeadZoneRatio, layoutInset + 1.6}.path(frame);

    const Shadow drop = dropShadow(dark);
    const Shadow glow = glowShadow(dark);
    // The shadows fill the whole path, not just its surroundings, and show through the translucent
    // fills. Painted later, they would lie over the glass and dim it.
    WheelDrawing::paintShadow(painter, a, drop.colour, drop.radius, drop.offset);
    WheelDrawing::paintShadow(painter, a, glow.colour, glow.radius, glow.offset);

    painter.fillPath(a, WheelDrawing::materialColour(dark));
    painter.fillPath(a, withAlpha(glassTint(dark, glassVariant), tintOpacity(dark, glassVariant)));
    QLinearGradient sheen(frame.topLeft(), frame.bottomRight());
    sheen.setStops(glassGradientStops(dark, glassVariant));
    painter.fillPath(a, sheen);

    const Layers on = layers(dark);
    if (on.blueRim)
        WheelDrawing::strokePath(painter, a, rgb(0.51, 0.67, 1.00, 0.16), 1.0);
    if (on.innerRim)
        WheelDrawing::strokePath(painter, inner, rgb(1, 1, 1, 0.08), 0.55);
    if (on.decorative) {
        WheelDrawing::strokePath(painter, a, rgb(1, 1, 1, 0.38), 0.8);
        // The rim gradient starts 35 degrees counter-clockwise from 3 o'clock and runs clockwise.
        WheelDrawing::strokePath(
            painter, a, WheelDrawing::angularGradient(frame.center(), -35, ringRimGradientStops(dark)),
            1.05);
        WheelDrawing::strokePath(painter, inner, rgb(1, 1, 1, 0.24), 0.6);
    }
    painter.restore();
}
