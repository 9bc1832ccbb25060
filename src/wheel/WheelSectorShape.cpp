/*
 * Derives the radii and angles of a main-ring sector from its square and leaves the outline to
 * WheelRingSectorShape.
 */
#include "wheel/WheelSectorShape.h"

#include "wheel/WheelRingSectorShape.h"

#include <algorithm>
#include <numbers>

QPainterPath WheelSectorShape::path(const QRectF &rect) const
{
    // A 264 square with inset 4 gives 128.
    const double outer = std::min(rect.width(), rect.height()) / 2 - layoutInset;
    const double inner = innerDeadZoneRatio * outer;
    const double s = 2 * std::numbers::pi / sectorCount;
    const double a = index * s - std::numbers::pi / 2;
    return WheelRingSectorShape::bandSector(rect.center(), outer, inner, a, s);
}
