#pragma once
// The round frosted glass of the wheel's centre; the centre button draws its names on it.
#include "wheel/WheelGlassStyleVariant.h"

#include <QColor>
#include <QPainter>
#include <QRectF>

struct WheelCenterGlassView
{
    double diameter = 0;
    bool isHighlighted = false;
    double glowScale = 1;
    bool showsDecorativeStrokes = false;
    WheelGlassStyleVariant glassVariant = WheelGlassStyleVariant::liveOverlay;

    struct Shadow
    {
        QColor colour;
        double radius = 0;
        QPointF offset;
    };
    Shadow glowShadow(bool dark) const;
    Shadow dropShadow(bool dark) const;
    // Width, blur and inset of the glow ring (drawn only with decorative strokes).
    struct GlowRing
    {
        double width, blur, inset;
        QColor colour;
    };
    GlowRing glowRing(bool dark) const;
    bool drawsDecorativeStrokes(bool dark) const;

    // Paints the disc centred on centre.
    void paint(QPainter &painter, QPointF centre, bool dark) const;
};
