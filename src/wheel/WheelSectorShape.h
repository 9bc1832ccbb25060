#pragma once
// One main-ring sector laid out in a square: outer radius = half the square's side minus
// the inset, inner radius = ratio x outer radius.
#include "wheel/WheelMetrics.h"

#include <QPainterPath>
#include <QRectF>

struct WheelSectorShape
{
    int index = 0;
    int sectorCount = 1;
    double innerDeadZoneRatio = WheelMetrics::innerDeadZoneRatio;
    double layoutInset = 4;

    QPainterPath path(const QRectF &rect) const;
};
