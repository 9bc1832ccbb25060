#include "actions/ProcessCommandRunner.h"
#include "ProcessTestHelpers.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>

using kvtest::livingProcessesInGroup;
using kvtest::startRun;
using kvtest::waitUntil;

namespace {

const qsizetype MiB = 1024 * 1024;
const QString sh = QStringLiteral("/bin/sh");

ProcessRunOutcome runShell(const QString &script, qsizetype max = MiB,
                           std::optional<QString> dir = std::nullopt,
                           std::optional<QProcessEnvironment> env = std::nullopt)
{
    return runProcess(sh, {QStringLiteral("-c"), script}, dir, env, max);
}

struct OutputCase
{
    const char *name;
    const char *script;
    int exitCode;
    QString output;
};

void PrintTo(const OutputCase &c, std::ostream *os) { *os << c.name; }

class ProcessRunnerOutput : public ::testing::TestWithParam<OutputCase> {};

TEST_P(ProcessRunnerOutput, ReportsStatusAndOutput)
{
    const OutputCase &c = GetParam();
    const ProcessRunOutcome outcome = runShell(QString::fromUtf8(c.script));
    ASSERT_TRUE(outcome.isResult()) << c.name << ": " << outcome.error().description.toStdString();
    EXPECT_EQ(outcome.result().exitCode, c.exitCode) << c.name;
    EXPECT_EQ(outcome.result().output, c.output) << c.name;
    EXPECT_FALSE(outcome.result().wasTruncated) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProcessRunnerOutput,
    ::testing::Values(
        OutputCase{"silent", "true", 0, QString()},
        OutputCase{"status3", "exit 3", 3, QString()},
        OutputCase{"interleaved", "echo a; echo b >&2; echo c; echo d >&2", 0,
                   QStringLiteral("a\nb\nc\nd\n")},
        OutputCase{"chinese", "printf '中文\\n'", 0, QStringLiteral("中文\n")},
        OutputCase{"invalid_utf8", "printf 'x\\377y'", 0, QStringLiteral("x\uFFFDy")},
        OutputCase{"ended_by_signal", "kill -TERM $$", SIGTERM, QString()},
        OutputCase{"stdin_is_dev_null", "readlink /proc/self/fd/0; cat; echo done", 0,
                   QStringLiteral("/dev/null\ndone\n")}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ProcessRunner, ChildLeadsItsOwnProcessGroup)
{
    // Field 5 of /proc/PID/stat is the process group.
    const ProcessRunOutcome outcome = runShell(
        QStringLiteral("echo $$; cut -d' ' -f5 /proc/$$/stat"));
    ASSERT_TRUE(outcome.isResult());
    const QStringList lines = outcome.result().output.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], lines[1]);
    EXPECT_NE(lines[1].toInt(), ::getpgrp());
}

TEST(ProcessRunner, OutputBeyondTheBoundKeepsTheNewestBytesBehindTheMarker)
{
    // 50 MB of numbered lines: the kept tail must be the stream's real end.
    const ProcessRunOutcome outcome = runShell(
        QStringLiteral("seq 1 6000000; echo THE-END"));
    ASSERT_TRUE(outcome.isResult());
    const ProcessCommandResult &result = outcome.result();
    EXPECT_TRUE(result.wasTruncated);
    const QByteArray bytes = result.output.toUtf8();
    const QByteArray marker = BoundedProcessOutputBuffer::markerData();
    ASSERT_TRUE(bytes.startsWith(marker));
    EXPECT_EQ(bytes.size(), MiB);
    EXPECT_TRUE(bytes.endsWith("5999999\n6000000\nTHE-END\n"));
}

TEST(ProcessRunner, ExactlyTheBoundArrivesWholeAndOneMoreIsCut)
{
    const ProcessRunOutcome whole = runShell(QStringLiteral("head -c 1048576 /dev/zero"));
    ASSERT_TRUE(whole.isResult());
    EXPECT_FALSE(whole.result().wasTruncated);
    EXPECT_EQ(whole.result().output.size(), MiB);

    const ProcessRunOutcome cut = runShell(QStringLiteral("head -c 1048577 /dev/zero"));
    ASSERT_TRUE(cut.isResult());
    EXPECT_TRUE(cut.result().wasTruncated);
    const QByteArray bytes = cut.result().output.toUtf8();
    EXPECT_TRUE(bytes.startsWith(BoundedProcessOutputBuffer::markerData()));
    EXPECT_EQ(bytes.size() - BoundedProcessOutputBuffer::markerData().size(), 1048540);
}

