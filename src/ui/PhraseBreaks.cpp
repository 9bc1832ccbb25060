#include "ui/PhraseBreaks.h"

#include "ui/TextLines.h"

namespace {

char32_t codePointBefore(const QString &text, qsizetype position)
{
    const QChar c = text.at(position - 1);
    if (c.isLowSurrogate() && position >= 2 && text.at(position - 2).isHighSurrogate())
        return QChar::surrogateToUcs4(text.at(position - 2), c);
    return c.unicode();
}

char32_t codePointAt(const QString &text, qsizetype position)
{
    const QChar c = text.at(position);
    if (c.isHighSurrogate() && position + 1 < text.size() && text.at(position + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(position + 1));
    return c.unicode();
}

// Chinese, Japanese and Korean writing: words with no spaces between them.
bool isCJK(char32_t c)
{
    switch (QChar::script(c)) {
    case QChar::Script_Han:
    case QChar::Script_Hiragana:
    case QChar::Script_Katakana:
    case QChar::Script_Hangul:
    case QChar::Script_Bopomofo:
        return true;
    default:
        return false;
    }
}

// Punctuation a line may end after: closing brackets and quotes, commas, full stops and
// the like, dashes.
bool endsAPhrase(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Punctuation_Close:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
    case QChar::Punctuation_Dash:
        return true;
    default:
        return false;
    }
}

// Opening brackets and quotes: a line may end before them.
bool startsAPhrase(char32_t c)
{
    const QChar::Category category = QChar::category(c);
    return category == QChar::Punctuation_Open || category == QChar::Punctuation_InitialQuote;
}

// isBoundary for a position inside the text; `spaces` is where the run of spaces just
// before it starts, when text[position - 1] is a space.
bool boundaryInside(const QString &text, qsizetype position, qsizetype spaces)
{
    const char32_t before = codePointBefore(text, position);
    const char32_t after = codePointAt(text, position);
    if (TextLines::isLineBreak(text.at(position - 1)))
        return true;
    if (!PhraseBreaks::mayStartALine(after))
        return false;
    if (QChar::isSpace(before)) {
        // The last character before the spaces: a number or a Latin word stays with the
        // Chinese word that follows it ("10 秒").
        if (spaces == 0)
            return true;
        const char32_t word = codePointBefore(text, spaces);
        return !(isCJK(after) && QChar::isLetterOrNumber(word) && !isCJK(word));
    }
    return endsAPhrase(before) || startsAPhrase(after);
}

} // namespace

namespace PhraseBreaks {

bool mayStartALine(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Punctuation_Close:
    case QChar::Punctuation_FinalQuote:
    case QChar::Punctuation_Other:
        return false;
    default:
        return true;
    }
}

bool isBoundary(const QString &text, qsizetype position)
{
    if (position <= 0 || position >= text.size())
        return true;
    qsizetype spaces = position - 1;
    if (text.at(spaces).isSpace()) {
        while (spaces > 0 && text.at(spaces - 1).isSpace())
            --spaces;
    }
    return boundaryInside(text, position, spaces);
}

QList<bool> boundaries(const QString &text)
{
    QList<bool> out(text.size() + 1, true);
    // Where the run of spaces before the position starts (when there is one).
    qsizetype spaces = 0;
    for (qsizetype position = 1; position < text.size(); ++position) {
        if (text.at(position - 1).isSpace() && (position == 1 || !text.at(position - 2).isSpace()))
            spaces = position - 1;
        out[position] = boundaryInside(text, position, spaces);
    }
    return out;
}

QString keptTogether(const QString &text, qsizetype longestKept)
{
    QString out;
    out.reserve(text.size() + text.size() / 2);
    const QList<bool> ends = boundaries(text);
    qsizetype phraseStart = 0;
    for (qsizetype end = 1; end <= text.size(); ++end) {
        if (!ends.at(end))
            continue;
        // The phrase [phraseStart, end): joined when it is short.
        const bool join = end - phraseStart <= longestKept;
        for (qsizetype i = phraseStart; i < end; ++i) {
            if (join && i > phraseStart && !text.at(i).isLowSurrogate())
                out += QChar(joiner);
            // Qt ends a line at any space, joiner or not: inside the phrase it does not break.
            // (A space that ends the phrase stays a place to break.)
            const bool inside = join && i > phraseStart && i + 1 < end && text.at(i) == QLatin1Char(' ');
            out += inside ? QChar(QChar::Nbsp) : text.at(i);
        }
        phraseStart = end;
    }
    return out;
}

QString withoutJoiners(QString text)
{
    text.remove(QChar(joiner));
    text.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
    return text;
}

} // namespace PhraseBreaks
