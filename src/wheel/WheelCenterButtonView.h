#pragma once
// The centre of the wheel: its glass with the preset name above the profile name.
#include "wheel/WheelGlassStyleVariant.h"
#include "wheel/WheelOverlayIdentity.h"

#include <QPainter>

struct WheelCenterButtonView
{
    double diameter = 0;
    WheelOverlayIdentity identity;
    bool isHighlighted = false;
    double textScale = 1;
    double glowScale = 1;
    bool showsDecorativeStrokes = false;
    WheelGlassStyleVariant glassVariant = WheelGlassStyleVariant::liveOverlay;

    // Paints the glass (unless glassDrawn) and the names, centred on centre.
    void paint(QPainter &painter, QPointF centre, bool dark, bool glassDrawn = false) const;
    void paintNames(QPainter &painter, QPointF centre, bool dark) const;

    // Font size at which text fits width, shrinking no further than minimumScale.
    static double fittedFontSize(const QString &text, double size, QFont::Weight weight,
                                 double width, double minimumScale);
};
