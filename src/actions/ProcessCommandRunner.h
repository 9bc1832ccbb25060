#pragma once
// Runs one child process: one executable with its arguments, an optional working folder and
// an optional whole environment. Standard output and standard error share one pipe that a
// reader thread drains to end of file (background children of the child may hold it open
// after the child itself has exited); only the newest `maxOutputBytes` are kept.
//
// The child runs in a process group of its own with standard input from /dev/null, so a
// cancel reaches everything it started: the group gets SIGTERM at once and SIGKILL 0.4 s
// later when something of it still runs. There is no time limit on a run.
//
// One runner serves one run. Keep the shared pointer for as long as you may cancel; the
// reader and waiter threads keep the runner alive themselves until the run has completed.
#include "actions/BoundedProcessOutputBuffer.h"
#include "actions/ProcessCommandResult.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include <sys/types.h>

class ProcessCommandRunner : public std::enable_shared_from_this<ProcessCommandRunner>
{
    struct Token {};

public:
    using Completion = std::function<void(const ProcessRunOutcome &)>;

    static constexpr std::chrono::milliseconds forcedKillDelay{400};

    static std::shared_ptr<ProcessCommandRunner> create(
        QString executablePath, QStringList arguments,
        std::optional<QString> currentDirectory = std::nullopt,
        std::optional<QProcessEnvironment> environment = std::nullopt,
        qsizetype maxOutputBytes = 1024 * 1024);

    ProcessCommandRunner(Token, QString executablePath, QStringList arguments,
                         std::optional<QString> currentDirectory,
                         std::optional<QProcessEnvironment> environment,
                         qsizetype maxOutputBytes);
    ~ProcessCommandRunner();
    ProcessCommandRunner(const ProcessCommandRunner &) = delete;
    ProcessCommandRunner &operator=(const ProcessCommandRunner &) = delete;

    // Starts the run. `completion` is called exactly once, on a thread of the runner (or on
    // the calling thread for a launch failure or a cancel that came first): with the result
    // once the child has exited and the pipe reached end of file, or with the error.
    // Call once per runner.
    void run(Completion completion);

    // Blocking form of run(): returns once the run has completed. A stop requested on
    // `stop` cancels the child (from whichever thread requests it).
    ProcessRunOutcome runAndWait(std::stop_token stop = {});

    // Any thread, any number of times, before, during or after the run.
    void cancel();

    // Sends the child's standard error to /dev/null instead of the shared pipe, for tools
    // whose answer is their standard output alone. Call before run().
    void setDiscardsStandardError(bool discards) { m_discardsStandardError = discards; }

    // The child's process id (also its process group id), 0 before the launch.
    pid_t processId() const;
    const BoundedProcessOutputBuffer &outputBuffer() const { return m_buffer; }

    // Gives every process group of a run still in progress SIGTERM, waits up to
    // `grace` for them to end and then kills what is left. For the end of the program,
    // so that no script outlives it.
    static void terminateAllRunning(std::chrono::milliseconds grace = forcedKillDelay);

private:
    void start();
    void failLaunch(int errorNumber);
    void drainLoop();
    void waitLoop();
    void tryFinish();
    void forcedKillCheck();
    void deliver(const ProcessRunOutcome &outcome, Completion completion);

    const QString m_executable;
    const QStringList m_arguments;
    const std::optional<QString> m_currentDirectory;
    const std::optional<QProcessEnvironment> m_environment;
    BoundedProcessOutputBuffer m_buffer;
    int m_readFd = -1;
    int m_writeFd = -1;
    bool m_discardsStandardError = false;

    mutable std::mutex m_stateLock;
    pid_t m_pid = 0;
    bool m_started = false;
    bool m_leaderExited = false;   // the child has exited (it may not be reaped yet)
    std::optional<qint32> m_terminationStatus;
    bool m_drainFinished = false;
    bool m_cancellationRequested = false;
    bool m_completed = false;
    Completion m_continuation;
};

// Runs a process to completion on the calling thread (never the GUI thread: it blocks);
// a stop requested on `stop` cancels the child.
ProcessRunOutcome runProcess(const QString &executablePath, const QStringList &arguments,
                             const std::optional<QString> &currentDirectory,
                             const std::optional<QProcessEnvironment> &environment,
                             qsizetype maxOutputBytes, std::stop_token stop = {});
