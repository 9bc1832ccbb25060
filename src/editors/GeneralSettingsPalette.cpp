/*
 * Collects the colours for one scheme into a value, mostly from SettingsDesign. The result is a
 * snapshot: widgets coloured from it need a fresh one when the scheme changes.
 */
#include "editors/GeneralSettingsPalette.h"

#include "settings/SettingsDesign.h"

GeneralSettingsPalette GeneralSettingsPalette::forScheme(ColorScheme scheme)
{
    GeneralSettingsPalette p;
    p.dark = scheme == ColorScheme::Dark;
    p.background = SettingsDesign::panelBackground(scheme);
    p.primary = SettingsDesign::primary(scheme);
    p.secondary = SettingsDesign::secondary(scheme);
    p.accent = SettingsDesign::systemAccent(scheme);
    // The platform's orange and red.
    p.orange = p.dark ? QColor(0xFF, 0x9F, 0x0A) : QColor(0xFF, 0x95, 0x00);
    p.red = p.dark ? QColor(0xFF, 0x45, 0x3A) : QColor(0xFF, 0x3B, 0x30);
    return p;
}

GeneralSettingsPalette GeneralSettingsPalette::of(const QWidget *widget)
{
    // The scheme is read from the widget at the time of the call, so ask once the widget has its
    // final palette.
    return forScheme(SettingsDesign::schemeOf(widget));
}

QColor GeneralSettingsPalette::faded(QColor colour, double opacity)
{
    // Multiplies the existing alpha, so a colour at 0.5 faded by 0.06 ends at 0.03.
    colour.setAlphaF(float(colour.alphaF() * opacity));
    return colour;
}

QFont GeneralSettingsPalette::bodyFont()
{
    return SettingsDesign::systemFont(13);
}

QFont GeneralSettingsPalette::captionFont()
{
    return SettingsDesign::captionFont();
}
