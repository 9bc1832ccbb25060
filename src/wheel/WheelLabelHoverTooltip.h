#pragma once
// The bubble that shows a cut sector label in full.
#include <QPainter>
#include <QString>

struct WheelLabelHoverTooltip
{
    QString text;
    double maxWidth = 168;
    // A label longer than the bubble can hold beside the wheel ends in "…" on its last line.
    static constexpr int maxLines = 8;

    QSizeF size() const;
    // Paints the bubble centred on centre.
    void paint(QPainter &painter, QPointF centre, bool dark) const;
};
