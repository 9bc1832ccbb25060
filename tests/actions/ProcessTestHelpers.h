/*
 * Lets a test watch child processes from outside: it reads /proc for the members of a process
 * group, polls a condition up to a deadline, and turns a runner's callback into a future. A test
 * can start a run, poll the captured output for some text, then take the outcome from the future.
 */
#pragma once
// Helpers for tests that run real child processes.
#include "actions/ProcessCommandRunner.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <vector>

#include <sys/types.h>

namespace kvtest {

// Process ids of the living (non-zombie) processes whose process group is `pgid`.
inline std::vector<pid_t> livingProcessesInGroup(pid_t pgid)
{
    std::vector<pid_t> found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool ok = false;
        const pid_t pid = entry.toInt(&ok);
        if (!ok)
            continue;
        QFile stat(QStringLiteral("/proc/%1/stat").arg(entry));
        // A process may end between the listing and this open; it is then simply left out.
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        // The command name stands in parentheses and may itself hold spaces or ')', so the split
        // starts after the last one: "7 (a) b) S 1 7" leaves "S 1 7".
        const qsizetype close = text.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = text.mid(close + 2).split(' ');
        // fields: state ppid pgrp ...
        if (fields.size() < 3)
            continue;
        if (fields[0] == "Z" || fields[0] == "X")
            continue;
        if (fields[2].toInt() == pgid)
            found.push_back(pid);
    }
    return found;
}

inline bool waitUntil(const std::function<bool()> &condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(20))
{
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the clock, so it runs at least once, and one that turns true
    // during the last sleep still counts.
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Starts the run and hands back a future of its outcome.
inline std::future<ProcessRunOutcome> startRun(const std::shared_ptr<ProcessCommandRunner> &runner)
{
    // A promise can only be moved; holding it by shared pointer keeps the lambda copyable. The
    // callback must come once, since a second set_value throws.
    auto promise = std::make_shared<std::promise<ProcessRunOutcome>>();
    auto future = promise->get_future();
    runner->run([promise](const ProcessRunOutcome &outcome) { promise->set_value(outcome); });
    return future;
}

inline bool outputContains(const std::shared_ptr<ProcessCommandRunner> &runner,
                           const QByteArray &needle)
{
    return runner->outputBuffer().snapshot().contains(needle);
}

} // namespace kvtest
