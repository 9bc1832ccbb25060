// Cold start of Kestavon: from the exec of a fresh process to the wake controllers armed
// and the tray icon docked in a tray host, measured over several starts on a private X
// desktop (Xvfb, openbox, trayer) that the benchmark starts and ends itself. Then the
// idle cost of the real program: CPU time over an idle period and resident memory.
//
//   shell_cold_start [runs=10] [idle-seconds=10] [path-to-kestavon]
//
// Prints figures; it is not a test.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "app/KestavonApp.h"
#include "app/MenuBarController.h"
#include "support/BenchDesktop.h"

namespace {

// In the child: the program's own start-up, timed from the parent's spawn.
int runChild(int argc, char **argv)
{
    // The parent puts its own clock reading in this variable just before it starts the child. Both
    // sides read CLOCK_MONOTONIC, so the differences below also hold the time to create the
    // process and load its libraries.
    const qint64 spawned = qEnvironmentVariable("KV_BENCH_SPAWNED_US").toLongLong();
    QApplication app(argc, argv);
    const qint64 appReady = monotonicMicros();
    KestavonApp::configureApplication();
    KestavonApp kestavon;
    // Nothing is printed on this way out, so the parent finds no three figures and leaves the run
    // out.
    if (!kestavon.claimSingleInstance())
        return 2;
    qint64 armed = 0;
    qint64 tray = 0;
    // Connected before launch(), so the signal is caught even if it comes while launch() is still
    // running.
    QObject::connect(&kestavon, &KestavonApp::didFinishLaunching, [&] { armed = monotonicMicros(); });
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QSystemTrayIcon *icon = MenuBarController::shared().trayIcon();
        // The icon counts as docked once it reports a non-empty rectangle. `!tray` keeps the first
        // such moment, and the 1 ms poll sets how finely it is known.
        if (!tray && icon && icon->geometry().isValid() && !icon->geometry().isEmpty())
            tray = monotonicMicros();
        if (armed && tray)
            app.quit();
    });
    poll.start(1);
    // Ends the run if a milestone never comes. Its time is then still 0 and goes out as -1, which
    // the parent does not add to the samples.
    QTimer::singleShot(10000, &app, &QCoreApplication::quit);
    kestavon.launch();
    app.exec();
    std::printf("%lld %lld %lld\n", (appReady - spawned), armed ? armed - spawned : -1LL,
                tray ? tray - spawned : -1LL);
    // _exit() does not flush stdio, and output to a pipe is buffered, so without this the parent
    // would get no figures.
    std::fflush(stdout);
    ::_exit(0);   // skip the shut-down: only the start is measured here
}

long procField(qint64 pid, int field)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // The process name stands in parentheses and may itself hold spaces or ")", so the split
    // begins after the last ")". The first part is then field 3, which makes field 14 index 11.
    const QByteArray line = f.readAll();
    const QList<QByteArray> parts = line.mid(line.lastIndexOf(')') + 2).split(' ');
    return parts.value(field - 3).toLong();
}

