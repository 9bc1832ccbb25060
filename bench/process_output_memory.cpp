// Runs a script that prints a large amount of output (default 50 MB) through the process
// runner with the 1 MiB bound scripts use, and prints the peak resident memory before and
// after, the kept size and the time taken. Usage: process_output_memory [megabytes]
#include "actions/ProcessCommandRunner.h"

#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

long statusKiB(const char *field)
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(field))
            return line.mid(qstrlen(field)).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    const long megabytes = argc > 1 ? std::atol(argv[1]) : 50;
    const long before = statusKiB("VmHWM:");
    const auto start = std::chrono::steady_clock::now();
    const QString script = QStringLiteral("head -c %1 /dev/urandom | base64").arg(megabytes * 1000 * 1000 * 3 / 4);
    const ProcessRunOutcome outcome = runProcess(QStringLiteral("/bin/sh"),
                                                 {QStringLiteral("-c"), script}, std::nullopt,
                                                 std::nullopt, 1024 * 1024);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long after = statusKiB("VmHWM:");
    if (!outcome.isResult()) {
        std::printf("run failed: %s\n", qPrintable(outcome.error().description));
        return 1;
    }
    std::printf("output written by the script: about %ld MB\n", megabytes);
    std::printf("kept: %lld characters, truncated: %s\n",
                static_cast<long long>(outcome.result().output.size()),
                outcome.result().wasTruncated ? "yes" : "no");
    std::printf("peak resident memory: %ld KiB before, %ld KiB after (growth %ld KiB)\n", before,
                after, after - before);
    std::printf("time: %.2f s (%.0f MB/s)\n", seconds, megabytes / seconds);
    return 0;
}
