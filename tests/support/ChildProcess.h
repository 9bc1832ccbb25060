#pragma once
// A child process for tests: started in a process group of its own (killed with it), dies
// with the test process, standard output captured line by line.

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>

namespace kvtest {

class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess &) = delete;
    ChildProcess &operator=(const ChildProcess &) = delete;

    // Starts program (searched in PATH) with args and the given environment (name=value
    // list; empty: inherit). extraFd3: when >= 0, that descriptor becomes the child's fd 3.
    bool start(const QString &program, const QStringList &args, const QStringList &environment = {},
               int extraFd3 = -1);
    // Sends the child's standard error to /dev/null (set before start()).
    void setDiscardStderr(bool discard) { m_discardStderr = discard; }
    qint64 pid() const { return m_pid; }
    bool isRunning();
    // SIGTERM to the group, SIGKILL after graceMs; reaps the child.
    void stop(int graceMs = 1000);
    // SIGKILL to the child alone (to see what its death leaves behind).
    void killHard();
    // Waits for the exit; the exit code, or -1 on a signal or timeout.
    int waitForExit(int timeoutMs);

    // The next full output line within timeoutMs (without the newline); false on timeout
    // or end of output. While waiting, Qt events are processed so our own services keep
    // working.
    bool readLine(QString *line, int timeoutMs);
    // Reads lines until one satisfies pred; the line is returned through *line.
    bool waitForLine(const std::function<bool(const QString &)> &pred, int timeoutMs, QString *line = nullptr);
    // All lines read so far.
    const QStringList &lines() const { return m_lines; }

private:
    bool fillBuffer(int timeoutMs);

    qint64 m_pid = -1;
    int m_out = -1;
    QByteArray m_buffer;
    QStringList m_lines;
    bool m_exited = false;
    int m_exitCode = -1;
    bool m_eof = false;
    bool m_discardStderr = false;
};

} // namespace kvtest
