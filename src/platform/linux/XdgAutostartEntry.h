#pragma once
// The text of our XDG autostart entry and the reading of whatever file sits in its place.
// The Exec line names the program by its absolute path, quoted by the Desktop Entry
// rules, so that a path with blanks, quotes, backslashes or "%" starts exactly this
// program and nothing else.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

class XdgAutostartEntry
{
public:
    enum class State {
        missing,  // no file
        ours,     // starts this program and is switched on
        foreign,  // unreadable, not an application entry, or starts another program
        hidden,   // ours, with Hidden=true (the entry counts as deleted)
        disabled, // ours, with X-GNOME-Autostart-enabled=false
    };

    // One Exec argument, always in double quotes: ", `, $ and \ escaped inside the quotes,
    // "%" doubled (a literal percent sign, not a field code).
    static QString quoteExecArgument(const QString &argument);
    // The general escapes of a string value: \ as \\, line feed, tab and carriage return
    // as \n, \t, \r. Applied after the Exec quoting (readers undo it first).
    static QString escapeValue(const QString &value);
    // Undoes the escapes of a string value (\s \n \t \r \\); none for any other escape.
    static std::optional<QString> unescapeValue(const QString &value);
    // The words of an Exec value as the session reads them: string escapes first, then
    // the quoting, then "%%" as "%". None when the value is malformed.
    static std::optional<QStringList> execArguments(const QString &execValue);
    // The Exec value (before the string escapes) that starts the program: its quoted path,
    // or, when the path holds "%", the shell starting its first argument, the quoted path.
    static QString execLine(const QString &programPath);
    static constexpr const char *ShellProgram = "/bin/sh";
    static constexpr const char *ShellOption = "-c";
    static constexpr const char *ShellStartsArgument = "exec \"$0\"";
    static constexpr const char *EnvProgram = "/usr/bin/env";
    // The program that Exec words start: the path the shell form starts, the path after
    // env (none when env would take it for an assignment), else the first word.
    static std::optional<QString> startedProgram(const QStringList &args);
    // The whole file for a program path.
    static QByteArray fileText(const QString &programPath);
    // What the file's text says, seen from the program at programPath. A relative first
    // Exec word is looked up in PATH.
    static State classify(const QByteArray &text, const QString &programPath);
};
