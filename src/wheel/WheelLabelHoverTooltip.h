#pragma once
// The bubble that shows a cut sector label in full.
#include <QPainter>
#include <QPainterPath>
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
    // Everything paint may change around centre: the bubble and its soft shadow. The
    // shadow's blur spreads a square around each point of the bubble, so the area keeps
    // the bubble's rounded corners.
    QPainterPath paintedArea(QPointF centre) const;
};
