#include "ui/MenuItemTitle.h"

#include <QFontMetrics>

#include "ui/TextLines.h"

QString MenuItemTitle::of(const QString &name, const QFont &font)
{
    // Only what can show is measured (no character is narrower than a pixel): a name of
    // any length costs a few hundred characters.
    const QFontMetrics metrics(font);
    QString line = TextLines::onOneLine(name.left(maximumWidth));
    if (line.size() < name.size())
        line += QChar(0x2026);
    // A tab would start the item's shortcut column; line breaks would make it two lines.
    line.replace(u'\t', u' ');
    line = metrics.elidedText(line, Qt::ElideRight, maximumWidth);
    line.replace(u'&', QStringLiteral("&&"));
    return line;
}
