/*
 * Launches a child with posix_spawn, collects its output through a pipe and reports one outcome.
 * run() hands over to start(), which after a successful spawn leaves two detached threads behind:
 * one reads the pipe, the other waits for the exit status. Both end in tryFinish(), and whichever
 * comes last delivers the result. m_stateLock guards the progress flags these threads share with
 * cancel(), and completions are called only after it is released. A process-wide list of running
 * runners lets terminateAllRunning() reach them.
 */
#include "actions/ProcessCommandRunner.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <condition_variable>
#include <csignal>
#include <cstring>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Every runner whose run is in progress, so the end of the program can stop them all.
struct LiveRunners
{
    std::mutex lock;
    std::vector<std::weak_ptr<ProcessCommandRunner>> runners;

    void add(const std::shared_ptr<ProcessCommandRunner> &runner)
    {
        std::lock_guard guard(lock);
        // The list holds weak pointers, so it never keeps a runner alive; expired entries are
        // swept out here and in remove().
        std::erase_if(runners, [](const auto &weak) { return weak.expired(); });
        runners.push_back(runner);
    }
    void remove(const ProcessCommandRunner *runner)
    {
        std::lock_guard guard(lock);
        std::erase_if(runners, [runner](const auto &weak) {
            auto strong = weak.lock();
            return !strong || strong.get() == runner;
        });
    }
    // Hands out strong pointers, so the caller can signal the runners after the list's lock is
    // released without one of them being destroyed meanwhile.
    std::vector<std::shared_ptr<ProcessCommandRunner>> all()
    {
        std::lock_guard guard(lock);
        std::vector<std::shared_ptr<ProcessCommandRunner>> out;
        for (const auto &weak : runners)
            if (auto strong = weak.lock())
                out.push_back(std::move(strong));
        return out;
    }
};

LiveRunners &liveRunners()
{
    static LiveRunners *instance = new LiveRunners; // never destroyed: threads may use it late
    return *instance;
}

QString errnoText(int errorNumber)
{
    return QString::fromLocal8Bit(std::strerror(errorNumber));
}

// Signals the child's whole process group.
void signalGroup(pid_t pgid, int signal)
{
    // killpg() with group 0 would signal this program's own group, so a pid of 0, meaning no child
    // yet, must not get through.
    if (pgid > 0)
        ::killpg(pgid, signal);
}

// Builds the null-terminated array that posix_spawn expects for argv and envp. The pointers lead
// into the byte arrays of `items`, so that vector must outlive the result and stay unchanged while
// it is in use.
std::vector<char *> pointerList(std::vector<QByteArray> &items)
{
    std::vector<char *> out;
    out.reserve(items.size() + 1);
    for (auto &item : items)
        out.push_back(item.data());
    out.push_back(nullptr);
    return out;
}

} // namespace

std::shared_ptr<ProcessCommandRunner> ProcessCommandRunner::create(
    QString executablePath, QStringList arguments, std::optional<QString> currentDirectory,
    std::optional<QProcessEnvironment> environment, qsizetype maxOutputBytes)
{
    return std::make_shared<ProcessCommandRunner>(Token{}, std::move(executablePath),
                                                  std::move(arguments),
                                                  std::move(currentDirectory),
                                                  std::move(environment), maxOutputBytes);
}

ProcessCommandRunner::ProcessCommandRunner(Token, QString executablePath, QStringList arguments,
                                           std::optional<QString> currentDirectory,
                                           std::optional<QProcessEnvironment> environment,
                                           qsizetype maxOutputBytes)
    : m_executable(std::move(executablePath)),
      m_arguments(std::move(arguments)),
      m_currentDirectory(std::move(currentDirectory)),
      m_environment(std::move(environment)),
      m_buffer(maxOutputBytes)
{
    // When the pipe cannot be made, both descriptors stay -1. The constructor has no completion to
    // report to, so start() checks for this and turns it into a launch failure.
    int fds[2];
    // Close-on-exec, so no other child of this program ever inherits the pipe and keeps
    // the drain from reaching end of file.
    if (::pipe2(fds, O_CLOEXEC) == 0) {
        m_readFd = fds[0];
        m_writeFd = fds[1];
    }
}

