// Puts the monitor's figures next to those of the system's own tools, taken over the same
// second: `vmstat 1 2` and `top -bn2 -d1` run while the sampler takes its two samples a
// second apart; `free -b` and `df -B1 /` run right after the second sample. Prints both.
//
//   systemmonitor_compare
#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <cstdio>

#include "actions/SystemMonitorService.h"

namespace {

// The caller owns the process and hands it to finish(), which deletes it. Error text is merged
// into the output, so a tool's complaint shows up among the printed figures.
QProcess *start(const QString &program, const QStringList &args)
{
    auto *p = new QProcess;
    p->setProcessChannelMode(QProcess::MergedChannels);
    p->start(program, args);
    return p;
}

QString finish(QProcess *p)
{
    // Waits 10 s at most; the delete below then kills a tool that is still running.
    p->waitForFinished(10000);
    const QString out = QString::fromLocal8Bit(p->readAll());
    delete p;
    return out;
}

QString lastLinesMatching(const QString &text, const QString &prefix)
{
    QString found;
    // Each match overwrites the one before, so the last stays. `top -bn2` prints its summary
    // twice, and the second covers the measured second. Without a match the result is empty.
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (line.trimmed().startsWith(prefix))
            found = line;
    return found;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    SystemMonitorSampler sampler;
    // The first line of vmstat averages since boot; the second covers the second that the sampler
    // measures.
    QProcess *vmstat = start(QStringLiteral("vmstat"), {QStringLiteral("-n"), QStringLiteral("1"), QStringLiteral("2")});
    QProcess *top = start(QStringLiteral("top"), {QStringLiteral("-bn2"), QStringLiteral("-d1")});
    // Both tools must be running before the first sample, so that their interval and the sampler's
    // overlap.
    vmstat->waitForStarted();
    top->waitForStarted();
    sampler.sample();
    QThread::msleep(1000);
    sampler.sample();
    // These two show a state at one moment, so they run straight after the second sample, before
    // the waits for vmstat and top could delay them.
    const QString free = finish(start(QStringLiteral("free"), {QStringLiteral("-b")}));
    const QString df = finish(start(QStringLiteral("df"), {QStringLiteral("-B1"), QStringLiteral("/")}));
    const QString vm = finish(vmstat);
    const QString topOut = finish(top);

    // A value text may hold a line break; two spaces in its place keep each group of figures on
    // one printed line.
    auto text = [&](MonitorMetric m) { return SystemMonitorService::valueText(m, sampler).replace('\n', "  "); };
    std::printf("== Kestavon monitor (two samples 1 s apart)\n");
    std::printf("cpu %s  memory %s  swap %s  disk space %s\n", qPrintable(text(MonitorMetric::cpuUsage)),
                qPrintable(text(MonitorMetric::memoryUsage)), qPrintable(text(MonitorMetric::swapUsage)),
                qPrintable(text(MonitorMetric::diskSpace)));
    // The sampler holds these as fractions, so 0.1234 prints as 12.34 %. The extra decimals allow
    // a closer comparison than the texts above.
    std::printf("cpu %.2f %%  memory %.3f %%  swap %.3f %%  disk space %.3f %%\n", sampler.cpuUsage * 100,
                sampler.memoryUsage * 100, sampler.swapUsage * 100, sampler.diskSpaceUsage * 100);
    std::printf("network down %.0f B/s up %.0f B/s (%s)\n", sampler.downloadSpeed, sampler.uploadSpeed,
                qPrintable(text(MonitorMetric::networkTraffic)));
    std::printf("disk read %.0f B/s write %.0f B/s (%s)\n", sampler.diskReadSpeed, sampler.diskWriteSpeed,
                qPrintable(text(MonitorMetric::diskIO)));
    std::printf("temperature %s  thermal %s  power %s  battery %s\n", qPrintable(text(MonitorMetric::cpuTemperature)),
                qPrintable(text(MonitorMetric::thermalState)), qPrintable(text(MonitorMetric::systemPower)),
                qPrintable(text(MonitorMetric::batteryLevel)));
    std::printf("\n== top (second iteration)\n%s\n", qPrintable(lastLinesMatching(topOut, QStringLiteral("%Cpu"))));
    std::printf("\n== vmstat 1 2 (second line: the same second; bi/bo in KiB/s)\n%s\n", qPrintable(vm.trimmed()));
    std::printf("\n== free -b\n%s\n== df -B1 /\n%s", qPrintable(free.trimmed()), qPrintable(df));
    return 0;
}
