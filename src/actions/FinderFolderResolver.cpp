/*
 * Runs up to three AppleScript sources through a command-line tool, one after another, and takes
 * the first answer that names an existing folder. The asynchronous path keeps its state in a
 * shared Lookup: each attempt's answer is queued to the application's thread, which either ends
 * the lookup or starts the next source. The answer, the deadline and the cancel function all end
 * in finishLookup, where the first one wins. The blocking path runs the same attempts in a loop
 * and waits on a condition variable. Both judge an answer with folderFromToolOutput.
 */
#include "actions/FinderFolderResolver.h"

#include "actions/ProcessCommandRunner.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QPointer>
#include <QStringDecoder>
#include <QTimer>
#include <QUrl>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <utility>

// An empty string returned by a script means that it found no folder; folderURL turns it into
// nothing, and the next source gets its turn.
const QStringList &FinderFolderResolver::scriptSources()
{
    static const QStringList sources = {
        QStringLiteral("tell application \"Finder\"\n"
                       "  if (count of windows) is 0 then return \"\"\n"
                       "  try\n"
                       "    return POSIX path of (target of front window as alias)\n"
                       "  on error\n"
                       "    return \"\"\n"
                       "  end try\n"
                       "end tell"),
        QStringLiteral("tell application \"Finder\"\n"
                       "  if (count of Finder windows) is 0 then return \"\"\n"
                       "  try\n"
                       "    return POSIX path of (target of Finder window 1 as alias)\n"
                       "  on error\n"
                       "    return \"\"\n"
                       "  end try\n"
                       "end tell"),
        QStringLiteral("tell application \"Finder\"\n"
                       "  try\n"
                       "    return POSIX path of (insertion location as alias)\n"
                       "  on error\n"
                       "    return \"\"\n"
                       "  end try\n"
                       "end tell"),
    };
    return sources;
}

namespace {

std::shared_ptr<ProcessCommandRunner> makeAttempt(const QString &source, const QString &tool)
{
    auto runner = ProcessCommandRunner::create(tool, {QStringLiteral("-e"), source}, std::nullopt,
                                               std::nullopt, FinderFolderResolver::maxAnswerBytes);
    // The tool's complaints are no part of its answer.
    runner->setDiscardsStandardError(true);
    return runner;
}

// What one attempt gave, taken on the runner's thread: the exit status (-1 for a run that
// never happened or whose answer was cut) and the raw output.
struct AttemptAnswer
{
    int exitCode = -1;
    QByteArray output;
};

AttemptAnswer answerOf(const ProcessCommandRunner &runner, const ProcessRunOutcome &outcome)
{
    // Part of a path could name a different folder, so a cut output counts as a failed run: the
    // default exit code -1 makes folderFromToolOutput reject it.
    if (!outcome.isResult() || outcome.result().wasTruncated)
        return {};
    return {outcome.result().exitCode, runner.outputBuffer().snapshot()};
}

// One asynchronous lookup; lives on the GUI thread, its attempts on the runner's threads.
struct Lookup
{
    QPointer<QObject> context;
    FinderFolderResolver::Completion done;
    QString tool;
    // Index of the source to try next; it moves on before the attempt starts, so no source runs
    // twice in a lookup.
    qsizetype next = 0;
    bool finished = false;
    // The attempt whose answer is awaited, null between attempts. An answer from any other runner
    // is ignored.
    std::shared_ptr<ProcessCommandRunner> current;
};

// Ends the lookup once; later calls return at the flag. The flag is set and both members are
// emptied before cancel and done are called, so a call back into the lookup from either finds it
// already over. When the context is gone, the result is dropped but the tool is still stopped.
void finishLookup(const std::shared_ptr<Lookup> &lookup, const std::optional<QString> &folder)
{
    if (lookup->finished)
        return;
    lookup->finished = true;
    // A tool that has not answered in time is stopped with everything it started.
    if (auto runner = std::exchange(lookup->current, nullptr))
        runner->cancel();
    auto done = std::exchange(lookup->done, nullptr);
    if (done && lookup->context)
        done(folder);
}

void tryNextSource(const std::shared_ptr<Lookup> &lookup)
{
    if (lookup->finished)
        return;
    const QStringList &sources = FinderFolderResolver::scriptSources();
    if (lookup->next >= sources.size()) {
        finishLookup(lookup, std::nullopt);
        return;
    }
    auto runner = makeAttempt(sources.at(lookup->next++), lookup->tool);
    lookup->current = runner;
    // The lookup owns the runner through current, so a strong pointer in the runner's callback
    // would close an ownership cycle. It also lets an abandoned lookup go while its tool is still
    // running.
    std::weak_ptr<Lookup> weak = lookup;
    runner->run([weak, runner](const ProcessRunOutcome &outcome) {
        // On a thread of the runner (or this one when the launch failed); the answer is
        // read on the GUI thread, on a later turn of its loop.
        const AttemptAnswer answer = answerOf(*runner, outcome);
        QCoreApplication *app = QCoreApplication::instance();
        if (!app)
            return;
        // Lookup has no lock: its fields are only touched on the GUI thread, which is why the
        // runner's thread passes on a finished copy of the answer and leaves the decision to the
        // queued call.
        QMetaObject::invokeMethod(
            app,
            [weak, runner, answer] {
                const auto lookup = weak.lock();
                // The deadline or a cancel may have ended the lookup while this call was in the
                // queue.
                if (!lookup || lookup->finished || lookup->current != runner)
                    return;
                // This runner has already ended; clearing it first keeps finishLookup from
                // cancelling it.
                lookup->current.reset();
                if (auto folder = FinderFolderResolver::folderFromToolOutput(answer.exitCode,
                                                                             answer.output))
                    finishLookup(lookup, folder);
                else
                    tryNextSource(lookup);
            },
            Qt::QueuedConnection);
    });
}

} // namespace

