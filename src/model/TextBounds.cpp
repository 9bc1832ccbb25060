/*
 * Measures and cuts UTF-16 text in whole characters, and words the character and byte bounds for
 * messages. Counting and cutting step over surrogate pairs by the same test, so a length from one
 * agrees with the other.
 */
#include "model/TextBounds.h"

namespace TextBounds {

namespace {

// Whether the units at i and i + 1 form one character.
bool isPairAt(QStringView text, qsizetype i)
{
    return i + 1 < text.size() && text.at(i).isHighSurrogate() && text.at(i + 1).isLowSurrogate();
}

// Commas go in from the right, so earlier positions stay valid: 4194304 becomes 4194,304 and then
// 4,194,304. Meant for values of zero or more, as a sign would count as a digit.
QString groupedDigits(qint64 value)
{
    QString digits = QString::number(value);
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, QLatin1Char(','));
    return digits;
}

} // namespace

qsizetype characterCount(QStringView text)
{
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++count) {
        if (isPairAt(text, i))
            ++i;
    }
    return count;
}

bool fitsCharacters(QStringView text, qsizetype maximum)
{
    // Never fewer UTF-16 units than characters, never more than twice as many.
    if (text.size() <= maximum)
        return true;
    // With a maximum of 3, 7 units hold at least 4 characters even if they are nearly all pairs;
    // only 4 to 6 units need the full count.
    if (text.size() > 2 * maximum)
        return false;
    return characterCount(text) <= maximum;
}

qsizetype unitsOfFirstCharacters(QStringView text, qsizetype characters)
{
    // Counts units, not characters: for an emoji followed by "a", one character gives 2 and two
    // give 3. A text with fewer characters gives its whole length.
    qsizetype i = 0;
    for (qsizetype counted = 0; i < text.size() && counted < characters; ++i, ++counted) {
        if (isPairAt(text, i))
            ++i;
    }
    return i;
}

QString characterBoundText(qsizetype characters)
{
    if (characters >= 10'000 && characters % 10'000 == 0)
        return QStringLiteral("%1 万个字符").arg(characters / 10'000);
    return QStringLiteral("%1 个字符").arg(groupedDigits(characters));
}

QString byteBoundText(qint64 bytes)
{
    const qint64 mebibyte = 1024 * 1024;
    const QString digits = groupedDigits(bytes);
    if (bytes >= mebibyte && bytes % mebibyte == 0)
        return QStringLiteral("%1 MiB（%2 字节）").arg(bytes / mebibyte).arg(digits);
    return QStringLiteral("%1 字节").arg(digits);
}

} // namespace TextBounds
