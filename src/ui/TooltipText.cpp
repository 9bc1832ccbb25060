/*
 * Collects cut lines from all the texts in one list, so the limit of six lines holds for the whole
 * excerpt, not for each text.
 */
#include "ui/TooltipText.h"

#include "ui/TextLines.h"

#include <QStringList>

#include <algorithm>

using TextLines::isLineBreak;

QString TooltipText::excerpt(std::initializer_list<QStringView> texts)
{
    const QChar ellipsis(0x2026);
    QStringList lines;
    bool more = false;
    for (QStringView text : texts) {
        if (text.isEmpty())
            continue;
        qsizetype at = 0;
        const qsizetype n = text.size();
        do {
            if (lines.size() == maximumLines) {
                more = true;
                break;
            }
            qsizetype end = at;
            // Stops one character past the limit, so a line of exactly 80 stays whole, while a
            // longer one gives end - at = 81 and is cut.
            while (end < n && end - at <= maximumLineLength && !isLineBreak(text.at(end)))
                ++end;
            QString line = text.mid(at, std::min<qsizetype>(end - at, maximumLineLength)).toString();
            line.replace(u'\t', u' ');
            if (end - at > maximumLineLength) {
                line += ellipsis;
                // The rest of a cut line is skipped up to the next break, never further
                // than the lines that are left could use.
                const qsizetype limit = std::min(n, end + qsizetype(maximumLines) * 4 * maximumLineLength);
                while (end < limit && !isLineBreak(text.at(end)))
                    ++end;
                // No break within the next 6 * 4 * 80 = 1920 characters: the excerpt ends here,
                // and later texts are left out too.
                if (end == limit && end < n) {
                    lines << line;
                    more = true;
                    break;
                }
            }
            lines << line;
            // Here the text ran out without a break. After a final break, at equals n instead, and
            // the loop ends without adding an empty line.
            if (end >= n)
                break;
            // CR LF is one break.
            at = end + ((text.at(end) == u'\r' && end + 1 < n && text.at(end + 1) == u'\n') ? 2 : 1);
        } while (at < n);
        if (more)
            break;
    }
    if (more)
        lines << QString(ellipsis);
    return lines.join(u'\n');
}
