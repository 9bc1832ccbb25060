/*
 * Tests characters for line breaks and replaces each with a space, so a CR LF pair becomes two
 * spaces.
 */
#include "ui/TextLines.h"

namespace TextLines {

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x85) || c == QChar::LineSeparator
           || c == QChar::ParagraphSeparator;
}

QString onOneLine(QString text)
{
    for (QChar &c : text)
        if (isLineBreak(c))
            c = u' ';
    return text;
}

} // namespace TextLines
