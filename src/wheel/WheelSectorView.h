/*
 * Holds the plain values for drawing a sector and its glow; set them, then call paint with the
 * frame of the whole wheel.
 */
#pragma once
// One filled main-ring sector, and the glow over the highlighted one.
#include "wheel/WheelMetrics.h"

#include <QColor>
#include <QPainter>
#include <QRectF>

struct WheelSectorView
{
    int index = 0;
    int sectorCount = 1;
    QColor fillColor;
    QColor strokeColor = Qt::transparent;
    double innerDeadZoneRatio = WheelMetrics::innerDeadZoneRatio;
    double layoutInset = 4;
    // No outline is drawn by default; it takes both a positive width and a stroke colour that is
    // not fully transparent.
    double lineWidth = 0;

    void paint(QPainter &painter, const QRectF &frame) const;
};

struct WheelSectorSelectionGlow
{
    int index = 0;
    int sectorCount = 1;
    double innerDeadZoneRatio = WheelMetrics::innerDeadZoneRatio;
    double layoutInset = 4;

    void paint(QPainter &painter, const QRectF &frame, bool dark) const;
};
