/*
 * Tells which sector of a ring lies under a canvas point, keeping just two radii and leaving the
 * angular work to WheelGeometry.
 */
#include "editor/WheelSectorHitGeometry.h"

#include "wheel/WheelGeometry.h"
#include "wheel/WheelMetrics.h"

WheelSectorHitGeometry WheelSectorHitGeometry::ring(double outerRadius, double innerRadius)
{
    return WheelSectorHitGeometry(outerRadius, innerRadius);
}

WheelSectorHitGeometry WheelSectorHitGeometry::overlayInner(double scale)
{
    return WheelSectorHitGeometry(WheelMetrics::outerRadius * scale, WheelMetrics::deadZoneRadius * scale);
}

std::optional<int> WheelSectorHitGeometry::sectorIndex(int sectorCount, QPointF point, double canvasSize) const
{
    // The ring is centred in the square: a side of 300 puts it at (150, 150).
    const QPointF centre(canvasSize / 2, canvasSize / 2);
    return WheelGeometry::ringSectorIndex(sectorCount, false, point, centre, m_outer, m_inner);
}
