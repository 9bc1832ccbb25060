#pragma once
// Finds the folder shown in the front file-manager window for scripts whose working folder
// is "finderAtRuntime". The lookup asks the desktop's script bridge with three scripts in
// turn (front window, first window, insertion location) and falls back to the command-line
// script tool. Linux desktops have neither the bridge nor the tool, so every attempt finds
// nothing and the caller asks the user for a folder instead. Never raises, never shows
// anything; blocks the caller until every attempt has answered.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class FinderFolderResolver
{
public:
    // The three script sources, in the order they are tried.
    static const QStringList &scriptSources();

    // The folder of the front file-manager window, or nothing. `osascriptPath` is the
    // command-line script tool (tests point it elsewhere).
    static std::optional<QString> currentFolderURL(
        const QString &osascriptPath = QStringLiteral("/usr/bin/osascript"));

    // Runs one source with the command-line tool; the folder it names, or nothing.
    static std::optional<QString> runOsascript(const QString &source,
                                               const QString &osascriptPath);

    // The text of a script result: its string value trimmed, else its raw bytes decoded as
    // UTF-8 and trimmed of white space and control characters; nothing when both are empty.
    static std::optional<QString> resultText(const std::optional<QString> &stringValue,
                                             const QByteArray &rawBytes);

    // Turns an answer into an existing folder's path ("file:" addresses are decoded, trailing
    // "/" removed except for "/" itself); nothing for a missing folder or a file.
    static std::optional<QString> folderURL(const std::optional<QString> &text);
};
