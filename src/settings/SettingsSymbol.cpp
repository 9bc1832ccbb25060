/*
 * Translates control symbol names to icon table names before drawing, so callers can pass either
 * kind.
 */
#include "settings/SettingsSymbol.h"

#include "ui/WheelSymbolIcon.h"

#include <QHash>

QString SettingsSymbol::tableName(const QString &symbolName)
{
    static const QHash<QString, QString> nearest = {
        {QStringLiteral("gearshape"), QStringLiteral("gearshape.fill")},
        {QStringLiteral("bell"), QStringLiteral("bell.fill")},
        {QStringLiteral("questionmark.circle"), QStringLiteral("questionmark")},
    };
    // A name without an entry passes through unchanged: "bell" becomes "bell.fill", and
    // "bell.fill" stays.
    return nearest.value(symbolName, symbolName);
}

QPixmap SettingsSymbol::pixmap(const QString &symbolName, int size, const QColor &colour, double devicePixelRatio)
{
    return WheelSymbolIcon::pixmap(tableName(symbolName), size, colour, devicePixelRatio);
}
