#pragma once
// How long a stored text may be, counted in characters: Unicode code points, the unit a
// person counts in (a character outside the Basic Multilingual Plane, such as an emoji,
// is one character even though it takes two UTF-16 units). And the byte bounds of the
// files a person keeps, as the messages name them.
#include <QString>
#include <QStringView>

namespace TextBounds {

// The most characters of one text that a shareable preset file carries and its import
// takes back (an action's name, keys, content or icon; a folder's name or icon). The
// edit fields of the action sheets take no more.
inline constexpr qsizetype maximumTextCharacters = 1'000'000;

// The characters of a text; a lone surrogate counts as one.
qsizetype characterCount(QStringView text);
// Whether a text has at most `maximum` characters (cheap when its UTF-16 length alone
// says so).
bool fitsCharacters(QStringView text, qsizetype maximum = maximumTextCharacters);
// The UTF-16 length of the first `characters` characters of a text: a cut there never
// splits a surrogate pair.
qsizetype unitsOfFirstCharacters(QStringView text, qsizetype characters);

// A character bound as the messages name it: "100 万个字符" for 1,000,000, "32,767 个字符"
// for a number that is not whole ten-thousands (grouped as the byte bounds are).
QString characterBoundText(qsizetype characters);
// A byte bound as the messages name it: "4 MiB（4,194,304 字节）".
QString byteBoundText(qint64 bytes);

} // namespace TextBounds