std::function<void()> FinderFolderResolver::lookUp(QObject *context, Completion done,
                                                   const QString &osascriptPath,
                                                   std::chrono::milliseconds limit,
                                                   const Deadline &deadline)
{
    // The automation-permission question and the in-process script engine belong to a
    // desktop this system does not run on: there is nothing to ask and no engine, so each
    // in-process attempt "cannot be created" and the command-line attempts follow.
    if (!context) {
        // Nothing to answer on: nothing found.
        if (done)
            done(std::nullopt);
        return [] {};
    }
    auto lookup = std::make_shared<Lookup>();
    lookup->context = context;
    lookup->done = std::move(done);
    lookup->tool = osascriptPath;
    // The deadline holds the lookup until it has passed; an answer before it wins.
    auto expire = [lookup] { finishLookup(lookup, std::nullopt); };
    // Started before the first attempt, so that one limit covers all three sources together and
    // not each of them.
    if (deadline)
        deadline(context, limit, std::move(expire));
    else
        QTimer::singleShot(limit, context, std::move(expire));
    tryNextSource(lookup);
    return [lookup] {
        // Dropping the callback first makes finishLookup stop the tool without reporting anything.
        // After the lookup has ended, calling this changes nothing.
        lookup->done = nullptr;
        finishLookup(lookup, std::nullopt);
    };
}

std::optional<QString> FinderFolderResolver::currentFolderURL(const QString &osascriptPath,
                                                              std::chrono::milliseconds limit)
{
    // One end time is shared by all sources: with a limit of 2000 ms, a first script that takes
    // 1500 ms leaves 500 ms for the other two.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (const QString &source : scriptSources()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        // The cast drops fractions, so less than one millisecond left also ends the loop.
        if (left <= std::chrono::milliseconds::zero())
            break;
        if (auto folder = runOsascript(source, osascriptPath, left))
            return folder;
    }
    return std::nullopt;
}

std::optional<QString> FinderFolderResolver::runOsascript(const QString &source,
                                                          const QString &osascriptPath,
                                                          std::chrono::milliseconds limit)
{
    struct Shared
    {
        std::mutex lock;
        std::condition_variable answered;
        std::optional<AttemptAnswer> answer;
    };
    // Shared ownership, because after a timeout the callback may still arrive when this function
    // has returned and its locals are gone.
    auto shared = std::make_shared<Shared>();
    auto runner = makeAttempt(source, osascriptPath);
    runner->run([shared, runner](const ProcessRunOutcome &outcome) {
        const AttemptAnswer answer = answerOf(*runner, outcome);
        std::lock_guard guard(shared->lock);
        shared->answer = answer;
        shared->answered.notify_all();
    });
    // Taken only after run() has returned: when the launch fails, the callback can run on this
    // very thread and lock the same mutex.
    std::unique_lock guard(shared->lock);
    // The predicate catches an answer that came before the wait began, and ignores spurious
    // wake-ups.
    if (!shared->answered.wait_for(guard, limit, [&] { return shared->answer.has_value(); })) {
        // The runner's callback needs this lock to store its answer, so it must be free before the
        // runner is cancelled.
        guard.unlock();
        runner->cancel();
        return std::nullopt;
    }
    return folderFromToolOutput(shared->answer->exitCode, shared->answer->output);
}

std::optional<QString> FinderFolderResolver::folderFromToolOutput(int exitCode,
                                                                  const QByteArray &output)
{
    if (exitCode != 0)
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(output);
    if (decoder.hasError())
        return std::nullopt;
    return folderURL(text.trimmed());
}

std::optional<QString> FinderFolderResolver::resultText(const std::optional<QString> &stringValue,
                                                        const QByteArray &rawBytes)
{
    // A string value that is blank after trimming does not count as an answer; the raw bytes are
    // tried next.
    if (stringValue) {
        const QString trimmed = stringValue->trimmed();
        if (!trimmed.isEmpty())
            return trimmed;
    }
    if (rawBytes.isEmpty())
        return std::nullopt;
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString decoded = decoder.decode(rawBytes);
    if (decoder.hasError())
        return std::nullopt;
    qsizetype begin = 0;
    qsizetype end = decoded.size();
    // Control characters are stripped as well because raw bytes may carry a NUL, which isSpace
    // does not match: NUL, "/home/a", newline, NUL gives "/home/a". Characters inside the text are
    // left alone.
    auto strip = [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; };
    while (begin < end && strip(decoded.at(begin)))
        ++begin;
    while (end > begin && strip(decoded.at(end - 1)))
        --end;
    if (begin == end)
        return std::nullopt;
    return decoded.mid(begin, end - begin);
}

std::optional<QString> FinderFolderResolver::folderURL(const std::optional<QString> &text)
{
    if (!text)
        return std::nullopt;
    QString path = text->trimmed();
    if (path.isEmpty())
        return std::nullopt;
    if (path.startsWith(QLatin1String("file:"))) {
        const QUrl url(path, QUrl::StrictMode);
        // An address that is not a valid local one stays as it is and is then tested as a path.
        if (url.isValid() && url.isLocalFile())
            path = url.toLocalFile();
    }
    // The size check stops at one character, so "/" survives and "//" becomes "/".
    while (path.size() >= 2 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    const QFileInfo info(path);
    if (info.exists() && info.isDir())
        return path;
    return std::nullopt;
}
