#pragma once
// Colour rules of the wheel by colour scheme (dark or light) and glass variant.
#include "wheel/WheelGlassStyleVariant.h"

#include <QColor>
#include <QGradientStops>
#include <QPointF>
#include <QRectF>

namespace WheelPalette {

QColor rgb(double r, double g, double b, double alpha = 1.0);
QColor withAlpha(QColor colour, double alpha);
QColor systemOrange();

QColor primaryText(bool dark);
QColor secondaryText(bool dark);
QColor highlightFill(bool dark);
QColor accent(bool dark);
QColor outlineColor(bool dark, bool settingsPreview);
QColor sectorBase(bool dark, bool settingsPreview);
QColor glassTint(bool dark, WheelGlassStyleVariant variant);
double tintOpacity(bool dark, WheelGlassStyleVariant variant);
double gradientStrength(bool dark, WheelGlassStyleVariant variant);
double centerBaseOpacity(bool dark, WheelGlassStyleVariant variant);

// Colour stops (evenly spaced) of the gradients.
QGradientStops glassGradientStops(bool dark, WheelGlassStyleVariant variant);
QGradientStops centerGradientStops(bool dark, bool highlighted, WheelGlassStyleVariant variant);
QGradientStops ringRimGradientStops(bool dark);
QGradientStops centerRimGradientStops(bool dark);

QColor sectorFill(bool dark, bool editorLook, bool empty, bool highlighted, bool running,
                  bool settingsPreview);

// Evenly spaced stops of a colour list.
QGradientStops evenStops(const QList<QColor> &colours);

} // namespace WheelPalette
