#pragma once
// The symbols of the settings window's own controls, drawn through the symbol icon table;
// a few control symbols are drawn with the table's nearest icon.
#include <QColor>
#include <QPixmap>
#include <QString>

namespace SettingsSymbol {
// The table's name for a control symbol ("gearshape" draws as "gearshape.fill", ...).
QString tableName(const QString &symbolName);
QPixmap pixmap(const QString &symbolName, int size, const QColor &colour, double devicePixelRatio);
} // namespace SettingsSymbol
