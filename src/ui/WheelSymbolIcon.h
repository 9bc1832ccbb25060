#pragma once
// Draws the symbol names that actions and folders store, through a table that maps each
// name to an icon of the installed Adwaita icon set (its symbolic, single-colour icons,
// tinted to the wanted colour). A name without an icon is drawn with the default icon.
#include <QColor>
#include <QPixmap>
#include <QString>

namespace WheelSymbolIcon {

// The icon file's base name for a symbol name ("" when the table has none).
QString themeIconName(const QString &symbolName);

// The icon file drawn for a symbol name: its own, else the default icon's ("" only when
// the icon set is not installed).
QString iconFilePath(const QString &symbolName);
// Whether the name has an installed icon of its own.
bool hasIcon(const QString &symbolName);
// The symbol drawn in place of a name without an icon.
QString defaultSymbolName();
// What a person calls the symbol (a short Chinese name, for screen readers and tooltips:
// "仪表盘" for "gauge.with.dots.needle.67percent"); every symbol an action may choose has
// one of its own. Empty for a name without one.
QString spokenName(const QString &symbolName);

// The tinted icon, size x size logical pixels at the device ratio; cached.
QPixmap pixmap(const QString &symbolName, int size, const QColor &colour, double devicePixelRatio);

} // namespace WheelSymbolIcon
