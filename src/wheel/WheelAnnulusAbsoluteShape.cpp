/*
 * Puts two concentric circles in one path; odd-even filling leaves the inner one a hole.
 */
#include "wheel/WheelAnnulusAbsoluteShape.h"

QPainterPath WheelAnnulusAbsoluteShape::path(const QRectF &rect) const
{
    QPainterPath path;
    path.setFillRule(Qt::OddEvenFill);
    const QPointF c = rect.center();
    path.addEllipse(c, outerRadius, outerRadius);
    path.addEllipse(c, innerRadius, innerRadius);
    return path;
}