ProcessCommandRunner::~ProcessCommandRunner()
{
    // Whoever closes a descriptor earlier sets it back to -1, so nothing is closed twice here.
    if (m_readFd >= 0)
        ::close(m_readFd);
    if (m_writeFd >= 0)
        ::close(m_writeFd);
}

pid_t ProcessCommandRunner::processId() const
{
    std::lock_guard guard(m_stateLock);
    return m_pid;
}

void ProcessCommandRunner::run(Completion completion)
{
    {
        std::unique_lock guard(m_stateLock);
        // A second call does not disturb the first run: its own completion gets EBUSY, and
        // m_continuation keeps the one stored before.
        if (m_started) {
            guard.unlock();
            if (completion)
                completion(ProcessRunError{ProcessRunError::Kind::LaunchFailed, EBUSY,
                                           QStringLiteral("%1：%2").arg(m_executable,
                                                                       errnoText(EBUSY))});
            return;
        }
        m_started = true;
        m_continuation = std::move(completion);
        if (m_cancellationRequested) {
            // Cancelled before the start: the child is never launched.
            m_completed = true;
            Completion done = std::move(m_continuation);
            // A moved-from std::function has an unspecified value, so it is cleared explicitly;
            // tryFinish() and failLaunch() read an empty continuation as nothing left to deliver.
            m_continuation = nullptr;
            guard.unlock();
            deliver(ProcessRunError{ProcessRunError::Kind::Cancelled, 0,
                                    QStringLiteral("操作已取消。")},
                    std::move(done));
            return;
        }
    }
    start();
}

void ProcessCommandRunner::start()
{
    if (m_readFd < 0 || m_writeFd < 0) {
        failLaunch(EMFILE);
        return;
    }

    const QByteArray executable = QFile::encodeName(m_executable);
    std::vector<QByteArray> argStorage;
    // By convention argv[0] is the program itself; the caller's arguments follow from argv[1].
    argStorage.push_back(executable);
    for (const QString &argument : m_arguments)
        argStorage.push_back(argument.toUtf8());
    std::vector<char *> argv = pointerList(argStorage);

    std::vector<QByteArray> envStorage;
    std::vector<char *> envp;
    // Without an environment of its own the child inherits this program's. A given one replaces it
    // entirely: an empty QProcessEnvironment yields a list holding just the null terminator.
    char **envPointer = environ;
    if (m_environment) {
        for (const QString &key : m_environment->keys())
            envStorage.push_back(key.toUtf8() + '=' + m_environment->value(key).toUtf8());
        envp = pointerList(envStorage);
        envPointer = envp.data();
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    // The pipe's own descriptors are close-on-exec, but the copies made by dup2 are not, so the
    // child keeps the pipe only as its standard output and, below, standard error.
    posix_spawn_file_actions_adddup2(&actions, m_writeFd, STDOUT_FILENO);
    if (m_discardsStandardError)
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    else
        posix_spawn_file_actions_adddup2(&actions, m_writeFd, STDERR_FILENO);
    QByteArray directory;
    if (m_currentDirectory) {
        directory = QFile::encodeName(*m_currentDirectory);
        posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    }

    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A process group of its own, no blocked signals, and the signals this program
    // handles or ignores back at their defaults.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK
                                              | POSIX_SPAWN_SETSIGDEF);
    // Group 0 means a new group whose id is the child's own pid. That is why m_pid can be passed
    // to signalGroup() later.
    posix_spawnattr_setpgroup(&attributes, 0);
    sigset_t mask;
    sigemptyset(&mask);
    posix_spawnattr_setsigmask(&attributes, &mask);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int signal : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGCHLD, SIGUSR1, SIGUSR2,
                       SIGALRM, SIGTSTP, SIGTTIN, SIGTTOU, SIGXFSZ})
        sigaddset(&defaults, signal);
    posix_spawnattr_setsigdefault(&attributes, &defaults);

    pid_t pid = 0;
    // posix_spawn returns the error number directly instead of setting errno, and it does not
    // search PATH for the executable.
    const int rc = ::posix_spawn(&pid, executable.constData(), &actions, &attributes,
                                 argv.data(), envPointer);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(m_writeFd);
    // The parent's write end has to be closed after the spawn: while it stayed open, the reader
    // would never see end of file and the run would never finish.
    m_writeFd = -1;

    if (rc != 0) {
        failLaunch(rc);
        return;
    }

    auto self = shared_from_this();
    bool cancelAgain = false;
    {
        // Storing the pid and reading the cancellation flag under one lock leaves no gap. A
        // cancel() that came earlier found no pid and is repeated below; one that comes later sees
        // the pid and signals the group itself.
        std::lock_guard guard(m_stateLock);
        m_pid = pid;
        cancelAgain = m_cancellationRequested;
    }
    liveRunners().add(self);
    // Each thread's lambda holds a shared pointer, so the runner outlives the caller's pointer
    // until both loops have returned.
    std::thread([self] { self->drainLoop(); }).detach();
    std::thread([self] { self->waitLoop(); }).detach();
    // A cancel that arrived while there was no child to signal yet.
    if (cancelAgain)
        cancel();
}

