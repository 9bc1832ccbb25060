#pragma once
// Painting helpers shared by the wheel's surfaces: soft shadows and glows, blur, the
// angular gradient, strokes and the translucent material.
#include <QColor>
#include <QConicalGradient>
#include <QGradientStops>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace WheelDrawing {

// Gaussian-like blur (three box passes) of a premultiplied ARGB image, radius in pixels.
void blurImage(QImage &image, double radius);

// Paints a soft shadow of path in colour, blurred by radius (logical pixels) and offset.
// The painter's transform is respected; the shadow is rendered at the device's ratio.
void paintShadow(QPainter &painter, const QPainterPath &path, const QColor &colour,
                 double radius, QPointF offset);
// How far beyond its path (offset) a shadow of radius reaches at most, in logical pixels,
// at any device-pixel ratio: beyond it paintShadow changes nothing.
double shadowSpread(double radius);

// Strokes path with a pen of width and brush, blurred by radius.
void paintBlurredStroke(QPainter &painter, const QPainterPath &path, const QBrush &brush,
                        double width, double radius);

// Angular gradient around centre whose stops run clockwise on screen from startDegrees
// (0 = 3 o'clock) through one full turn.
QConicalGradient angularGradient(QPointF centre, double startDegrees, const QGradientStops &stops);

// Stroke with butt caps, miter joins and miter limit 10.
void strokePath(QPainter &painter, const QPainterPath &path, const QBrush &brush, double width,
                Qt::PenCapStyle cap = Qt::FlatCap);

// The ultra-thin translucent material: a light frost in the light scheme, a dark one in
// the dark scheme (the backdrop under the window shows through it).
QColor materialColour(bool dark);

} // namespace WheelDrawing
