/*
 * Works out the spokes that divide a ring and strokes them with its two circles, all with one pen.
 */
#include "wheel/WheelRingOutlines.h"

#include <QPen>

#include <cmath>
#include <numbers>

QList<QLineF> WheelRingOutlines::spokes() const
{
    QList<QLineF> lines;
    for (int i = 0; i < sectorCount; ++i) {
        // Angle 0 points right and y grows downward, so with 4 sectors spoke 0 lies at -pi/2
        // (straight up) and spoke 1 at 0 (right), clockwise.
        const double theta = i * 2 * std::numbers::pi / sectorCount - std::numbers::pi / 2;
        const QPointF u(std::cos(theta), std::sin(theta));
        lines.append(QLineF(center + innerRadius * u, center + outerRadius * u));
    }
    return lines;
}

void WheelRingOutlines::paint(QPainter &painter) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(color, lineWidth, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(center, outerRadius, outerRadius);
    painter.drawEllipse(center, innerRadius, innerRadius);
    for (const QLineF &line : spokes())
        painter.drawLine(line);
    painter.restore();
}
