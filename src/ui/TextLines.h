#pragma once
// Lines in text the user wrote.
#include <QChar>
#include <QString>

namespace TextLines {

// Whether the character ends a line: line feed, carriage return, vertical tab, form
// feed, next line (U+0085), and the line and paragraph separators.
bool isLineBreak(QChar c);
// The text on one line: each line break a space.
QString onOneLine(QString text);

} // namespace TextLines
