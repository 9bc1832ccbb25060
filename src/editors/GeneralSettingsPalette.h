#pragma once
// The colours and fonts that the general settings and the wake panel draw with, light and
// dark, taken from the settings window where it has them (window background, label
// colours, the platform accent, fonts) plus the platform's orange and red.
#include "ui/AppearanceMode.h"

#include <QColor>
#include <QFont>

class QWidget;

struct GeneralSettingsPalette
{
    bool dark = false;
    QColor background;
    QColor primary;
    QColor secondary;
    QColor accent;
    QColor orange;
    QColor red;

    static GeneralSettingsPalette forScheme(ColorScheme scheme);
    // The palette of the scheme a widget is drawn in (its window colour decides).
    static GeneralSettingsPalette of(const QWidget *widget);

    // A colour at a fraction of its own opacity ("the secondary colour at 0.06").
    static QColor faded(QColor colour, double opacity);

    static QFont bodyFont();    // 13
    static QFont captionFont(); // 10
};
