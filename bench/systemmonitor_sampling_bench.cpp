// What the system monitor costs: processor time of one sample of every source on this
// machine, the share of one core that sampling once a second takes with the service's own
// timer, and what an idle service does (nothing). Prints figures; asserts nothing.
//
//   systemmonitor_sampling_bench [samples=2000] [service-seconds=10] [root=/]
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <numeric>
#include <sys/resource.h>
#include <vector>

#include "actions/SystemMonitorService.h"
#include "platform/linux/SystemMetricsReader.h"

namespace {

double threadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double processCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// Runs the event loop for the given time and returns the process CPU time it took.
double runLoop(QCoreApplication &app, int milliseconds)
{
    const double before = processCpuSeconds();
    QTimer::singleShot(milliseconds, &app, &QCoreApplication::quit);
    app.exec();
    return processCpuSeconds() - before;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int samples = argc > 1 ? std::max(10, atoi(argv[1])) : 2000;
    const int serviceSeconds = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    const QString root = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QStringLiteral("/");

    auto reader = std::make_shared<SystemMetricsReader>(root);

    // 1. One sample, in a tight loop.
    SystemMonitorSampler sampler(reader);
    sampler.sample();
    std::vector<double> cpu;
    cpu.reserve(samples);
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < samples; ++i) {
        const double t0 = threadCpuSeconds();
        sampler.sample();
        cpu.push_back((threadCpuSeconds() - t0) * 1e6);
    }
    const double wallPerSample = double(wall.nsecsElapsed()) / 1e3 / samples;
    std::sort(cpu.begin(), cpu.end());
    const double mean = std::accumulate(cpu.begin(), cpu.end(), 0.0) / cpu.size();
    std::printf("root %s, %d samples\n", qPrintable(root), samples);
    std::printf("one sample: CPU time mean %.1f us, median %.1f us, p99 %.1f us, max %.1f us; wall %.1f us\n",
                mean, cpu[cpu.size() / 2], cpu[cpu.size() * 99 / 100], cpu.back(), wallPerSample);
    std::printf("at one sample per second: %.4f %% of one core (sampling alone)\n", mean / 1e6 * 100);

    // 2. The service as the overlay uses it: held for a while, its own 1 s timer.
    SystemMonitorService service{SystemMonitorSampler(reader)};
    int ticks = 0;
    QObject::connect(&service, &SystemMonitorService::tickChanged, [&] { ++ticks; });

    const double idleCpu = runLoop(app, serviceSeconds * 1000);
    std::printf("idle service, %d s: %d samples, process CPU %.4f s (%.4f %% of one core)\n",
                serviceSeconds, ticks, idleCpu, idleCpu / serviceSeconds * 100);

    ticks = 0;
    service.acquire();
    const double heldCpu = runLoop(app, serviceSeconds * 1000);
    std::printf("held service, %d s: %d samples, process CPU %.4f s (%.4f %% of one core, %.1f us per sample)\n",
                serviceSeconds, ticks, heldCpu, heldCpu / serviceSeconds * 100, heldCpu / std::max(1, ticks) * 1e6);

    service.release();
    ticks = 0;
    const double afterCpu = runLoop(app, 2500);
    std::printf("after the last release, 2.5 s: %d samples, timer running: %s, process CPU %.4f s\n", ticks,
                service.isSampling() ? "yes" : "no", afterCpu);
    return 0;
}
