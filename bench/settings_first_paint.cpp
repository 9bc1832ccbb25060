// How soon the settings window shows its first painted pixel after the program asks for
// it, at a first start (fresh data folder: the user manual opens too, with its videos) and
// at an everyday start (the manual was seen), taking turns so that the machine's load falls
// on both alike. The program is Kestavon's own start-up (KestavonApp, as main() runs it) in
// a child process on a private Xvfb desktop with openbox; this process watches the screen
// as a plain X client, as the wheel's latency probe does.
//
//   settings_first_paint [runs=5]
//
// For each start it notes
//   - asked:   the moment start-up asks for the windows (start-up finished + the 0.4 s delay);
//   - window:  the first pixel at a probe point inside the settings window that differs
//              from the desktop's background (a window mapped but not drawn yet shows black);
//   - painted: the first pixel there that is neither the background nor black;
// and prints asked -> painted (the goal: at most 150 ms), the main thread's processor time
// in that span (its share that the machine's load does not stretch), asked -> window, and
// exec -> painted. The probe point lies in the settings window's sidebar, beside the manual.
// Prints figures; it is not a test.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unistd.h>

#include "app/AppDelegate.h"
#include "app/KestavonApp.h"
#include "app/SettingsWindowController.h"
#include "support/BenchDesktop.h"

// Xlib's macros clash with Qt's headers: it comes last.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

constexpr int ScreenWidth = 1600;
constexpr int ScreenHeight = 1000;

// Nanoseconds the process's main thread has spent on a processor (schedstat), -1 if gone.
qint64 mainThreadCpuNs(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/task/%1/schedstat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    return f.readAll().split(' ').value(0).toLongLong();
}

// In the child: the program's own start-up. Prints when it asks for the windows, and
// quits when the parent closes its standard input.
int runChild(int argc, char **argv)
{
    QApplication app(argc, argv);
    KestavonApp::configureApplication();
    KestavonApp kestavon;
    if (!kestavon.claimSingleInstance())
        return 2;
    QObject::connect(&kestavon, &KestavonApp::didFinishLaunching, [] {
        // The delegate armed its 0.4 s timer as the last step of start-up.
        std::printf("asked %lld\n", monotonicMicros() + qint64(AppDelegate::InitialWindowsDelayMs) * 1000);
        // Just before that timer (or, when the loop is busy then, just before it fires):
        // the main thread's time on the processor so far.
        QTimer::singleShot(AppDelegate::InitialWindowsDelayMs - 1, Qt::PreciseTimer, [] {
            std::printf("cpu %lld %lld\n", qlonglong(::getpid()), mainThreadCpuNs(::getpid()));
            std::fflush(stdout);
        });
        std::fflush(stdout);
    });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[64];
        if (::read(STDIN_FILENO, buffer, sizeof buffer) <= 0)
            input.setEnabled(false);
        app.quit();
    });
    kestavon.launch();
    app.exec();
    std::fflush(stdout);
    ::_exit(0); // the shut-down is not measured
}

QProcessEnvironment childEnvironment(const BenchDesktop &desktop, const QString &home)
{
    QProcessEnvironment env = isolatedEnvironment(desktop, home);
    env.insert("XDG_CACHE_HOME", home + "/cache");
    env.insert("QT_QPA_PLATFORM", "xcb");
    return env;
}

unsigned long pixelAt(Display *d, int x, int y)
{
    XImage *image = XGetImage(d, DefaultRootWindow(d), x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image)
        return 0;
    const unsigned long p = XGetPixel(image, 0, 0);
    XDestroyImage(image);
    return p;
}

struct Start
{
    double cpuAskedToPainted = -1;
    double askedToPainted = -1;
    double askedToWindow = -1;
    double execToPainted = -1;
    double execToAsked = -1;
};

