#pragma once
// Text rules shared by the alerts of script and shortcut runs.
#include <QString>

namespace ScriptAlertText {

// Alert bodies longer than 800 characters keep their first 800 followed by "\n…".
// Characters are user-perceived characters: an emoji or a combined letter is never split.
inline constexpr int maxBodyCharacters = 800;
QString cutBody(const QString &text);

// Trims white space and line breaks at both ends.
QString trimmed(const QString &text);

// Trims white space but keeps line breaks at both ends.
QString trimmedKeepingLineBreaks(const QString &text);

} // namespace ScriptAlertText
