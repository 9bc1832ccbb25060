#pragma once
// The faces of the settings window's buttons, shared by the top-bar buttons, the icon
// buttons of the top bar and the notice windows, and the help bubble: a continuous
// rounded rectangle (radius 8) filled with the panel colour, a one-pixel border inside
// its edge and a soft shadow below it.
#include "ui/AppearanceMode.h"

#include <QRectF>

class QPainter;
class QWidget;

namespace SettingsButtonPainter {
inline constexpr double cornerRadius = 8;

// The face: shadow (black at shadowOpacity, blur radius, 3 px down), fill (white or
// (0.18, 0.19, 0.22), times 0.82 while pressed) and border (primary at borderOpacity).
void paintFace(QPainter &painter, const QRectF &face, ColorScheme scheme, bool pressed, double borderOpacity,
               double shadowOpacity, double shadowRadius);
// A border stroked inside the rounded rectangle: line width 1, primary at the opacity.
void paintRoundedBorder(QPainter &painter, const QRectF &rect, ColorScheme scheme, double opacity);
// A soft shadow of the rounded rectangle, offset (0, dy).
void paintShadow(QPainter &painter, const QRectF &rect, double opacity, double radius, double dy);
// Whether to draw the focus ring: the widget has the focus and its window shows its focus
// marks (ui/FocusRing).
bool showsFocusRing(const QWidget *widget);
} // namespace SettingsButtonPainter