// One start of the program in home; the figures, or -1 where something never came.
Start measureStart(Display *d, const BenchDesktop &desktop, const QString &home, QPoint probe)
{
    Start s;
    const unsigned long background = pixelAt(d, probe.x(), probe.y());
    QProcess child;
    child.setProcessEnvironment(childEnvironment(desktop, home));
    child.setStandardErrorFile(QProcess::nullDevice());
    const qint64 exec = monotonicMicros();
    child.start(QStringLiteral("dbus-run-session"), {"--", QCoreApplication::applicationFilePath(), "--child"});
    if (!child.waitForStarted(10000))
        return s;
    qint64 asked = 0, window = 0, painted = 0;
    qint64 pid = 0, cpuAsked = -1, cpuPainted = -1;
    QByteArray out;
    const auto field = [&out](const char *name) -> QList<QByteArray> {
        const int at = out.indexOf(name);
        const int end = at >= 0 ? out.indexOf('\n', at) : -1;
        return end > 0 ? out.mid(at, end - at).split(' ').mid(1) : QList<QByteArray>();
    };
    QDeadlineTimer deadline(60000);
    while (!painted && !deadline.hasExpired() && child.state() == QProcess::Running) {
        const unsigned long p = pixelAt(d, probe.x(), probe.y());
        const qint64 now = monotonicMicros();
        if (p != background && !window)
            window = now;
        if (p != background && p != 0) {
            painted = now;
            if (pid)
                cpuPainted = mainThreadCpuNs(pid);
        }
        if (!pid) {
            child.waitForReadyRead(0);
            out += child.readAllStandardOutput();
            if (const auto f = field("asked "); !f.isEmpty())
                asked = f.value(0).toLongLong();
            if (const auto f = field("cpu "); f.size() == 2) {
                pid = f.value(0).toLongLong();
                cpuAsked = f.value(1).toLongLong();
            }
        }
        if (!painted)
            usleep(500);
    }
    while (!asked && !deadline.hasExpired() && child.state() == QProcess::Running) {
        child.waitForReadyRead(100);
        out += child.readAllStandardOutput();
        if (const auto f = field("asked "); !f.isEmpty())
            asked = f.value(0).toLongLong();
    }
    if (cpuAsked >= 0 && cpuPainted >= 0)
        s.cpuAskedToPainted = (cpuPainted - cpuAsked) / 1e6;
    if (painted)
        s.execToPainted = (painted - exec) / 1000.0;
    if (asked) {
        s.execToAsked = (asked - exec) / 1000.0;
        if (painted)
            s.askedToPainted = (painted - asked) / 1000.0;
        if (window)
            s.askedToWindow = (window - asked) / 1000.0;
    }
    // Let the start settle (the manual's video starts), then quit and wait for the
    // windows to go.
    QThread::msleep(1500);
    child.closeWriteChannel();
    if (!child.waitForFinished(30000)) {
        child.kill();
        child.waitForFinished(10000);
    }
    QDeadlineTimer gone(20000);
    while (pixelAt(d, probe.x(), probe.y()) != background && !gone.hasExpired())
        QThread::msleep(20);
    QThread::msleep(300);
    return s;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return runChild(argc, argv);

    QCoreApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    // The program finds its media module beside its binary; the child is this binary.
    const QString module = QCoreApplication::applicationDirPath() + "/libkestavon-media.so";
    if (!QFile::exists(module))
        QFile::link(QCoreApplication::applicationDirPath() + "/../src/libkestavon-media.so", module);

    BenchDesktop desktop;
    if (!desktop.start({ScreenWidth, ScreenHeight}, {{"xsetroot", "-solid", "#4d6f8f"}}, {{"openbox", "--sm-disable"}},
                       1000)) {
        std::fprintf(stderr, "could not start Xvfb and openbox\n");
        return 1;
    }
    Display *d = XOpenDisplay(desktop.display.toLocal8Bit().constData());
    if (!d) {
        std::fprintf(stderr, "could not open %s\n", qPrintable(desktop.display));
        return 1;
    }
    // The settings window is centred at its preferred size; the manual (720 px wide) is
    // centred above it. The probe sits 60 px inside the settings window's leading edge.
    const QPoint probe((ScreenWidth - int(SettingsWindowController::PreferredWidth)) / 2 + 60, ScreenHeight / 2);

    QList<double> firstPainted, firstWindow, firstExec, firstAsked, firstCpu;
    QList<double> everydayPainted, everydayWindow, everydayExec, everydayAsked, everydayCpu;
    for (int i = 0; i < runs; ++i) {
        QTemporaryDir home;
        // A first start: a fresh data folder; the manual opens beside the settings window.
        const Start first = measureStart(d, desktop, home.path(), probe);
        firstPainted << first.askedToPainted;
        firstWindow << first.askedToWindow;
        firstExec << first.execToPainted;
        firstAsked << first.execToAsked;
        firstCpu << first.cpuAskedToPainted;
        // The next start in the same folder, after the manual was seen.
        {
            QSettings defaults(home.path() + "/config/Kestavon/Kestavon.conf", QSettings::IniFormat);
            defaults.setValue("kestavon.userManual.seenVersion", 1);
        }
        const Start everyday = measureStart(d, desktop, home.path(), probe);
        everydayPainted << everyday.askedToPainted;
        everydayWindow << everyday.askedToWindow;
        everydayExec << everyday.execToPainted;
        everydayAsked << everyday.execToAsked;
        everydayCpu << everyday.cpuAskedToPainted;
        std::printf("run %d: first start %.1f ms, everyday start %.1f ms (asked -> painted)\n", i + 1,
                    first.askedToPainted, everyday.askedToPainted);
        std::fflush(stdout);
    }
    XCloseDisplay(d);
    std::printf("Settings window, asked -> first painted pixel (goal: at most 150 ms)\n");
    printMedianLine("first start (manual too)", firstPainted);
    printMedianLine("everyday start", everydayPainted);
    std::printf("Main thread's time on the processor from asked to the first painted pixel\n"
                "(what the program itself spends; the rest is waiting for the processor, the\n"
                "window manager and the X server)\n");
    printMedianLine("first start (manual too)", firstCpu);
    printMedianLine("everyday start", everydayCpu);
    std::printf("Settings window, asked -> first changed pixel (mapped, drawn or not)\n");
    printMedianLine("first start", firstWindow);
    printMedianLine("everyday start", everydayWindow);
    std::printf("Exec -> asked (start-up and the 0.4 s delay)\n");
    printMedianLine("first start", firstAsked);
    printMedianLine("everyday start", everydayAsked);
    std::printf("Exec -> first painted pixel\n");
    printMedianLine("first start", firstExec);
    printMedianLine("everyday start", everydayExec);
    return 0;
}
