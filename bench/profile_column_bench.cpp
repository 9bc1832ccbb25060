// The profile column with many application profiles, in the real program on a private X
// desktop (Xvfb, openbox, trayer) that the benchmark starts and ends itself:
//   start   from the exec of the program on a data folder of N profiles to the settings
//           window shown and its event loop free again, against the same start on a data
//           folder of one profile, in turns; the ratio of each pair
//           (and the processor time of the GUI thread until then, which the machine's load
//           stretches less)
//   memory  the program's resident memory then, and 2 s later
//   toggle  on a data folder of T profiles: a click on a shown profile's switch, from the
//           press to the column painted again with the switch turned (the store's save
//           included), repeated; and, for comparison, the store's own part: the same change
//           asked of the store directly, with its save and its signals' handlers, and of
//           that the time the window's handlers of the changed list take
// The switch is found as a screen reader finds it ("启用配置", on the screen) and clicked
// where it shows, so the figures do not depend on how the column is built.
//
//   profile_column_bench [N=20000] [runs=3] [T=5000] [toggles=20]
//
// Prints figures; it is not a test.
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QMouseEvent>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <cstdio>
#include <optional>
#include <unistd.h>

#include "app/KestavonApp.h"
#include "app/SettingsWindowController.h"
#include "editors/AppProfileSidebarView.h"
#include "model/ConfigStore.h"
#include "model/WakeSettingsStore.h"
#include "support/BenchBackup.h"
#include "support/BenchDesktop.h"

namespace {

double residentMB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return -1;
}

// The first control named name that shows on the screen, depth first under iface.
QAccessibleInterface *shownControl(QAccessibleInterface *iface, const QString &name, const QRect &screen, int depth = 0)
{
    if (!iface || depth > 40)
        return nullptr;
    if (iface->state().invisible)
        return nullptr;
    if (iface->text(QAccessible::Name) == name && screen.contains(iface->rect()))
        return iface;
    const int count = iface->childCount();
    for (int i = 0; i < count; ++i) {
        QAccessibleInterface *child = iface->child(i);
        // Rows below the column's visible part show nothing more further down.
        if (child && child->rect().top() > screen.bottom())
            break;
        if (QAccessibleInterface *found = shownControl(child, name, screen, depth + 1))
            return found;
    }
    return nullptr;
}

