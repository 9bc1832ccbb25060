#pragma once
// Outline of a ring: its two circles and one spoke at the start of every sector.
#include <QColor>
#include <QLineF>
#include <QList>
#include <QPainter>

struct WheelRingOutlines
{
    int sectorCount = 0;
    QPointF center;
    double outerRadius = 0;
    double innerRadius = 0;
    QColor color;
    double lineWidth = 1.0;

    QList<QLineF> spokes() const;
    void paint(QPainter &painter) const;
};