TEST(ProcessRunner, WaitsForBackgroundChildrenThatHoldThePipe)
{
    const ProcessRunOutcome outcome = runShell(
        QStringLiteral("(sleep 0.3; echo late) & echo early"));
    ASSERT_TRUE(outcome.isResult());
    EXPECT_EQ(outcome.result().exitCode, 0);
    EXPECT_EQ(outcome.result().output, QStringLiteral("early\nlate\n"));
}

TEST(ProcessRunner, WorkingDirectoryAndWholeEnvironment)
{
    QTemporaryDir dir;
    QProcessEnvironment env;
    env.insert(QStringLiteral("ONLY"), QStringLiteral("值 \"$(x)\""));
    const ProcessRunOutcome outcome = runProcess(
        QStringLiteral("/usr/bin/env"), {}, dir.path(), env, MiB);
    ASSERT_TRUE(outcome.isResult());
    EXPECT_EQ(outcome.result().output, QStringLiteral("ONLY=值 \"$(x)\"\n"));

    const ProcessRunOutcome pwd = runShell(QStringLiteral("pwd -P"), MiB, dir.path());
    ASSERT_TRUE(pwd.isResult());
    EXPECT_EQ(pwd.result().output.trimmed(), QDir(dir.path()).canonicalPath());
}

TEST(ProcessRunner, WithoutEnvironmentTheChildInheritsOurs)
{
    qputenv("KV_RUNNER_INHERITED", "yes");
    const ProcessRunOutcome outcome = runShell(QStringLiteral("echo $KV_RUNNER_INHERITED"));
    qunsetenv("KV_RUNNER_INHERITED");
    ASSERT_TRUE(outcome.isResult());
    EXPECT_EQ(outcome.result().output, QStringLiteral("yes\n"));
}

struct LaunchFailureCase
{
    const char *name;
    const char *executable;
    const char *directory;
    int errorNumber;
};

void PrintTo(const LaunchFailureCase &c, std::ostream *os) { *os << c.name; }

class ProcessRunnerLaunchFailure : public ::testing::TestWithParam<LaunchFailureCase> {};

