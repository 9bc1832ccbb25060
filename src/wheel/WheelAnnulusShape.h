#pragma once
// The main ring's band laid out in a square (outer radius = half the side minus the
// inset); filled with the odd-even rule so the inner disc stays empty.
#include "wheel/WheelMetrics.h"

#include <QPainterPath>
#include <QRectF>

struct WheelAnnulusShape
{
    double innerDeadZoneRatio = WheelMetrics::innerDeadZoneRatio;
    double layoutInset = 4;

    QPainterPath path(const QRectF &rect) const;
    double outerRadius(const QRectF &rect) const;
};
