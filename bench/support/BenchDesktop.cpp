/*
 * Runs a private X server with its clients and supplies the environments, clocks and printing for
 * measurements on it. The environment functions read the display name that start() fills in, so
 * start() has to succeed first. The process list owns what was started, server first, and the
 * destructor walks it backwards so that clients end before the server they are connected to.
 */
#include "BenchDesktop.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <ctime>

qint64 monotonicMicros()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // 5 s and 1,234,567 ns give 5,001,234; the rest below a microsecond is dropped.
    return qint64(ts.tv_sec) * 1000000 + ts.tv_nsec / 1000;
}

double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

void printMedianLine(const char *what, QList<double> ms)
{
    ms.removeIf([](double v) { return v < 0; });
    if (ms.isEmpty()) {
        std::printf("  %-40s no samples\n", what);
        return;
    }
    std::sort(ms.begin(), ms.end());
    // With an even count this is the upper of the two middle values: 10, 20, 30, 40 gives 30.
    std::printf("  %-40s median %7.1f ms   min %7.1f   max %7.1f   (%lld runs)\n", what, ms.at(ms.size() / 2),
                ms.first(), ms.last(), qlonglong(ms.size()));
}

bool BenchDesktop::start(QSize screen, const QList<QStringList> &setUp, const QList<QStringList> &clients,
                         int settleMs)
{
    auto *xvfb = new QProcess;
    // With -displayfd the server picks a free display itself and writes its number to descriptor
    // 1, its standard output, once it is ready for clients.
    xvfb->start(QStringLiteral("Xvfb"), {"-displayfd", "1", "-screen", "0",
                                         QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                                         "-nolisten", "tcp"});
    if (!xvfb->waitForStarted(5000)) {
        delete xvfb;
        return false;
    }
    // Listed before the display number is known, so the destructor also ends the server when
    // start() fails below.
    processes.append(xvfb);
    QByteArray out;
    QDeadlineTimer deadline(20000);
    // Output can arrive in pieces, and only the line break shows that the number is complete. "99"
    // and a line break become ":99".
    while (!out.contains('\n') && !deadline.hasExpired()) {
        xvfb->waitForReadyRead(100);
        out += xvfb->readAllStandardOutput();
    }
    if (!out.contains('\n'))
        return false;
    display = QStringLiteral(":") + QString::fromLatin1(out.trimmed());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", display);
    auto launch = [&](const QStringList &cmd) {
        auto *p = new QProcess;
        p->setProcessEnvironment(env);
        p->setStandardOutputFile(QProcess::nullDevice());
        p->setStandardErrorFile(QProcess::nullDevice());
        p->start(cmd.first(), cmd.mid(1));
        p->waitForStarted(5000);
        return p;
    };
    for (const QStringList &cmd : setUp) {
        QProcess *p = launch(cmd);
        p->waitForFinished(10000);
        // Deleting the QProcess also kills a set-up command still running after its 10 s.
        delete p;
    }
    for (const QStringList &cmd : clients)
        processes.append(launch(cmd));
    // The clients give no sign of being ready, so a fixed wait takes its place.
    QThread::msleep(settleMs);
    return true;
}

bool BenchDesktop::startWithTray()
{
    if (start({1600, 1000}, {},
              {{"openbox"},
               {"trayer", "--edge", "top", "--align", "right", "--widthtype", "request", "--height", "28"}},
              800))
        return true;
    std::fprintf(stderr, "could not start Xvfb, openbox and trayer\n");
    return false;
}

BenchDesktop::~BenchDesktop()
{
    for (auto it = processes.rbegin(); it != processes.rend(); ++it) {
        (*it)->terminate();
        if (!(*it)->waitForFinished(3000))
            (*it)->kill();
        (*it)->waitForFinished(1000);
        delete *it;
    }
}

QProcessEnvironment isolatedEnvironment(const BenchDesktop &desktop, const QString &home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("DISPLAY", desktop.display);
    env.insert("HOME", home);
    env.insert("XDG_DATA_HOME", home + "/data");
    env.insert("XDG_CONFIG_HOME", home + "/config");
    const QString runtime = home + "/runtime";
    QDir().mkpath(runtime);
    // The XDG rules want the runtime folder open to its owner alone.
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", runtime);
    return env;
}

QProcessEnvironment programEnvironment(const BenchDesktop &desktop, const QString &home)
{
    QProcessEnvironment env = isolatedEnvironment(desktop, home);
    // Replaces an inherited address, so the program does not join the bus of the real session.
    env.insert("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    // An inherited value such as "offscreen" would keep the program off the private display.
    env.remove("QT_QPA_PLATFORM");
    return env;
}
