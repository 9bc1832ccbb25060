#pragma once
// Frosted glass of the main ring, laid out in a square (see WheelAnnulusShape).
#include "wheel/WheelMetrics.h"
#include "wheel/WheelGlassStyleVariant.h"

#include <QPainter>
#include <QRectF>

struct WheelGlassRing
{
    double innerDeadZoneRatio = WheelMetrics::innerDeadZoneRatio;
    double layoutInset = 4;
    bool showsDecorativeStrokes = false;
    WheelGlassStyleVariant glassVariant = WheelGlassStyleVariant::liveOverlay;

    // Which optional layers are drawn, for the given scheme.
    struct Layers
    {
        bool blueRim = false;
        bool innerRim = false;
        bool decorative = false; // bright edge, rim gradient, inner highlight
    };
    Layers layers(bool dark) const;

    struct Shadow
    {
        QColor colour;
        double radius = 0;
        QPointF offset;
    };
    Shadow glowShadow(bool dark) const;
    Shadow dropShadow(bool dark) const;

    void paint(QPainter &painter, const QRectF &frame, bool dark) const;
};
