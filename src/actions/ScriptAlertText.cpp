#include "actions/ScriptAlertText.h"

#include <QTextBoundaryFinder>

namespace ScriptAlertText {

QString cutBody(const QString &text)
{
    if (text.size() <= maxBodyCharacters)
        return text; // never more characters than code units
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    qsizetype cut = -1;
    while (finder.toNextBoundary() != -1) {
        ++count;
        if (count == maxBodyCharacters)
            cut = finder.position();
        if (count > maxBodyCharacters)
            return text.left(cut) + QStringLiteral("\n…");
    }
    return text;
}

QString trimmed(const QString &text)
{
    return text.trimmed();
}

QString trimmedKeepingLineBreaks(const QString &text)
{
    auto isLineBreak = [](QChar c) {
        return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QChar(0x0B)
               || c == QChar(0x0C) || c == QChar(0x85) || c == QChar(0x2028)
               || c == QChar(0x2029);
    };
    auto strip = [&](QChar c) { return c.isSpace() && !isLineBreak(c); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && strip(text.at(begin)))
        ++begin;
    while (end > begin && strip(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace ScriptAlertText