long rssKiB(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:   5120 kB" is cut to "5120 kB" and gives 5120.
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    // The benchmark starts itself again as the child. This comes before any application object is
    // made, because runChild() creates its own QApplication.
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return runChild(argc, argv);

    QCoreApplication app(argc, argv);
    // atoi() gives 0 for text that is no number, which max() lifts to 1.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 10;
    const int idleSeconds = argc > 2 ? std::max(1, atoi(argv[2])) : 10;
    QString kestavon = argc > 3 ? QString::fromLocal8Bit(argv[3])
                                : QCoreApplication::applicationDirPath() + "/../src/kestavon";

    // Declared before the idle program's QProcess, so it is destroyed after it and the display
    // outlives its client.
    BenchDesktop desktop;
    if (!desktop.startWithTray())
        return 1;
    QTemporaryDir warmHome;
    QList<double> appMs, armedFresh, trayFresh, armedWarm, trayWarm;
    // Even turns get a new home and odd turns share warmHome, so runs=10 makes 20 starts, ten of
    // each kind, and a drift in machine load touches both alike.
    for (int i = 0; i < runs * 2; ++i) {
        const bool fresh = i % 2 == 0;
        // Declared before `child`, so the QProcess goes first and ends a child still running
        // before its home folder is removed.
        QTemporaryDir freshHome;
        QProcess child;
        QProcessEnvironment env = programEnvironment(desktop, fresh ? freshHome.path() : warmHome.path());
        env.insert("KV_BENCH_SPAWNED_US", QString::number(monotonicMicros()));
        child.setProcessEnvironment(env);
        child.start(QCoreApplication::applicationFilePath(), {"--child"});
        child.waitForFinished(20000);
        // For "120000 250000 -1" the samples are 120 ms and 250 ms, with none for the tray. Empty
        // output splits into one part and is skipped.
        const QList<QByteArray> f = child.readAllStandardOutput().trimmed().split(' ');
        if (f.size() != 3)
            continue;
        appMs.append(f.at(0).toDouble() / 1000);
        if (f.at(1).toLongLong() > 0)
            (fresh ? armedFresh : armedWarm).append(f.at(1).toDouble() / 1000);
        if (f.at(2).toLongLong() > 0)
            (fresh ? trayFresh : trayWarm).append(f.at(2).toDouble() / 1000);
    }
    std::printf("Cold start (exec of a new process to ...), goal under 300 ms\n");
    printMedianLine("QApplication ready", appMs);
    printMedianLine("wake armed, first start", armedFresh);
    printMedianLine("tray icon docked, first start", trayFresh);
    printMedianLine("wake armed, later start", armedWarm);
    printMedianLine("tray icon docked, later start", trayWarm);

    // The real program, idle: CPU time over the idle period after it settled.
    QTemporaryDir idleHome;
    QProcess program;
    program.setProcessEnvironment(programEnvironment(desktop, idleHome.path()));
    program.setStandardOutputFile(QProcess::nullDevice());
    program.setStandardErrorFile(QProcess::nullDevice());
    program.start(kestavon);
    if (!program.waitForStarted(5000)) {
        std::fprintf(stderr, "could not start %s\n", qPrintable(kestavon));
        return 1;
    }
    // Lets the start-up work pass, so that it does not count as idle cost.
    QThread::sleep(3);
    const long ticksPerSecond = sysconf(_SC_CLK_TCK);
    // Fields 14 and 15 are user and system time in clock ticks. At 100 ticks a second, a
    // difference of 5 over 10 s is 0.05 s, or 0.5 % of a core.
    const long before = procField(program.processId(), 14) + procField(program.processId(), 15);
    QThread::sleep(idleSeconds);
    const long after = procField(program.processId(), 14) + procField(program.processId(), 15);
    const double cpuSeconds = double(after - before) / ticksPerSecond;
    std::printf("Idle over %d s: CPU %.2f s (%.2f %% of one core), goal 0 %%\n", idleSeconds, cpuSeconds,
                100.0 * cpuSeconds / idleSeconds);
    std::printf("Resident memory idle, settings window and manual open: %.1f MB, goal under 50 MB\n",
                rssKiB(program.processId()) / 1024.0);
    // The user closes both windows (through the window manager); the tray item stays.
    QProcessEnvironment xenv = QProcessEnvironment::systemEnvironment();
    xenv.insert("DISPLAY", desktop.display);
    for (const char *name : {"^用户手册$", "^Kestavon$"}) {
        QProcess find;
        find.setProcessEnvironment(xenv);
        find.start("xdotool", {"search", "--onlyvisible", "--name", QString::fromUtf8(name)});
        find.waitForFinished(5000);
        // The search prints one window id to a line and the first is taken. No match leaves it
        // empty, and that window is skipped.
        const QString id = QString::fromUtf8(find.readAllStandardOutput()).split('\n').first().trimmed();
        if (id.isEmpty())
            continue;
        QProcess close;
        close.setProcessEnvironment(xenv);
        // xdotool runs these as one chain. --sync holds the key back until the window is active,
        // otherwise alt+F4 could reach another one.
        close.start("xdotool", {"windowactivate", "--sync", id, "key", "alt+F4"});
        close.waitForFinished(5000);
    }
    QThread::sleep(2);
    std::printf("Resident memory idle, windows closed: %.1f MB\n", rssKiB(program.processId()) / 1024.0);
    program.terminate();
    program.waitForFinished(10000);
    return 0;
}
