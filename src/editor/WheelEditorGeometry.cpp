/*
 * Turns points on the scaled editor canvas into sector numbers and yes-or-no hit answers. The
 * radii are the overlay wheel's metrics times one scale fixed at construction, while the hit
 * tolerances are added unscaled, so they keep their size when the wheel is drawn smaller. Drop and
 * beyond-the-ring tests use those tolerances; the click test that closes a folder uses the bare
 * drawn bands.
 */
#include "editor/WheelEditorGeometry.h"

#include "wheel/WheelGeometry.h"
#include "wheel/WheelMetrics.h"

#include <algorithm>
#include <cmath>

// Zero, negative and NaN scales become 1 and larger ones are capped: 0.5 stays 0.5, 1.5 becomes 1.
// The scale is therefore above zero and can be divided by.
WheelEditorGeometry::WheelEditorGeometry(double scale) : m_scale(scale > 0 ? std::min(scale, 1.0) : 1.0) {}

double WheelEditorGeometry::canvasSize() const
{
    return WheelMetrics::editorCanvasSide * m_scale;
}

QPointF WheelEditorGeometry::centre() const
{
    return {canvasSize() / 2, canvasSize() / 2};
}

double WheelEditorGeometry::ringOuterRadius() const
{
    return WheelMetrics::outerRadius * m_scale;
}

double WheelEditorGeometry::ringInnerRadius() const
{
    return WheelMetrics::deadZoneRadius * m_scale;
}

double WheelEditorGeometry::folderInnerRadius() const
{
    return WheelMetrics::folderRingInnerRadius * m_scale;
}

double WheelEditorGeometry::folderOuterRadius() const
{
    return WheelMetrics::folderRingOuterRadius * m_scale;
}

double WheelEditorGeometry::distanceFromCentre(QPointF point) const
{
    const QPointF d = point - centre();
    return std::hypot(d.x(), d.y());
}

std::optional<int> WheelEditorGeometry::dropRingSector(int sectorCount, QPointF point) const
{
    // Held at zero or more, because the radius shrinks with the scale and the tolerance does not.
    const double inner = std::max(0.0, ringInnerRadius() - WheelMetrics::editorInnerHitTolerance);
    return WheelGeometry::sectorIndex(sectorCount, false, inner, point, centre(),
                                      ringOuterRadius() + WheelMetrics::editorOuterHitTolerance,
                                      WheelMetrics::innerDeadZoneRatio);
}

std::optional<int> WheelEditorGeometry::dropFolderSector(QPointF point) const
{
    return WheelGeometry::ringSectorIndex(8, false, point, centre(),
                                          folderOuterRadius() + WheelMetrics::editorOuterHitTolerance,
                                          std::max(0.0, folderInnerRadius() - WheelMetrics::editorInnerHitTolerance));
}

bool WheelEditorGeometry::isBeyondRing(QPointF point, bool folderOpen) const
{
    // An open folder moves the limit outward: at scale 0.5 from 64 to 98, before the tolerance.
    const double limit = (folderOpen ? folderOuterRadius() : ringOuterRadius())
                         + WheelMetrics::editorOuterHitTolerance;
    return distanceFromCentre(point) > limit;
}

bool WheelEditorGeometry::isBeyondFolderRing(QPointF point) const
{
    return distanceFromCentre(point) > folderOuterRadius() + WheelMetrics::editorOuterHitTolerance;
}

bool WheelEditorGeometry::dismissTakes(QPointF point) const
{
    const double c = canvasSize();
    if (point.x() < 0 || point.y() < 0 || point.x() > c || point.y() > c)
        return true;
    const double d = distanceFromCentre(point);
    if (d >= folderInnerRadius() && d <= folderOuterRadius())
        return false;
    // The gap between the bands closes the folder too: at scale 1 a distance of 130 is past 128
    // and short of 136.
    if (d > ringInnerRadius() && d <= ringOuterRadius())
        return false;
    return true;
}
