#pragma once
// Where things are on the editor's wheel, at the scale it is drawn. The editor draws the
// overlay's wheel scaled by s in a square of side 424 s; every hit rule here uses the
// radii as they appear on screen at that scale, so a click or a drop lands on the sector
// the user sees (and empty space never lights a sector when the preview is small).
//
// Points are in canvas coordinates: origin at the square's top-left corner, y downward.
#include <QPointF>

#include <optional>

class WheelEditorGeometry
{
public:
    explicit WheelEditorGeometry(double scale = 1.0);

    double scale() const { return m_scale; }
    double canvasSize() const;          // 424 s
    QPointF centre() const;             // (c/2, c/2)
    double ringOuterRadius() const;     // 128 s
    double ringInnerRadius() const;     // 48 s
    double folderInnerRadius() const;   // 136 s
    double folderOuterRadius() const;   // 196 s

    // Main-ring sector under a drop or drag point: between the drawn dead zone less the
    // inner tolerance and the drawn ring plus the outer tolerance.
    std::optional<int> dropRingSector(int sectorCount, QPointF point) const;
    // Folder-ring sector under a drop or drag point (8 sectors), with the same tolerances.
    std::optional<int> dropFolderSector(QPointF point) const;
    // A drop far enough out to count as "dragged off the wheel".
    bool isBeyondRing(QPointF point, bool folderOpen) const;
    bool isBeyondFolderRing(QPointF point) const;

    // Whether a click at point closes an open folder: everything but the two drawn bands.
    bool dismissTakes(QPointF point) const;

    double distanceFromCentre(QPointF point) const;

private:
    double m_scale;
};
