#pragma once
// Finds the folder shown in the front file-manager window for scripts whose working folder
// is "finderAtRuntime". The lookup asks the desktop's script bridge with three scripts in
// turn (front window, first window, insertion location) through the command-line script
// tool. Linux desktops have neither the bridge nor the tool, so every attempt finds nothing
// and the caller asks the user for a folder instead. Never raises, never shows anything.
//
// Every wait is bounded: the whole lookup ends after `timeLimit` at the latest, and a tool
// still running then is stopped with its whole process group; a lookup that ran out of
// time found nothing. The gesture and the script's preparing phase use the asynchronous
// form, so the GUI thread never waits for the tool: the tool runs in a child process
// whose output is drained on the process runner's threads.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class QObject;

class FinderFolderResolver
{
public:
    // Long enough for a file manager that is busy for a moment, short enough that the
    // wheel does not seem stuck while it waits.
    static constexpr std::chrono::milliseconds timeLimit{2000};
    // Only a path is expected; anything longer is not an answer.
    static constexpr qsizetype maxAnswerBytes = 64 * 1024;

    using Completion = std::function<void(const std::optional<QString> &folder)>;
    // Starts the lookup's deadline: `expire` is to be called once `limit` has passed, on the
    // thread of the context (the lookup holds itself until then).
    using Deadline = std::function<void(QObject *context, std::chrono::milliseconds limit,
                                        std::function<void()> expire)>;

    // The three script sources, in the order they are tried.
    static const QStringList &scriptSources();
    static QString defaultOsascriptPath() { return QStringLiteral("/usr/bin/osascript"); }

    // Starts a lookup and returns at once. `done` is called exactly once on the thread of
    // `context` (the GUI thread), with the folder or nothing, no later than `limit` after
    // the call; never after the returned cancel function was called or `context` is gone.
    // Call on the thread of `context`; call the cancel function on that thread too.
    // `deadline` starts the wait for the limit (none: a timer of the context's loop).
    static std::function<void()> lookUp(QObject *context, Completion done,
                                        const QString &osascriptPath = defaultOsascriptPath(),
                                        std::chrono::milliseconds limit = timeLimit,
                                        const Deadline &deadline = {});

    // Blocking form, bounded by `limit`: the folder of the front file-manager window, or
    // nothing. Not for the GUI thread.
    static std::optional<QString> currentFolderURL(
        const QString &osascriptPath = defaultOsascriptPath(),
        std::chrono::milliseconds limit = timeLimit);

    // Runs one source with the command-line tool and waits at most `limit`; the folder it
    // names, or nothing. Not for the GUI thread.
    static std::optional<QString> runOsascript(const QString &source,
                                               const QString &osascriptPath,
                                               std::chrono::milliseconds limit = timeLimit);

    // The text of a script result: its string value trimmed, else its raw bytes decoded as
    // UTF-8 and trimmed of white space and control characters; nothing when both are empty.
    static std::optional<QString> resultText(const std::optional<QString> &stringValue,
                                             const QByteArray &rawBytes);

    // Turns an answer into an existing folder's path ("file:" addresses are decoded, trailing
    // "/" removed except for "/" itself); nothing for a missing folder or a file.
    static std::optional<QString> folderURL(const std::optional<QString> &text);

    // The folder named by one tool run: exit status 0 and a standard output that is valid
    // UTF-8 naming an existing folder; nothing otherwise.
    static std::optional<QString> folderFromToolOutput(int exitCode, const QByteArray &output);
};
