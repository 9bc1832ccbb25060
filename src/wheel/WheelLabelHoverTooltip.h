#pragma once
// The bubble that shows a cut sector label in full.
#include <QPainter>
#include <QString>

struct WheelLabelHoverTooltip
{
    QString text;
    double maxWidth = 168;

    QSizeF size() const;
    // Paints the bubble centred on centre.
    void paint(QPainter &painter, QPointF centre, bool dark) const;
};
