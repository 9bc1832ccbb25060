#pragma once
// A small switch (the mini control size, 26 × 15): a pill with a sliding knob, accent
// coloured when on. Drawn by the rows of the profile column.
#include <QRectF>

class QPainter;
class QPalette;

namespace MiniSwitch {
constexpr int width = 26;
constexpr int height = 15;
// Draws the switch in `rect` (26 × 15) in the palette's appearance.
void paint(QPainter &painter, const QRectF &rect, bool on, const QPalette &palette);
} // namespace MiniSwitch
