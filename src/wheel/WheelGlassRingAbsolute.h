#pragma once
// Frosted glass of a folder ring band of absolute radii.
#include "wheel/WheelGlassStyleVariant.h"

#include <QPainter>
#include <QRectF>

struct WheelGlassRingAbsolute
{
    double innerRadius = 0;
    double outerRadius = 0;
    WheelGlassStyleVariant glassVariant = WheelGlassStyleVariant::liveOverlay;

    void paint(QPainter &painter, const QRectF &frame, bool dark) const;
};
