#pragma once
// Colours and fonts of the general settings and the wake panel, light and dark: the
// platform's label colours (primary, secondary), its accent, orange and red, and the
// window background, with the sizes of the design in device-independent pixels.
#include "app/AppearanceMode.h"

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

    static QFont bodyFont();          // 13
    static QFont captionFont();       // 10
    static QFont sectionHeaderFont(); // 15, semibold
};
