/*
 * Paints a round pane of glass as a stack of layers: two shadows, a base fill, a radial sheen and,
 * depending on the look, edge strokes. The small helpers turn scheme, glass variant and highlight
 * into colours and sizes, and paint applies them from bottom to top. Dark mode differs between the
 * settings preview and the live overlay, while the two predicates are both false in light mode.
 */
#include "wheel/WheelCenterGlassView.h"

#include "wheel/WheelDrawing.h"
#include "wheel/WheelPalette.h"

#include <QRadialGradient>

using namespace WheelPalette;

namespace {
bool isD(bool dark, WheelGlassStyleVariant v)
{
    return dark && v == WheelGlassStyleVariant::settingsPreview;
}
bool isL(bool dark, WheelGlassStyleVariant v)
{
    return dark && v == WheelGlassStyleVariant::liveOverlay;
}
} // namespace

WheelCenterGlassView::Shadow WheelCenterGlassView::glowShadow(bool dark) const
{
    const bool l = isL(dark, glassVariant);
    const bool h = isHighlighted;
    // The dark overlay glows more faintly than the other looks, and the highlight raises the
    // opacity without changing the radius.
    const double p = l ? (h ? 0.10 : 0.05) : (h ? 0.18 : 0.08);
    return {withAlpha(accent(dark), p), (isD(dark, glassVariant) ? 15 : 12) * glowScale, {0, 1}};
}

WheelCenterGlassView::Shadow WheelCenterGlassView::dropShadow(bool dark) const
{
    const bool d = isD(dark, glassVariant);
    const double a = !dark ? 0.07 : (glassVariant == WheelGlassStyleVariant::liveOverlay ? 0.24 : 0.34);
    return {rgb(0, 0, 0, a), (d ? 13 : 7) * glowScale, {0, d ? 6.0 : 2.0}};
}

WheelCenterGlassView::GlowRing WheelCenterGlassView::glowRing(bool dark) const
{
    return {3.2 * glowScale, 2 * glowScale, 3 * glowScale,
            withAlpha(accent(dark), isHighlighted ? 0.14 : 0.06)};
}

bool WheelCenterGlassView::drawsDecorativeStrokes(bool dark) const
{
    // The dark live overlay goes without these strokes even when the caller asks for them.
    return showsDecorativeStrokes && !isL(dark, glassVariant);
}

void WheelCenterGlassView::paint(QPainter &painter, QPointF centre, bool dark) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const double r = diameter / 2;
    const QRectF frame(centre.x() - r, centre.y() - r, diameter, diameter);
    QPainterPath c;
    c.addEllipse(frame);

    const Shadow drop = dropShadow(dark);
    const Shadow glow = glowShadow(dark);
    // Both shadows come before the fills, so the glass lies over them.
    WheelDrawing::paintShadow(painter, c, drop.colour, drop.radius, drop.offset);
    WheelDrawing::paintShadow(painter, c, glow.colour, glow.radius, glow.offset);

    // Centred on the corner of the bounding square, so the light falls from the top left. The
    // circle's middle is about 0.71 diameters from that corner, beyond the 0.62 radius, and so
    // takes the last stop's colour, as does the far side.
    QRadialGradient gradient(frame.topLeft(), 0.62 * diameter);
    const QGradientStops stops = centerGradientStops(dark, isHighlighted, glassVariant);
    // The gradient starts at radius 2 from its centre.
    const double start = 2.0 / (0.62 * diameter);
    // Squeezes the stops into the range from start to 1. With diameter 100 the radius is 62 and
    // start about 0.032, so a stop at 0.5 moves to about 0.516 and one at 1 stays. The diameter
    // must exceed about 3.2 to keep start below 1.
    QGradientStops shifted;
    for (const auto &s : stops)
        shifted.append({start + s.first * (1 - start), s.second});
    // Fills the gap before start with the first colour; this needs at least one stop.
    shifted.prepend({0.0, stops.first().second});
    gradient.setStops(shifted);

    if (dark) {
        painter.fillPath(c, WheelDrawing::materialColour(true));
        painter.fillPath(c, withAlpha(glassTint(true, glassVariant), tintOpacity(true, glassVariant)));
    } else {
        painter.fillPath(c, rgb(1, 1, 1, centerBaseOpacity(false, glassVariant)));
        painter.fillPath(c, withAlpha(WheelDrawing::materialColour(false), 0.34));
    }
    painter.fillPath(c, gradient);

    // These two edge lines belong to the dark preview and don't depend on showsDecorativeStrokes.
    if (isD(dark, glassVariant)) {
        WheelDrawing::strokePath(painter, c, rgb(0.56, 0.70, 1.00, 0.22), 1.0);
        QPainterPath inset;
        inset.addEllipse(frame.adjusted(1.2, 1.2, -1.2, -1.2));
        WheelDrawing::strokePath(painter, inset, rgb(1, 1, 1, 0.10), 0.6);
    }
    if (drawsDecorativeStrokes(dark)) {
        WheelDrawing::strokePath(painter, c, rgb(1, 1, 1, 0.64), 1.15);
        WheelDrawing::strokePath(
            painter, c, WheelDrawing::angularGradient(centre, -35, centerRimGradientStops(dark)), 1.2);
        const GlowRing ring = glowRing(dark);
        QPainterPath inset;
        // Shrinks the frame equally on all sides, keeping the blurred ring concentric within the
        // rim.
        inset.addEllipse(frame.adjusted(ring.inset, ring.inset, -ring.inset, -ring.inset));
        WheelDrawing::paintBlurredStroke(painter, inset, ring.colour, ring.width, ring.blur);
    }
    painter.restore();
}
