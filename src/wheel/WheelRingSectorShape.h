#pragma once
// One sector of a ring band given by absolute radii; sector 0 begins at 12 o'clock and
// the sectors follow clockwise. Only the centre of the rectangle counts.
#include <QPainterPath>
#include <QRectF>

struct WheelRingSectorShape
{
    int index = 0;
    int sectorCount = 1;
    double outerRadius = 0;
    double innerRadius = 0;

    QPainterPath path(const QRectF &rect) const;

    // The sector path of a band around centre from angle a over the sweep s (radians,
    // y downward, a = -pi/2 at 12 o'clock, growing clockwise).
    static QPainterPath bandSector(QPointF centre, double outerRadius, double innerRadius,
                                   double startAngle, double sweep);
};