// Ends a run that has no child. No reader or waiter thread exists at this point, so the read end
// is closed here and the completion runs on the thread that called run().
void ProcessCommandRunner::failLaunch(int errorNumber)
{
    if (m_readFd >= 0) {
        ::close(m_readFd);
        m_readFd = -1;
    }
    Completion done;
    {
        std::lock_guard guard(m_stateLock);
        if (m_completed || !m_continuation)
            return;
        m_completed = true;
        done = std::move(m_continuation);
        m_continuation = nullptr;
    }
    deliver(ProcessRunError{ProcessRunError::Kind::LaunchFailed, errorNumber,
                            QStringLiteral("%1：%2").arg(m_executable, errnoText(errorNumber))},
            std::move(done));
}

void ProcessCommandRunner::drainLoop()
{
    QByteArray chunk(64 * 1024, Qt::Uninitialized);
    for (;;) {
        // Reading goes on even when the buffer is already dropping old output; otherwise the pipe
        // would fill up and the child would block in its writes.
        const ssize_t n = ::read(m_readFd, chunk.data(), chunk.size());
        if (n > 0) {
            m_buffer.append(chunk.constData(), n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // end of file: the child and everything that inherited the pipe closed it
    }
    ::close(m_readFd);
    m_readFd = -1;
    {
        std::lock_guard guard(m_stateLock);
        m_drainFinished = true;
    }
    tryFinish();
}

void ProcessCommandRunner::waitLoop()
{
    pid_t pid;
    {
        std::lock_guard guard(m_stateLock);
        pid = m_pid;
    }
    // First wait without reaping: while the child is a zombie its id cannot be reused,
    // so a cancel may still signal it safely. Mark it exited, then reap it.
    siginfo_t info = {};
    while (::waitid(P_PID, pid, &info, WEXITED | WNOWAIT) == -1 && errno == EINTR) {
    }
    {
        std::lock_guard guard(m_stateLock);
        m_leaderExited = true;
    }
    int status = 0;
    pid_t reaped;
    do {
        reaped = ::waitpid(pid, &status, 0);
    } while (reaped == -1 && errno == EINTR);

    // A child that calls exit(3) gives 3 and one ended by SIGTERM gives 15. The -1 remains only if
    // neither wait could tell how the child ended.
    qint32 code = -1;
    if (reaped == pid) {
        if (WIFEXITED(status))
            code = WEXITSTATUS(status);
        else if (WIFSIGNALED(status))
            code = WTERMSIG(status);
    } else if (info.si_pid == pid) {
        // Someone else reaped it; fall back to what the first wait saw.
        code = info.si_status;
    }
    {
        std::lock_guard guard(m_stateLock);
        m_terminationStatus = code;
    }
    tryFinish();
}

// Called by both loops, in either order. The first call finds the other half missing and returns;
// the second finds both and takes the continuation under the lock, so the result is delivered
// once. A run cancelled after its launch also ends here, with a result rather than a Cancelled
// error.
void ProcessCommandRunner::tryFinish()
{
    Completion done;
    qint32 status = 0;
    {
        std::lock_guard guard(m_stateLock);
        if (m_completed || !m_drainFinished || !m_terminationStatus || !m_continuation)
            return;
        m_completed = true;
        done = std::move(m_continuation);
        m_continuation = nullptr;
        status = *m_terminationStatus;
    }
    liveRunners().remove(this);
    // The reader has finished by now, so nothing is appended between taking the bytes and asking
    // whether older ones were dropped.
    const QByteArray bytes = m_buffer.snapshot();
    ProcessCommandResult result;
    result.exitCode = status;
    result.output = QString::fromUtf8(bytes);
    result.wasTruncated = m_buffer.wasTruncated();
    deliver(result, std::move(done));
}

// Callers must not hold m_stateLock here: the completion may call cancel() or processId(), which
// take that same non-recursive mutex.
void ProcessCommandRunner::deliver(const ProcessRunOutcome &outcome, Completion completion)
{
    if (completion)
        completion(outcome);
}

void ProcessCommandRunner::cancel()
{
    {
        std::lock_guard guard(m_stateLock);
        // The flag is set even when there is nothing to signal. Before run() it makes run() report
        // Cancelled without a launch; during the spawn it makes start() call cancel() again.
        m_cancellationRequested = true;
        if (m_completed || m_pid == 0)
            return;
        // While the child has not been reaped its id still names its group. After it
        // exited, members of its group (background jobs) may still hold the pipe; the
        // group id cannot be reused while any of them lives.
        if (!m_leaderExited || !m_drainFinished)
            signalGroup(m_pid, SIGTERM);
        else
            return;
    }
    // The delay runs on a thread of its own so that cancel() returns at once; the captured pointer
    // keeps the runner alive until the check has been made.
    auto self = shared_from_this();
    std::thread([self] {
        std::this_thread::sleep_for(forcedKillDelay);
        self->forcedKillCheck();
    }).detach();
}

// Looks at the state afresh after the delay. If the group ended 100 ms after SIGTERM, m_completed
// is normally set by now and no SIGKILL is sent.
void ProcessCommandRunner::forcedKillCheck()
{
    std::lock_guard guard(m_stateLock);
    if (m_completed || m_pid == 0)
        return;
    if (!m_leaderExited || !m_drainFinished)
        signalGroup(m_pid, SIGKILL);
}

ProcessRunOutcome ProcessCommandRunner::runAndWait(std::stop_token stop)
{
    std::mutex lock;
    std::condition_variable done;
    std::optional<ProcessRunOutcome> outcome;
    // If a stop was already requested, this constructor calls cancel() right away. Registering
    // before run() means the child is then never launched and the wait below ends immediately.
    std::stop_callback onStop(stop, [this] { cancel(); });
    run([&](const ProcessRunOutcome &value) {
        // Notifying while the lock is held keeps the waiting thread from returning, and so
        // destroying these local variables, before notify_all() is done with them.
        std::lock_guard guard(lock);
        outcome = value;
        done.notify_all();
    });
    std::unique_lock guard(lock);
    done.wait(guard, [&] { return outcome.has_value(); });
    return *outcome;
}

// Asks all groups to end first and waits afterwards, so the runs share one grace period instead of
// adding theirs up. It returns after the last SIGKILL without waiting for the completions.
void ProcessCommandRunner::terminateAllRunning(std::chrono::milliseconds grace)
{
    auto runners = liveRunners().all();
    for (const auto &runner : runners)
        runner->cancel();
    const auto deadline = std::chrono::steady_clock::now() + grace;
    // Lists the runners whose child is alive or whose pipe is still held open. Each state lock is
    // taken briefly, so the reader and waiter threads can make progress between two polls.
    auto unfinished = [&runners] {
        std::vector<std::shared_ptr<ProcessCommandRunner>> left;
        for (const auto &runner : runners) {
            std::lock_guard guard(runner->m_stateLock);
            if (!runner->m_completed && (!runner->m_leaderExited || !runner->m_drainFinished))
                left.push_back(runner);
        }
        return left;
    };
    while (!unfinished().empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The list is computed again, so a group that ended during the last pause is not signalled.
    for (const auto &runner : unfinished()) {
        std::lock_guard guard(runner->m_stateLock);
        signalGroup(runner->m_pid, SIGKILL);
    }
}

ProcessRunOutcome runProcess(const QString &executablePath, const QStringList &arguments,
                             const std::optional<QString> &currentDirectory,
                             const std::optional<QProcessEnvironment> &environment,
                             qsizetype maxOutputBytes, std::stop_token stop)
{
    auto runner = ProcessCommandRunner::create(executablePath, arguments, currentDirectory,
                                               environment, maxOutputBytes);
    return runner->runAndWait(stop);
}
