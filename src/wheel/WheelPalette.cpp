/*
 * Answers each colour question of the wheel from fixed numbers, chosen by scheme first and then,
 * mostly in the dark scheme, by glass variant or settings preview. The functions keep no state, so
 * equal arguments give equal colours. Gradients are built as plain colour lists that evenStops()
 * spreads from 0 to 1, many of their opacities scaled by gradientStrength().
 */
#include "wheel/WheelPalette.h"

namespace WheelPalette {

QColor rgb(double r, double g, double b, double alpha)
{
    return QColor::fromRgbF(float(r), float(g), float(b), float(alpha));
}

// Replaces the opacity instead of multiplying it: a colour at 0.5 given 0.2 ends at 0.2. The
// colour is taken by value, so the caller's own stays as it was.
QColor withAlpha(QColor colour, double alpha)
{
    colour.setAlphaF(float(alpha));
    return colour;
}

QColor systemOrange()
{
    return rgb(1.0, 0.584, 0.0);
}

QColor primaryText(bool dark)
{
    return dark ? rgb(0.90, 0.92, 0.96) : rgb(0.11, 0.15, 0.20);
}

QColor secondaryText(bool dark)
{
    return dark ? rgb(0.64, 0.68, 0.74) : rgb(0.40, 0.44, 0.52);
}

QColor highlightFill(bool dark)
{
    return dark ? rgb(0.28, 0.48, 0.76) : rgb(0.80, 0.91, 1.00);
}

QColor accent(bool dark)
{
    return dark ? rgb(0.45, 0.68, 0.95) : rgb(0.20, 0.48, 0.82);
}

// In the dark scheme only the settings preview has an outline; elsewhere the colour is fully
// transparent, so drawing with it leaves no mark.
QColor outlineColor(bool dark, bool settingsPreview)
{
    if (!dark)
        return rgb(1, 1, 1, 0.46);
    return settingsPreview ? rgb(0.51, 0.67, 1.00, 0.16) : QColor(0, 0, 0, 0);
}

QColor sectorBase(bool dark, bool settingsPreview)
{
    if (!dark)
        return rgb(0.96, 0.985, 1.00);
    return settingsPreview ? rgb(0.20, 0.28, 0.39) : rgb(0.24, 0.26, 0.30);
}

// The tint comes back opaque; how strongly it covers is a separate number, given by tintOpacity().
QColor glassTint(bool dark, WheelGlassStyleVariant variant)
{
    if (!dark)
        return rgb(1, 1, 1);
    return variant == WheelGlassStyleVariant::liveOverlay ? rgb(0.16, 0.18, 0.22)
                                                          : rgb(0.13, 0.18, 0.25);
}

double tintOpacity(bool dark, WheelGlassStyleVariant variant)
{
    if (!dark)
        return 0.62;
    return variant == WheelGlassStyleVariant::liveOverlay ? 0.48 : 0.72;
}

double gradientStrength(bool dark, WheelGlassStyleVariant variant)
{
    if (!dark)
        return 0.86;
    return variant == WheelGlassStyleVariant::liveOverlay ? 0.72 : 0.78;
}

double centerBaseOpacity(bool dark, WheelGlassStyleVariant variant)
{
    if (!dark)
        return 0.88;
    return variant == WheelGlassStyleVariant::liveOverlay ? 0.34 : 0.58;
}

// Three colours land at 0, 0.5 and 1, six at steps of 0.2. A single colour gets position 0, which
// avoids a division by zero, and an empty list gives no stops.
QGradientStops evenStops(const QList<QColor> &colours)
{
    QGradientStops stops;
    const int n = int(colours.size());
    for (int i = 0; i < n; ++i)
        stops.append({n > 1 ? double(i) / (n - 1) : 0.0, colours[i]});
    return stops;
}

QGradientStops glassGradientStops(bool dark, WheelGlassStyleVariant variant)
{
    // One factor weakens all stops together and keeps their proportions: the first light stop has
    // 0.58 * 0.86, about 0.50, the first one of the dark live overlay 0.42 * 0.72, about 0.30.
    const double k = gradientStrength(dark, variant);
    if (!dark)
        return evenStops({rgb(1, 1, 1, 0.58 * k), rgb(0.86, 0.93, 1.00, 0.12 * k),
                          rgb(1, 1, 1, 0.40 * k)});
    if (variant == WheelGlassStyleVariant::liveOverlay)
        return evenStops({rgb(0.16, 0.18, 0.22, 0.42 * k), rgb(0.20, 0.30, 0.44, 0.18 * k),
                          rgb(0, 0, 0, 0.16 * k)});
    return evenStops({rgb(1, 1, 1, 0.06 * k), rgb(0.22, 0.32, 0.48, 0.22 * k),
                      rgb(0.13, 0.18, 0.25, 0.54 * k), rgb(0, 0, 0, 0.08 * k)});
}

// Highlighting changes opacities only, never hues or the number of stops. The stops without k keep
// their written opacity, so a change of gradientStrength() does not reach them: the light first
// stop goes from 0.62 to exactly 0.82, while the dark preview's second goes from 0.24 * 0.78 to
// 0.34 * 0.78, about 0.19 to 0.27.
QGradientStops centerGradientStops(bool dark, bool highlighted, WheelGlassStyleVariant variant)
{
    const double k = gradientStrength(dark, variant);
    const bool h = highlighted;
    if (!dark)
        return evenStops({rgb(1, 1, 1, h ? 0.82 : 0.62), rgb(0.86, 0.93, 1.00, 0.12 * k),
                          rgb(1, 1, 1, 0.48 * k)});
    if (variant == WheelGlassStyleVariant::liveOverlay)
        return evenStops({rgb(0.16, 0.18, 0.22, h ? 0.48 : 0.42),
                          rgb(0.20, 0.30, 0.44, 0.18 * k), rgb(0, 0, 0, 0.16 * k)});
    return evenStops({rgb(1, 1, 1, h ? 0.10 : 0.06), rgb(0.22, 0.32, 0.48, (h ? 0.34 : 0.24) * k),
                      rgb(0.13, 0.18, 0.25, h ? 0.62 : 0.54), rgb(0, 0, 0, 0.08 * k)});
}

// The first and last colours are equal in both schemes, so a gradient swept around a circle closes
// without a seam. Change them together.
QGradientStops ringRimGradientStops(bool dark)
{
    if (dark)
        return evenStops({rgb(1, 1, 1, 0.28), rgb(1, 1, 1, 0.06), withAlpha(accent(true), 0.18),
                          rgb(1, 1, 1, 0.22), rgb(0, 0, 0, 0.18), rgb(1, 1, 1, 0.28)});
    return evenStops({rgb(1, 1, 1, 0.76), rgb(1, 1, 1, 0.16), rgb(0.68, 0.82, 1.00, 0.22),
                      rgb(1, 1, 1, 0.68), rgb(0, 0, 0, 0.035), rgb(1, 1, 1, 0.76)});
}

// Keeps the same rule as the ring's rim: the last stop repeats the first.
QGradientStops centerRimGradientStops(bool dark)
{
    if (dark)
        return evenStops({rgb(1, 1, 1, 0.24), rgb(1, 1, 1, 0.08), withAlpha(accent(true), 0.20),
                          rgb(1, 1, 1, 0.18), rgb(0, 0, 0, 0.20), rgb(1, 1, 1, 0.24)});
    return evenStops({rgb(1, 1, 1, 0.86), rgb(1, 1, 1, 0.22), withAlpha(accent(false), 0.18),
                      rgb(1, 1, 1, 0.72), rgb(0, 0, 0, 0.045), rgb(1, 1, 1, 0.86)});
}

// The cases are tested by rank: running beats highlighted, and highlighted beats the resting fill.
// A running sector under the pointer is therefore orange at 0.55, not the highlight's blue. The
// editorLook and empty arguments do not affect the result.
QColor sectorFill(bool dark, bool editorLook, bool empty, bool highlighted, bool running,
                  bool settingsPreview)
{
    Q_UNUSED(editorLook);
    Q_UNUSED(empty);
    if (running)
        return withAlpha(systemOrange(), highlighted ? 0.55 : 0.28);
    if (highlighted)
        return withAlpha(highlightFill(dark), dark ? 0.34 : 0.24);
    if (!dark)
        return withAlpha(sectorBase(false, settingsPreview), 0.12);
    // Only the dark resting fill depends on the settings preview, in its base colour as well as
    // its opacity.
    return withAlpha(sectorBase(true, settingsPreview), settingsPreview ? 0.24 : 0.20);
}

} // namespace WheelPalette
