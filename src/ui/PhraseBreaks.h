#pragma once
// Where a line of text may end without breaking a phrase: after punctuation, before an
// opening bracket or quotation mark, or at a space between words; never inside a run of
// Chinese characters (so never inside a word such as 默认 or a name in 「」), never
// between a number or a Latin word and the Chinese word after it ("10 秒", "Shell 脚本"),
// and never before a comma, a full stop or a closing bracket. Qt itself breaks Chinese
// text between any two characters.
#include <QList>
#include <QString>

namespace PhraseBreaks {

// The character a line joiner is (U+2060 WORD JOINER: no line ends before or after it).
constexpr char16_t joiner = u'\u2060';

// Whether a line may start with the character: not with a comma, a full stop, a colon or
// a closing bracket or quotation mark ("，", "。", "：", "）", "」", …).
bool mayStartALine(char32_t c);
// Whether a line may end before text[position] (the end of the text always may).
bool isBoundary(const QString &text, qsizetype position);
// isBoundary for every position of the text (0 to its size), in one pass.
QList<bool> boundaries(const QString &text);
// The text with a joiner wherever a line may not end inside a phrase of at most
// `longestKept` characters, and a no-break space for each space inside such a phrase
// ("10 秒"), for a label that wraps the text itself; a longer phrase keeps the places
// where Qt breaks it.
QString keptTogether(const QString &text, qsizetype longestKept = 20);
// The text without those joiners, its no-break spaces plain spaces again.
QString withoutJoiners(QString text);

} // namespace PhraseBreaks
