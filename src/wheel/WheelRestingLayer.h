#pragma once
// The open wheel at rest (shown, nothing lit, no tooltip) drawn once at the device pixel
// ratio. A repaint copies it wherever the wheel looks as it does at rest and draws the
// whole stack only where something differs: a lit or fading sector, the centre when it
// dims, a tooltip, a live monitor value or a running icon. A pointer step then costs the
// two sectors it touches instead of the whole wheel.
//
// The picture is exact, not an approximation: outside the differing region every layer
// of the stack draws what it draws at rest, and the picture is that very drawing.
#include "wheel/WheelCanvasView.h"

#include <QImage>
#include <QList>
#include <QRegion>

class WheelRestingLayer
{
public:
    // Whether the picture can stand for the canvas in this state: the wheel is shown and
    // nothing turns in or out (while it opens or closes every frame is drawn in full).
    static bool applies(const WheelCanvasView &canvas, const WheelCanvasAnimationState &state);

    // Where the canvas in this state differs from its resting picture, in the canvas's
    // coordinates moved by offset: one rectangle per differing part (they may overlap).
    static QList<QRect> differingRects(const WheelCanvasView &canvas, const WheelCanvasAnimationState &state,
                                       QPoint offset);

    // Copies the resting picture of canvas into region (painter coordinates; the canvas
    // lies at offset), drawing it first when the canvas, the size or the ratio changed.
    // The painter's device gives the ratio; only whole ratios are kept (false: nothing
    // drawn, the caller draws the stack itself).
    bool draw(QPainter &painter, const QRegion &region, const WheelCanvasView &canvas, QPoint offset,
              QSize size);

    // Drops the picture (the wheel hid, or the scheme changed).
    void clear();
    // Memory the picture holds now, in bytes.
    qint64 bytes() const { return m_image.sizeInBytes(); }

private:
    static bool sameRest(const WheelCanvasView &a, const WheelCanvasView &b);

    QImage m_image;
    WheelCanvasView m_drawn;
    QPoint m_offset;
};
