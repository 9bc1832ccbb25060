#include "actions/ScriptAlertText.h"

#include "ui/AlertLayout.h"
#include "ui/TextLines.h"

#include <QTextBoundaryFinder>

namespace ScriptAlertText {

// A cut body ("\n…" after 800 characters) makes at most one line per character and two
// more: the alert shows every one of them.
static_assert(maxBodyCharacters + 3 <= AlertLayout::mostLines);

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
    auto strip = [](QChar c) { return c.isSpace() && !TextLines::isLineBreak(c); };
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && strip(text.at(begin)))
        ++begin;
    while (end > begin && strip(text.at(end - 1)))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace ScriptAlertText