TEST_P(ProcessRunnerLaunchFailure, FailsWithTheLaunchError)
{
    const LaunchFailureCase &c = GetParam();
    std::optional<QString> dir;
    if (c.directory)
        dir = QString::fromUtf8(c.directory);
    auto runner = ProcessCommandRunner::create(QString::fromUtf8(c.executable),
                                               {QStringLiteral("-c"), QStringLiteral("true")},
                                               dir);
    const ProcessRunOutcome outcome = runner->runAndWait();
    ASSERT_FALSE(outcome.isResult());
    EXPECT_EQ(outcome.error().kind, ProcessRunError::Kind::LaunchFailed);
    EXPECT_EQ(outcome.error().errorNumber, c.errorNumber);
    EXPECT_TRUE(outcome.error().description.startsWith(QString::fromUtf8(c.executable)));
    EXPECT_EQ(runner->processId(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProcessRunnerLaunchFailure,
    ::testing::Values(
        LaunchFailureCase{"missing_executable", "/usr/bin/no-such-tool-kv", nullptr, ENOENT},
        LaunchFailureCase{"a_folder", "/etc", nullptr, EACCES},
        LaunchFailureCase{"missing_directory", "/bin/sh", "/no/such/folder/kv", ENOENT}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ProcessRunner, CancelBeforeRunLaunchesNothing)
{
    auto runner = ProcessCommandRunner::create(sh, {QStringLiteral("-c"), QStringLiteral("true")});
    runner->cancel();
    const ProcessRunOutcome outcome = runner->runAndWait();
    ASSERT_FALSE(outcome.isResult());
    EXPECT_TRUE(outcome.error().isCancellation());
    EXPECT_EQ(runner->processId(), 0);
}

TEST(ProcessRunner, CancelAfterCompletionChangesNothing)
{
    auto runner = ProcessCommandRunner::create(sh, {QStringLiteral("-c"), QStringLiteral("echo hi")});
    const ProcessRunOutcome outcome = runner->runAndWait();
    runner->cancel();
    runner->cancel();
    ASSERT_TRUE(outcome.isResult());
    EXPECT_EQ(outcome.result().output, QStringLiteral("hi\n"));
}

// A cancel during the run stops the child and everything it started, however the child
// takes the signal: the whole group is gone and the run ends with what was written so far.
TEST(ProcessRunner, CancelDuringTheRunEndsTheWholeGroup)
{
    const struct Case
    {
        const char *name;
        QString shell;
        const char *script;
        size_t livingBeforeCancel;   // processes of the group running when the cancel comes
        int cancels;
        std::optional<int> exitCode; // the run's status when it matters
    } cases[] = {
        {"a pipeline and background jobs", QStringLiteral("/bin/zsh"),
         "sleep 1000 | cat & sleep 1000 & echo ready; wait", 4, 1, std::nullopt},
        {"a child that ends on the terminate signal", sh, "echo ready; exec sleep 1000", 1, 1, SIGTERM},
        {"a child that ignores it is killed; a second cancel only signals again", sh,
         "trap '' TERM; echo ready; while :; do sleep 0.05; done", 1, 2, SIGKILL},
        // The shell is gone at once; its background job still holds the pipe.
        {"a background job after the shell has exited", sh, "sleep 1000 & echo ready", 1, 1, std::nullopt},
    };
    const auto deadline = std::chrono::seconds(20);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        auto runner = ProcessCommandRunner::create(c.shell, {QStringLiteral("-c"), QString::fromUtf8(c.script)});
        auto future = startRun(runner);
        ASSERT_TRUE(waitUntil([&] { return kvtest::outputContains(runner, "ready"); }, deadline));
        const pid_t group = runner->processId();
        ASSERT_GT(group, 0);
        ASSERT_TRUE(waitUntil([&] { return livingProcessesInGroup(group).size() >= c.livingBeforeCancel; }, deadline));
        for (int i = 0; i < c.cancels; ++i)
            runner->cancel();
        ASSERT_EQ(future.wait_for(deadline), std::future_status::ready);
        const ProcessRunOutcome outcome = future.get();
        ASSERT_TRUE(outcome.isResult());
        EXPECT_EQ(outcome.result().output, QStringLiteral("ready\n"));
        if (c.exitCode) {
            EXPECT_EQ(outcome.result().exitCode, *c.exitCode);
        }
        EXPECT_TRUE(waitUntil([&] { return livingProcessesInGroup(group).empty(); }, deadline));
    }
}

TEST(ProcessRunner, StopRequestOfTheAwaitingSideCancelsTheChild)
{
    std::stop_source stop;
    auto future = std::async(std::launch::async, [&] {
        return runProcess(sh, {QStringLiteral("-c"), QStringLiteral("exec sleep 1000")},
                          std::nullopt, std::nullopt, MiB, stop.get_token());
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    stop.request_stop();
    ASSERT_EQ(future.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    const ProcessRunOutcome outcome = future.get();
    // Either the child was launched and ended by SIGTERM, or the stop came first.
    if (outcome.isResult())
        EXPECT_EQ(outcome.result().exitCode, SIGTERM);
    else
        EXPECT_TRUE(outcome.error().isCancellation());
}

TEST(ProcessRunner, TerminateAllRunningLeavesNoProcessBehind)
{
    auto polite = ProcessCommandRunner::create(
        sh, {QStringLiteral("-c"), QStringLiteral("echo ready; exec sleep 1000")});
    auto stubborn = ProcessCommandRunner::create(
        sh, {QStringLiteral("-c"),
             QStringLiteral("trap '' TERM; echo ready; while :; do sleep 0.05; done")});
    auto politeDone = startRun(polite);
    auto stubbornDone = startRun(stubborn);
    ASSERT_TRUE(waitUntil([&] {
        return kvtest::outputContains(polite, "ready") && kvtest::outputContains(stubborn, "ready");
    }));
    ProcessCommandRunner::terminateAllRunning();
    ASSERT_EQ(politeDone.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    ASSERT_EQ(stubbornDone.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(politeDone.get().result().exitCode, SIGTERM);
    EXPECT_EQ(stubbornDone.get().result().exitCode, SIGKILL);
    EXPECT_TRUE(livingProcessesInGroup(polite->processId()).empty());
    EXPECT_TRUE(waitUntil([&] { return livingProcessesInGroup(stubborn->processId()).empty(); }));
}

} // namespace
