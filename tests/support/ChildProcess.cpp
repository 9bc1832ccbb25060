/*
 * Runs a program with its standard output on a pipe and hands that output back line by line.
 * start() forks and keeps the pid and the read end; readLine() cuts lines out of m_buffer, which
 * fillBuffer() refills from the pipe, and waitForLine() filters what readLine() yields.
 * isRunning() and waitForExit() both reap without blocking and record the result in m_exited and
 * m_exitCode, so either may be the one that notices the exit. stop() ends the whole group and
 * closes the pipe; the destructor relies on it.
 */
#include "support/ChildProcess.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace kvtest {

ChildProcess::~ChildProcess()
{
    stop(500);
}

bool ChildProcess::start(const QString &program, const QStringList &args, const QStringList &environment,
                         int extraFd3)
{
    const QString path = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        return false;
    int pipeFds[2];
    // Close-on-exec keeps the original pipe ends out of the executed program; only the copy dup2
    // puts on descriptor 1 survives. A stray write end held elsewhere would delay end of output.
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return false;
    // Everything the child needs is prepared before fork: after it only async-signal-safe
    // calls are made.
    QList<QByteArray> argBytes{path.toLocal8Bit()};
    for (const QString &a : args)
        argBytes << a.toLocal8Bit();
    std::vector<char *> argv;
    // These pointers lead into argBytes, so the list must stay alive and unchanged until execve.
    for (QByteArray &b : argBytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    QList<QByteArray> envBytes;
    for (const QString &e : environment)
        envBytes << e.toLocal8Bit();
    std::vector<char *> envp;
    for (QByteArray &b : envBytes)
        envp.push_back(b.data());
    envp.push_back(nullptr);
    char **childEnv = environment.isEmpty() ? environ : envp.data();
    const QByteArray exe = path.toLocal8Bit();
    const pid_t parent = ::getpid();
    const bool discardStderr = m_discardStderr;

    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        return false;
    }
    // Parent and child both call setpgid, so the group exists whichever runs first.
    if (pid == 0) {
        ::setpgid(0, 0);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, no death signal would come; a changed
        // parent pid reveals that.
        if (::getppid() != parent)
            ::_exit(127);
        const int devnull = ::open("/dev/null", O_RDONLY);
        ::dup2(devnull, 0);
        ::dup2(pipeFds[1], 1);
        if (discardStderr)
            ::dup2(::open("/dev/null", O_WRONLY), 2);
        if (extraFd3 >= 0)
            ::dup2(extraFd3, 3); // dup2 clears close-on-exec
        // The signal mask survives fork and exec, so a SIGTERM blocked in the test would stay
        // blocked in the child.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::execve(exe.constData(), argv.data(), childEnv);
        ::_exit(127);
    }
    ::setpgid(pid, pid);
    ::close(pipeFds[1]);
    m_pid = pid;
    m_out = pipeFds[0];
    m_exited = false;
    m_eof = false;
    m_buffer.clear();
    // True only means the fork worked: a failed execve shows up later as exit code 127.
    return true;
}

bool ChildProcess::isRunning()
{
    if (m_pid <= 0 || m_exited)
        return false;
    int status = 0;
    const pid_t r = ::waitpid(static_cast<pid_t>(m_pid), &status, WNOHANG);
    if (r == m_pid) {
        m_exited = true;
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return false;
    }
    return true;
}

int ChildProcess::waitForExit(int timeoutMs)
{
    if (m_pid <= 0)
        return -1;
    if (m_exited)
        return m_exitCode;
    QElapsedTimer t;
    t.start();
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(static_cast<pid_t>(m_pid), &status, WNOHANG);
        if (r == m_pid) {
            m_exited = true;
            m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return m_exitCode;
        }
        if (r < 0)
            return -1;
        if (t.elapsed() > timeoutMs)
            return -1;
        ::usleep(5000);
    }
}

void ChildProcess::killHard()
{
    if (m_pid > 0 && !m_exited) {
        ::kill(static_cast<pid_t>(m_pid), SIGKILL);
        waitForExit(5000);
    }
}

void ChildProcess::stop(int graceMs)
{
    if (m_pid > 0) {
        const pid_t group = static_cast<pid_t>(m_pid);
        if (!m_exited) {
            ::kill(-group, SIGTERM);
            // -1 means a timeout or death by signal, and m_exited tells them apart: a child that
            // SIGTERM ended is already reaped and skips this branch.
            if (waitForExit(graceMs) < 0 && !m_exited) {
                ::kill(-group, SIGKILL);
                waitForExit(5000);
            }
        }
        // Whatever the child left in its group goes too.
        ::kill(-group, SIGKILL);
    }
    if (m_out >= 0)
        ::close(m_out);
    m_out = -1;
    // With the pid gone a second stop() does nothing, and waitForExit() returns -1, so ask for the
    // exit code first.
    m_pid = -1;
}

bool ChildProcess::fillBuffer(int timeoutMs)
{
    if (m_out < 0 || m_eof)
        return false;
    QElapsedTimer t;
    t.start();
    for (;;) {
        pollfd pfd{m_out, POLLIN, 0};
        // Short 10 ms polls let Qt events run in between. A hang-up also wakes poll, and the read
        // then returns 0.
        const int r = ::poll(&pfd, 1, 10);
        if (r > 0) {
            char buf[4096];
            const ssize_t n = ::read(m_out, buf, sizeof buf);
            if (n > 0) {
                m_buffer.append(buf, n);
                return true;
            }
            if (n == 0) {
                m_eof = true; // end of output
                return false;
            }
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (t.elapsed() >= timeoutMs)
            return false;
    }
}

bool ChildProcess::readLine(QString *line, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        // Buffered lines are served before the time check, even with a timeout of 0. From "ab\ncd"
        // this returns "ab", removes 3 bytes and leaves "cd" for the next call.
        const int nl = m_buffer.indexOf('\n');
        if (nl >= 0) {
            *line = QString::fromUtf8(m_buffer.left(nl));
            m_buffer.remove(0, nl + 1);
            m_lines << *line;
            return true;
        }
        const qint64 left = timeoutMs - t.elapsed();
        if (left <= 0)
            return false;
        if (!fillBuffer(static_cast<int>(left))) {
            if (m_eof && !m_buffer.isEmpty()) {
                // The output ended without a final newline: that is the last line.
                *line = QString::fromUtf8(m_buffer);
                m_buffer.clear();
                m_lines << *line;
                return true;
            }
            return false;
        }
    }
}

bool ChildProcess::waitForLine(const std::function<bool(const QString &)> &pred, int timeoutMs, QString *out)
{
    QElapsedTimer t;
    t.start();
    QString line;
    for (;;) {
        // All lines share one time limit: after 300 of 1000 ms, readLine() gets 700. Rejected
        // lines are consumed and remain only in m_lines.
        const qint64 left = timeoutMs - t.elapsed();
        if (left <= 0 || !readLine(&line, static_cast<int>(left)))
            return false;
        if (pred(line)) {
            if (out)
                *out = line;
            return true;
        }
    }
}

} // namespace kvtest
