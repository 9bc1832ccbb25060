/*
 * Derives both radii from the rectangle's shorter side: 208 by 300 with an inset of 4 gives an
 * outer radius of 100.
 */
#include "wheel/WheelAnnulusShape.h"

#include "wheel/WheelAnnulusAbsoluteShape.h"

#include <algorithm>

double WheelAnnulusShape::outerRadius(const QRectF &rect) const
{
    return std::min(rect.width(), rect.height()) / 2 - layoutInset;
}

QPainterPath WheelAnnulusShape::path(const QRectF &rect) const
{
    const double outer = outerRadius(rect);
    return WheelAnnulusAbsoluteShape{innerDeadZoneRatio * outer, outer}.path(rect);
}
