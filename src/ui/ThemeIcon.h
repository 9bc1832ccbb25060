#pragma once
// Icons of the desktop's icon theme, by their freedesktop names ("dialog-warning").
// A desktop session names its icon theme; outside one (a bare X server, a window manager
// without a settings daemon) the platform names none or only "hicolor", which holds none
// of these icons, and Qt 6.4 then does not look in a fallback theme either. The program
// then uses the Adwaita theme it is installed with.
#include <QColor>
#include <QIcon>
#include <QString>

namespace ThemeIcon {

// Sets the icon theme to Adwaita when the platform names none (or only "hicolor") and
// Adwaita is installed; leaves a desktop's own theme alone. Calling it again is harmless.
void useInstalledThemeWhenNoneIsSet();

// The theme's icon of that name (the theme set up as above first).
QIcon named(const QString &name);

// A single-colour ("-symbolic") icon of the theme drawn in colour, size x size logical
// pixels: the theme draws them in one dark grey, which a dark window does not show.
QIcon tinted(const QString &name, const QColor &colour, int size);

} // namespace ThemeIcon
