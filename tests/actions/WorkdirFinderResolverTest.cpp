#include "actions/FinderFolderResolver.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

namespace {

// A stand-in for the command-line script tool: an executable shell script.
QString writeTool(const QTemporaryDir &dir, const QString &name, const QString &body)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(("#!/bin/sh\n" + body).toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

bool processAlive(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) != "Z";
}

// Runs the event loop until the condition holds or a generous bound passes.
bool loopUntil(const std::function<bool()> &condition, int limitMs = 20000)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > limitMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// One asynchronous lookup, with the number of event-loop ticks seen while it ran. With
// a deadline by hand the lookup's time runs out only when the test calls `expire`.
struct LookupRun
{
    std::optional<std::optional<QString>> answer;
    int answers = 0;
    int ticksBeforeAnswer = 0;
    std::function<void()> cancel;
    std::function<void()> expire;
    std::optional<std::chrono::milliseconds> limitAsked;

    enum class Clock { real, byHand };

    void start(const QString &tool, std::chrono::milliseconds limit, QTimer &ticker, Clock clock = Clock::byHand)
    {
        QObject::connect(&ticker, &QTimer::timeout, [this] {
            if (!answer)
                ++ticksBeforeAnswer;
        });
        ticker.start(5);
        FinderFolderResolver::Deadline deadline;
        if (clock == Clock::byHand)
            deadline = [this](QObject *, std::chrono::milliseconds l, std::function<void()> e) {
                limitAsked = l;
                expire = std::move(e);
            };
        cancel = FinderFolderResolver::lookUp(
            QCoreApplication::instance(),
            [this](const std::optional<QString> &folder) {
                ++answers;
                answer = folder;
            },
            tool, limit, deadline);
    }
    // The deadline passes now.
    void runOutOfTime() { std::exchange(expire, nullptr)(); }
};

TEST(WorkdirFinderResolver, AnswersBecomeFolders)
{
    QTemporaryDir dir;
    const QString folder = QDir(dir.path()).filePath(QStringLiteral("中 文 folder"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = dir.filePath(QStringLiteral("plain.txt"));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();

    struct Row
    {
        std::optional<QString> text;
        std::optional<QString> expected;
    } rows[] = {
        {std::nullopt, std::nullopt},
        {QStringLiteral(" \n "), std::nullopt},
        {folder + "/", folder},
        {folder + "///", folder},
        {QUrl::fromLocalFile(folder + "/").toString(QUrl::FullyEncoded), folder},
        {QStringLiteral("/"), QStringLiteral("/")},
        {QStringLiteral("file:not a valid [address"), std::nullopt},
        {file, std::nullopt},
        {folder + "/gone", std::nullopt},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(FinderFolderResolver::folderURL(row.text), row.expected)
            << row.text.value_or("<none>").toStdString();
    }
}

TEST(WorkdirFinderResolver, ResultText)
{
    EXPECT_EQ(FinderFolderResolver::resultText(QStringLiteral(" /a/ \n"), {}), "/a/");
    EXPECT_EQ(FinderFolderResolver::resultText(QStringLiteral(" "), "\x01/b\n\x02"), "/b");
    EXPECT_EQ(FinderFolderResolver::resultText(std::nullopt, "\xff"), std::nullopt);
    EXPECT_EQ(FinderFolderResolver::resultText(QString(), {}), std::nullopt);
}

TEST(WorkdirFinderResolver, WithoutTheScriptToolNothingIsFound)
{
    EXPECT_EQ(FinderFolderResolver::currentFolderURL(QStringLiteral("/no/such/osascript")),
              std::nullopt);
}

TEST(WorkdirFinderResolver, TriesTheSourcesInOrderThroughTheScriptTool)
{
    // A stand-in tool that answers "" for the front window, a file for the first window
    // and the folder for the insertion location; it logs which source it was given.
    QTemporaryDir dir;
    const QString log = dir.filePath("log");
    const QString tool = dir.filePath("osascript");
    QFile f(tool);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QStringLiteral("#!/bin/sh\n"
                           "[ \"$1\" = -e ] || exit 9\n"
                           "case \"$2\" in\n"
                           "  *'front window'*) echo front >> '%1'; echo ;;\n"
                           "  *'Finder window 1'*) echo first >> '%1'; echo '%2/plain.txt' ;;\n"
                           "  *'insertion location'*) echo insertion >> '%1'; echo '%2/' ;;\n"
                           "esac\n")
                .arg(log, dir.path())
                .toUtf8());
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QFile plain(dir.filePath("plain.txt"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();

    EXPECT_EQ(FinderFolderResolver::currentFolderURL(tool), dir.path());
    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(logFile.readAll(), "front\nfirst\ninsertion\n");
}

} // namespace

namespace {

TEST(WorkdirFinderResolver, ALookupNeverBlocksAndEndsWithinItsLimit)
{
    QTemporaryDir dir;
    const QString pids = dir.filePath("pids");
    // Never answers, and leaves a background child that holds the output open.
    const QString hanging = writeTool(dir, "hanging", QStringLiteral(
        "sleep 600 &\necho $$ $! > '%1'\nwait\n").arg(pids));
    // Answers after a while, with complaints on its error output.
    const QString slow = writeTool(dir, "slow", QStringLiteral(
        "sleep 0.4\necho 'warning: slow' >&2\necho '%1/'\n").arg(dir.path()));

    // The hanging tool has started its background child and written both ids.
    const auto pidsWritten = [&pids] {
        QFile f(pids);
        return f.open(QIODevice::ReadOnly) && f.readAll().endsWith('\n');
    };

    struct Row
    {
        const char *name;
        QString tool;
        std::chrono::milliseconds limit;
        std::optional<QString> expected;
        bool answersItself; // else only the deadline ends it
        bool waits;         // the loop turns while the tool runs
        std::function<bool()> running; // the tool has got as far as the test needs (or empty)
    } rows[] = {
        {"never answers", hanging, std::chrono::milliseconds(600), std::nullopt, false, true, pidsWritten},
        {"answers slowly", slow, std::chrono::milliseconds(10000), dir.path(), true, true, {}},
        {"no tool", dir.filePath("missing"), FinderFolderResolver::timeLimit, std::nullopt, true, false, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QTimer ticker;
        LookupRun run;
        run.start(row.tool, row.limit, ticker);
        // The call returns before any answer; the loop keeps turning while it waits.
        EXPECT_FALSE(run.answer);
        EXPECT_EQ(run.limitAsked, row.limit);
        ASSERT_TRUE(run.expire);
        if (!row.answersItself) {
            ASSERT_TRUE(loopUntil([&] { return run.ticksBeforeAnswer > 3; }));
            // Its time runs out only once it has started all it leaves behind.
            if (row.running) {
                ASSERT_TRUE(loopUntil(row.running));
            }
            EXPECT_FALSE(run.answer) << "answered before its time ran out";
            run.runOutOfTime();
        }
        ASSERT_TRUE(loopUntil([&] { return run.answer.has_value(); }));
        EXPECT_EQ(*run.answer, row.expected);
        if (row.waits) {
            EXPECT_GT(run.ticksBeforeAnswer, 3);
        }
        // Exactly one answer, also once the deadline has passed.
        if (run.expire)
            run.runOutOfTime();
        QCoreApplication::processEvents();
        EXPECT_EQ(run.answers, 1);
    }

    // The tool that ran out of time is gone with everything it started.
    QFile file(pids);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> ids = file.readAll().trimmed().split(' ');
    ASSERT_EQ(ids.size(), 2);
    for (const QByteArray &id : ids)
        EXPECT_TRUE(loopUntil([&] { return !processAlive(id.toLongLong()); })) << id.constData();
}

// The event loop's own deadline ends a lookup whose tool never answers, with nothing found,
// and stops the tool.
TEST(WorkdirFinderResolver, TheLoopsDeadlineEndsALookupThatNeverAnswers)
{
    QTemporaryDir dir;
    const QString pid = dir.filePath("pid");
    const QString hanging = writeTool(dir, "hanging", QStringLiteral("echo $$ > '%1'\nexec sleep 600\n").arg(pid));
    QTimer ticker;
    LookupRun run;
    run.start(hanging, std::chrono::milliseconds(300), ticker, LookupRun::Clock::real);
    EXPECT_FALSE(run.answer);
    ASSERT_TRUE(loopUntil([&] { return run.answer.has_value(); }));
    EXPECT_EQ(*run.answer, std::nullopt);
    EXPECT_EQ(run.answers, 1);
    QFile file(pid);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const qint64 toolPid = file.readAll().trimmed().toLongLong();
    EXPECT_TRUE(loopUntil([&] { return !processAlive(toolPid); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(run.answers, 1);
}

TEST(WorkdirFinderResolver, ACancelledLookupNeverAnswers)
{
    QTemporaryDir dir;
    const QString pid = dir.filePath("pid");
    const QString slow = writeTool(dir, "slow", QStringLiteral("echo $$ > '%1'\nsleep 0.3\necho '%2'\n")
                                                    .arg(pid, dir.path()));
    QTimer ticker;
    LookupRun run;
    run.start(slow, std::chrono::milliseconds(400), ticker);
    ASSERT_TRUE(loopUntil([&] { return QFile(pid).size() > 0; })) << "the tool did not start";
    QFile file(pid);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const qint64 toolPid = file.readAll().trimmed().toLongLong();
    run.cancel();
    // The tool is stopped, its end reaches the loop, and the deadline passes: no answer.
    EXPECT_TRUE(loopUntil([&] { return !processAlive(toolPid); }));
    QCoreApplication::processEvents();
    ASSERT_TRUE(run.expire);
    run.runOutOfTime();
    QCoreApplication::processEvents();
    EXPECT_EQ(run.answers, 0);
}

TEST(WorkdirFinderResolver, TheBlockingFormIsBoundedToo)
{
    QTemporaryDir dir;
    const QString hanging = writeTool(dir, "hanging", QStringLiteral("exec sleep 600\n"));
    QElapsedTimer timer;
    timer.start();
    EXPECT_EQ(FinderFolderResolver::currentFolderURL(hanging, std::chrono::milliseconds(300)),
              std::nullopt);
    EXPECT_LT(timer.elapsed(), 60000); // returned at all (the limit is 0.3 s)
}

} // namespace
