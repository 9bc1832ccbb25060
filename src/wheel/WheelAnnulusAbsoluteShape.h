#pragma once
// A ring band of absolute radii around the rectangle's centre; odd-even fill.
#include <QPainterPath>
#include <QRectF>

struct WheelAnnulusAbsoluteShape
{
    double innerRadius = 0;
    double outerRadius = 0;

    QPainterPath path(const QRectF &rect) const;
};
