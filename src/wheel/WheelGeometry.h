#pragma once
// Hit tests of the wheel, placement of the overlay window on a screen, the anchor of a
// callout and the measurement that decides whether a label is cut.
//
// Coordinates are Qt's: x grows to the right, y grows downward, in logical pixels.
// Angles are measured from 12 o'clock and grow clockwise on screen.
#include <QFont>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>

namespace WheelGeometry {

// Angle of d = point - centre, 0 at 12 o'clock, growing clockwise, in [0, 2pi).
double clockAngle(QPointF point, QPointF centre);

// Sector of the angle of point around centre among count equal sectors, sector 0 beginning
// at 12 o'clock; a point on a boundary belongs to the sector that begins there.
int angleSectorIndex(int count, QPointF point, QPointF centre);

std::optional<int> sectorIndex(int count, bool ignoresOuterRadius,
                               std::optional<double> innerRadius, QPointF point,
                               QPointF centre, double outerRadius,
                               double innerDeadZoneRatio);

std::optional<int> ringSectorIndex(int count, bool ignoresOuterRadius, QPointF point,
                                   QPointF centre, double outerRadius, double innerRadius);

std::optional<int> editorSectorIndex(int count, QPointF point, double canvasSide);

// One screen as the placement sees it: its whole frame and its visible (work) area.
struct ScreenArea
{
    QRectF frame;
    QRectF visibleFrame;
};

// A circle on screen (global logical coordinates): the wheel as a window beside it sees it.
struct Disc
{
    QPointF centre;
    double radius = 0;
};

// Top-left corner of the 504 x 504 overlay window whose centre should lie on point, moved
// so that the 400 x 400 canvas stays inside the visible area of the screen under the point
// (the first screen whose frame holds it, else the primary one). The transparent margin
// may reach beyond the screen.
QPointF overlayWindowOrigin(QPointF point, const QList<ScreenArea> &screens,
                            int primaryIndex);
// The same against the screens Qt knows now.
QPointF overlayWindowOrigin(QPointF point);
QList<ScreenArea> currentScreens(int *primaryIndex);

// Index of the screen whose frame contains point (the first one), else primaryIndex;
// -1 when there is no screen.
int screenIndexContaining(QPointF point, const QList<ScreenArea> &screens, int primaryIndex);

QPointF pushedAnchor(QPointF point, QPointF centre, double canvasSide, double pushDistance);

// The font the wheel draws its texts in: the application font at a size in logical
// pixels and the given weight.
QFont systemFont(double pixelSize, QFont::Weight weight = QFont::Normal);

// The most of a label that is ever laid out: far more than any sector or tooltip can
// show, so that measuring costs the same however long a stored label is.
constexpr qsizetype labelTextLimit = 512;
// The text cut to its first `limit` UTF-16 units (never inside a surrogate pair), with "…"
// after it when something was cut; the text itself when it is short enough.
QString shownText(const QString &text, qsizetype limit = labelTextLimit);

bool textOverflows(const QString &text, int lineLimit, double width, double fontSize,
                   QFont::Weight weight, double scale);

// Height that text needs when laid out at width in font, with wrapping at word
// boundaries (or anywhere when a word is longer than the width).
double wrappedTextHeight(const QString &text, const QFont &font, double width);
// Height of n lines of font: n x (ascent + descent + leading).
double lineBlockHeight(const QFont &font, int lines);

} // namespace WheelGeometry
