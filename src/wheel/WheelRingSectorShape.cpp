/*
 * Builds the closed outline of a ring sector from two arcs; path turns an index into angles and
 * bandSector does the drawing.
 */
#include "wheel/WheelRingSectorShape.h"

#include <cmath>
#include <numbers>

namespace {
double degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}
}

QPainterPath WheelRingSectorShape::bandSector(QPointF centre, double outerRadius,
                                              double innerRadius, double startAngle,
                                              double sweep)
{
    QPainterPath path;
    const double end = startAngle + sweep;
    const QRectF outer(centre.x() - outerRadius, centre.y() - outerRadius, 2 * outerRadius,
                       2 * outerRadius);
    const QRectF inner(centre.x() - innerRadius, centre.y() - innerRadius, 2 * innerRadius,
                       2 * innerRadius);
    // Qt counts arc angles counter-clockwise on screen; ours grow clockwise.
    path.arcMoveTo(outer, -degrees(startAngle));
    path.arcTo(outer, -degrees(startAngle), -degrees(sweep));
    // The inner arc starts at the end angle and runs backwards: arcTo joins it to the outer arc
    // with a straight edge, and closeSubpath adds the other edge.
    path.arcTo(inner, -degrees(end), degrees(sweep));
    path.closeSubpath();
    return path;
}

QPainterPath WheelRingSectorShape::path(const QRectF &rect) const
{
    const double s = 2 * std::numbers::pi / sectorCount;
    // Index 1 of 4 gives s = pi/2 and a = 0, the quarter from 3 to 6 o'clock.
    const double a = index * s - std::numbers::pi / 2;
    return bandSector(rect.center(), outerRadius, innerRadius, a, s);
}