void clickAt(const QPoint &global)
{
    QWidget *target = QApplication::widgetAt(global);
    if (!target)
        return;
    const QPointF local = target->mapFromGlobal(global);
    QMouseEvent press(QEvent::MouseButtonPress, local, QPointF(global), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, local, QPointF(global), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QApplication::sendEvent(target, &release);
}

// In the child: the program itself, measured from inside.
int runChild(int argc, char **argv)
{
    const qint64 spawned = qEnvironmentVariable("KV_BENCH_SPAWNED_US").toLongLong();
    const int profileCount = qEnvironmentVariable("KV_BENCH_PROFILES").toInt();
    const int toggles = qEnvironmentVariable("KV_BENCH_TOGGLES").toInt();
    QApplication app(argc, argv);
    KestavonApp::configureApplication();
    KestavonApp kestavon;
    if (!kestavon.claimSingleInstance())
        return 2;

    double startMs = -1, startCpu = -1, rssUp = -1, rssLater = -1;
    QList<double> toggleMs, storeMs, handlersMs;
    // The first and the last handler of the store's signal that the list changed.
    qint64 listSignalled = 0;
    QObject::connect(&ConfigStore::shared(), &ConfigStore::appProfileBindingsChanged, &app,
                     [&] { listSignalled = monotonicMicros(); });
    const auto finish = [&] {
        std::printf("%.1f %.1f %.1f %.1f", startMs, rssUp, rssLater, startCpu);
        for (double t : std::as_const(toggleMs))
            std::printf(" %.2f", t);
        for (double t : std::as_const(storeMs))
            std::printf(" s%.2f", t);
        for (double t : std::as_const(handlersMs))
            std::printf(" h%.2f", t);
        std::printf("\n");
        std::fflush(stdout);
        ::_exit(0);
    };
    const auto toggleLoop = [&] {
        QMainWindow *window = SettingsWindowController::shared().window();
        auto *column = window->findChild<AppProfileSidebarView *>();
        const QRect screen(window->mapToGlobal(QPoint(0, 0)), window->size());
        QAccessibleInterface *toggle = shownControl(QAccessible::queryAccessibleInterface(column), QStringLiteral("启用配置"),
                                                    screen);
        if (!toggle) {
            std::fprintf(stderr, "no switch on the screen\n");
            finish();
        }
        const QPoint at = toggle->rect().center();
        QObject::connect(&ConfigStore::shared(), &ConfigStore::appProfileBindingsChanged, &app, [&] {
            if (listSignalled)
                handlersMs << (monotonicMicros() - listSignalled) / 1000.0;
            listSignalled = 0;
        });
        for (int i = 0; i < toggles; ++i) {
            const qint64 t0 = monotonicMicros();
            clickAt(at);
            // What the click left to the event loop (layouts, deferred deletions), then the
            // column's repaint.
            QCoreApplication::processEvents();
            column->repaint();
            toggleMs << (monotonicMicros() - t0) / 1000.0;
        }
        // The store's part: the same change asked of it directly.
        ConfigStore &store = ConfigStore::shared();
        const AppProfileBinding first = store.appProfileBindings().first();
        for (int i = 0; i < toggles; ++i) {
            const bool on = store.appProfileBindings().first().configEnabled;
            const qint64 t0 = monotonicMicros();
            store.setProfileConfigEnabled(ProfileSelection::app(first.id), !on);
            storeMs << (monotonicMicros() - t0) / 1000.0;
        }
        finish();
    };

    QObject::connect(&kestavon, &KestavonApp::didFinishLaunching, [&] {
        SettingsWindowController::shared().show();
        // The window up with the column, and the event loop free again: the start is over.
        auto *first = new QTimer(&app);
        QObject::connect(first, &QTimer::timeout, [&, first] {
            QMainWindow *window = SettingsWindowController::shared().window();
            auto *column = window ? window->findChild<AppProfileSidebarView *>() : nullptr;
            if (!column || ConfigStore::shared().appProfileBindings().size() < profileCount || !window->windowHandle()
                || !window->windowHandle()->isExposed())
                return;
            first->stop();
            startMs = (monotonicMicros() - spawned) / 1000.0;
            startCpu = threadCpuMs();
            rssUp = residentMB();
            QTimer::singleShot(2000, &app, [&] {
                rssLater = residentMB();
                if (toggles > 0)
                    toggleLoop();
                else
                    finish();
            });
        });
        first->start(1);
    });
    QTimer::singleShot(600000, &app, &QCoreApplication::quit);
    kestavon.launch();
    app.exec();
    finish();
    return 0;
}

double median(QList<double> v)
{
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? -1 : v.at(v.size() / 2);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return runChild(argc, argv);

    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 20000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const int toggleProfiles = argc > 3 ? std::max(1, atoi(argv[3])) : 5000;
    const int toggles = argc > 4 ? std::max(1, atoi(argv[4])) : 20;

    BenchDesktop desktop;
    if (!desktop.startWithTray())
        return 1;
    // One run of the program on a new home whose data folder holds `profiles` profiles; its
    // figures line, or nothing when the folder could not be written.
    const auto runProgram = [&](int profiles, int clicks) -> std::optional<QList<double>> {
        QTemporaryDir home;
        {
            const KestavonPaths paths(home.path() + QStringLiteral("/data"));
            ConfigStore store(paths);
            WakeSettingsStore wake(paths, &store);
            if (store.restoreFullBackup(makeBenchBackup(profiles, QStringLiteral("org.example.app")), wake))
                return std::nullopt;
        }
        QProcess child;
        QProcessEnvironment env = programEnvironment(desktop, home.path());
        env.insert("KV_BENCH_PROFILES", QString::number(profiles));
        env.insert("KV_BENCH_TOGGLES", QString::number(clicks));
        env.insert("KV_BENCH_SPAWNED_US", QString::number(monotonicMicros()));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {"--child"});
        child.waitForFinished(660000);
        QList<double> figures;
        for (const QByteArray &f : child.readAllStandardOutput().trimmed().split(' '))
            figures << (f.startsWith('s') ? -f.mid(1).toDouble() : f.startsWith('h') ? -1e6 - f.mid(1).toDouble() : f.toDouble());
        return figures;
    };

    std::printf("start: %d profiles against 1, in turns\n", count);
    std::fflush(stdout);
    QList<double> manyMs, oneMs, ratio, rssUp, rssLater, oneRss, manyCpu, oneCpu, cpuRatio;
    for (int run = 0; run < runs; ++run) {
        const auto many = runProgram(count, 0);
        const auto one = runProgram(1, 0);
        if (!many || !one || many->size() < 4 || one->size() < 4)
            return 1;
        std::printf("  run %d: %d profiles %.0f ms %.0f MB (%.0f MB 2 s later); 1 profile %.0f ms %.0f MB\n", run + 1,
                    count, many->at(0), many->at(1), many->at(2), one->at(0), one->at(1));
        std::fflush(stdout);
        manyMs << many->at(0);
        oneMs << one->at(0);
        if (many->at(0) > 0 && one->at(0) > 0)
            ratio << many->at(0) / one->at(0);
        if (many->at(3) > 0 && one->at(3) > 0)
            cpuRatio << many->at(3) / one->at(3);
        manyCpu << many->at(3);
        oneCpu << one->at(3);
        rssUp << many->at(1);
        rssLater << many->at(2);
        oneRss << one->at(1);
    }
    const auto toggle = runProgram(toggleProfiles, toggles);
    // The store's own times come back negative, the handlers' below -1e6, after the clicks'.
    QList<double> toggleMs, storeMs, handlersMs;
    if (toggle)
        for (qsizetype i = 4; i < toggle->size(); ++i) {
            const double v = toggle->at(i);
            if (v >= 0)
                toggleMs << v;
            else if (v > -1e6)
                storeMs << -v;
            else
                handlersMs << -v - 1e6;
        }
    printMedianLine(qPrintable(QStringLiteral("start: exec to settings window, %1 profiles (ms)").arg(count)), manyMs);
    printMedianLine("start: exec to settings window, 1 profile (ms)", oneMs);
    std::printf("  start: ratio %d profiles / 1 profile   median %.2f   (%lld pairs)\n", count, median(ratio),
                qlonglong(ratio.size()));
    printMedianLine(qPrintable(QStringLiteral("start: GUI thread CPU, %1 profiles (ms)").arg(count)), manyCpu);
    printMedianLine("start: GUI thread CPU, 1 profile (ms)", oneCpu);
    std::printf("  start: CPU ratio %d profiles / 1 profile   median %.2f   (%lld pairs)\n", count, median(cpuRatio),
                qlonglong(cpuRatio.size()));
    std::printf("  resident memory, %d profiles, window up: median %.0f MB; 2 s later: median %.0f MB; 1 profile: "
                "median %.0f MB\n",
                count, median(rssUp), median(rssLater), median(oneRss));
    printMedianLine(qPrintable(QStringLiteral("toggle: one switch click to the column repainted, %1 profiles (ms)")
                                   .arg(toggleProfiles)),
                    toggleMs);
    printMedianLine(qPrintable(QStringLiteral("toggle: the store's own change alone, %1 profiles (ms)").arg(toggleProfiles)),
                    storeMs);
    printMedianLine("toggle: of those, the handlers of the store's changed list (ms)", handlersMs);
    return 0;
}
