#pragma once
// The band of a wheel in which the interaction layer claims the mouse: the main ring or
// an open folder's ring, as drawn in the editor's canvas square.
#include <QPointF>

#include <optional>

class WheelSectorHitGeometry
{
public:
    // A band between two radii around the centre of the canvas square.
    static WheelSectorHitGeometry ring(double outerRadius, double innerRadius);
    // The main ring of the editor drawn at scale s: from the drawn dead zone (48 s) to the
    // drawn outer edge (128 s).
    static WheelSectorHitGeometry overlayInner(double scale);

    double outerRadius() const { return m_outer; }
    double innerRadius() const { return m_inner; }

    // The sector of sectorCount under point (canvas coordinates, y downward), or none.
    std::optional<int> sectorIndex(int sectorCount, QPointF point, double canvasSize) const;

    bool operator==(const WheelSectorHitGeometry &) const = default;

private:
    WheelSectorHitGeometry(double outer, double inner) : m_outer(outer), m_inner(inner) {}
    double m_outer;
    double m_inner;
};
