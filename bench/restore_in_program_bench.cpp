// The full-backup restore and the start as the user meets them, in the real program on a
// private X desktop (Xvfb, openbox, trayer) that the benchmark starts and ends itself:
//   start    from the exec of the program on a data folder of N profiles to the settings
//            window shown and its event loop free again (a 10 ms ticker fires)
//   restore  from "恢复本机配置" (the file chosen in its panel) to the alert that reports the
//            end, restoring a backup of N other profiles over that folder
// For each: the wall time and the processor time of the GUI thread; for the restore also
// how the window answered meanwhile: the ticks of a 10 ms timer that came (of those
// due) and the longest time without one; and the restore's last step in the window: the
// time the window's handlers of the restored profile list take (from the first handler of
// the store's signal to the last), and the longest time without a tick from the signal on.
//
// Then, once more, the end of the session during a restore: SIGTERM (turned into a quit
// as the program's main() does) as soon as the restore's journal is in the data folder,
// and the time from the signal to the end of the event loop.
//
//   restore_in_program_bench [N=5000] [runs=3] [light]
//
// With KV_BENCH_DEBUG=1 in the environment, the program also tells on stderr each time the
// window did not answer for more than 40 ms during the restore, and when the handlers of
// the store's signals at the restore's end were done: where the longest waits come from.
//
// "light" gives every profile one script and an empty wheel only, so that a backup of
// 20,000 profiles stays within the 64 MB a backup file may have.
//
// Prints figures; it is not a test.
#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>


#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <optional>
#include <thread>
#include <unistd.h>

#include "app/GeneralSettingsWindowController.h"
#include "app/KestavonApp.h"
#include "app/QuitSignals.h"
#include "app/SettingsWindowController.h"
#include "editors/AppProfileSidebarView.h"
#include "model/ConfigStore.h"
#include "model/KestavonFullBackup.h"
#include "model/WakeSettingsStore.h"
#include "ui/AlertLayout.h"
#include "support/BenchBackup.h"
#include "support/BenchDesktop.h"

namespace {

// In the child: the program itself, measured from inside.
int runChild(int argc, char **argv)
{
    const qint64 spawned = qEnvironmentVariable("KV_BENCH_SPAWNED_US").toLongLong();
    const QString backupFile = qEnvironmentVariable("KV_BENCH_BACKUP");
    const int profileCount = qEnvironmentVariable("KV_BENCH_PROFILES").toInt();
    QApplication app(argc, argv);
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs, true);
    KestavonApp::configureApplication();
    KestavonApp kestavon;
    if (!kestavon.claimSingleInstance())
        return 2;

    // The ticker: every 10 ms; the longest time between two ticks while watched.
    qint64 lastTick = 0, longestGap = 0, ticks = 0;
    // The restored list's arrival (the first of the store's signals once the restore runs),
    // the end of the last handler, and the longest time without a tick since the arrival.
    qint64 listArrived = 0, listHandled = 0, gapSinceList = 0;
    qint64 restoreStarted = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        const qint64 now = monotonicMicros();
        if (lastTick)
            longestGap = std::max(longestGap, now - lastTick);
        // With KV_BENCH_DEBUG: each long gap of the restore, and where it lies.
        if (restoreStarted && lastTick && now - lastTick > 40000 && qEnvironmentVariableIsSet("KV_BENCH_DEBUG"))
            std::fprintf(stderr, "gap %.1f ms ending %.1f ms after the restore's start (the list %s)\n",
                         (now - lastTick) / 1000.0, (now - restoreStarted) / 1000.0,
                         listArrived ? qPrintable(QStringLiteral("came %1 ms after it").arg((listArrived - restoreStarted) / 1000.0))
                                     : "not yet");
        if (listArrived)
            gapSinceList = std::max(gapSinceList, now - std::max(lastTick, listArrived));
        lastTick = now;
        ++ticks;
    });

    double startMs = -1, startCpu = -1;
    double restoreMs = -1, restoreCpu = -1, restoreGapMs = -1, answered = -1;
    double cpuAtRestore = 0;
    QString outcome;
    // Connected before anything else: the first handler of the store's signal.
    QObject::connect(&ConfigStore::shared(), &ConfigStore::appProfileBindingsChanged, &app, [&] {
        if (restoreStarted && !listArrived)
            listArrived = monotonicMicros();
    });

    const auto watchForTheEnd = [&] {
        auto *poll = new QTimer(&app);
        QObject::connect(poll, &QTimer::timeout, [&, poll] {
            // The alert is a child of the general-settings window (looking through every
            // widget of the program would cost more than what is measured).
            QMainWindow *general = GeneralSettingsWindowController::shared().window();
            if (restoreStarted && monotonicMicros() - restoreStarted > 120'000'000) {
                // No alert: say so rather than wait for ever.
                outcome = QStringLiteral("no alert within 120 s of the restore's start");
                poll->stop();
                app.quit();
                return;
            }
            for (QMessageBox *box : general ? general->findChildren<QMessageBox *>() : QList<QMessageBox *>()) {
                if (!box->isVisible() || !AlertLayout::informativeText(*box).contains(QStringLiteral("恢复")))
                    continue;
                const qint64 now = monotonicMicros();
                restoreMs = (now - restoreStarted) / 1000.0;
                restoreCpu = threadCpuMs() - cpuAtRestore;
                // A window that never answered has no tick after the start at all.
                restoreGapMs = std::max(longestGap, now - lastTick) / 1000.0;
                if (listArrived)
                    gapSinceList = std::max(gapSinceList, now - std::max(lastTick, listArrived));
                const double due = (now - restoreStarted) / 10000.0;
                answered = due > 0 ? std::min(1.0, ticks / due) : 1;
                outcome = AlertLayout::informativeText(*box);
                poll->stop();
                app.quit();
                return;
            }
        });
        poll->start(5);
    };

    const auto restore = [&] {
        GeneralSettingsWindowController::shared().show();
        QPushButton *button = nullptr;
        for (QPushButton *b : GeneralSettingsWindowController::shared().window()->findChildren<QPushButton *>())
            if (b->text() == QStringLiteral("恢复本机配置"))
                button = b;
        if (!button) {
            app.quit();
            return;
        }
        // The panel is answered as soon as it shows; the restore is timed from there.
        auto *answer = new QTimer(&app);
        QObject::connect(answer, &QTimer::timeout, [&, answer] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            answer->stop();
            dialog->selectFile(backupFile);
            restoreStarted = monotonicMicros();
            cpuAtRestore = threadCpuMs();
            ticks = 0;
            longestGap = 0;
            lastTick = restoreStarted;
            static_cast<QDialog *>(dialog)->accept();
        });
        answer->start(5);
        QTimer::singleShot(0, button, [&, button] {
            watchForTheEnd();
            button->click();
        });
    };

    // SIGTERM as the program's main() takes it (QuitSignals).
    static std::atomic<qint64> signalled{0};
    const bool quitDuringRestore = qEnvironmentVariableIsSet("KV_BENCH_SIGTERM");
    std::thread watcher;
    if (quitDuringRestore) {
        QuitSignals::install(app);
        // The signal comes as soon as the restore writes (its journal is there).
        const QString journal = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/Kestavon/.kestavon-batch.journal");
        watcher = std::thread([journal] {
            const QByteArray path = QFile::encodeName(journal);
            while (::access(path.constData(), F_OK) != 0)
                ::usleep(1000);
            signalled = monotonicMicros();
            ::kill(::getpid(), SIGTERM);
        });
        watcher.detach();
    }

    QObject::connect(&kestavon, &KestavonApp::didFinishLaunching, [&] {
        SettingsWindowController::shared().show();
        // Connected after the window is built: the last handler of the store's signal.
        QObject::connect(&ConfigStore::shared(), &ConfigStore::appProfileBindingsChanged, &app, [&] {
            if (listArrived && !listHandled)
                listHandled = monotonicMicros();
        });
        if (qEnvironmentVariableIsSet("KV_BENCH_DEBUG")) {
            const auto mark = [&](const char *what) {
                if (restoreStarted)
                    std::fprintf(stderr, "%s at %.1f ms\n", what, (monotonicMicros() - restoreStarted) / 1000.0);
            };
            QObject::connect(&ConfigStore::shared(), &ConfigStore::kestavonFullBackupDidRestore, &app,
                             [mark] { mark("the restore's handlers done"); });
            QObject::connect(&ConfigStore::shared(), &ConfigStore::fullBackupRestoreFinished, &app,
                             [mark] { mark("the restore's end told"); });
            QObject::connect(&ConfigStore::shared(), &ConfigStore::appProfileBindingsChanged, &app,
                             [mark] { mark("the list's handlers done"); });
        }
        lastTick = 0;
        ticks = 0;
        ticker.start(10);
        // The window up with a row for every profile, and the event loop free again: the
        // start is over.
        auto *first = new QTimer(&app);
        QObject::connect(first, &QTimer::timeout, [&, first] {
            QMainWindow *window = SettingsWindowController::shared().window();
            auto *sidebar = window ? window->findChild<AppProfileSidebarView *>() : nullptr;
            if (!sidebar || ConfigStore::shared().appProfileBindings().size() < profileCount || !window->windowHandle()
                || !window->windowHandle()->isExposed()) {
                if (qEnvironmentVariableIsSet("KV_BENCH_DEBUG"))
                    std::fprintf(stderr, "waiting: window %d sidebar %d profiles %lld exposed %d\n", window != nullptr,
                                 sidebar != nullptr, (long long)ConfigStore::shared().appProfileBindings().size(),
                                 window && window->windowHandle() && window->windowHandle()->isExposed());
                return;
            }
            first->stop();
            startMs = (monotonicMicros() - spawned) / 1000.0;
            startCpu = threadCpuMs();
            QTimer::singleShot(500, &app, restore);
        });
        first->start(1);
    });
    QTimer::singleShot(600000, &app, &QCoreApplication::quit);
    kestavon.launch();
    app.exec();
    if (quitDuringRestore) {
        const qint64 ended = monotonicMicros();
        std::printf("%.1f\n", signalled ? (ended - signalled) / 1000.0 : -1.0);
        std::fflush(stdout);
        ::_exit(0);
    }
    const double handledMs = listArrived && listHandled ? (listHandled - listArrived) / 1000.0 : -1;
    const double sinceListMs = listArrived ? gapSinceList / 1000.0 : -1;
    std::printf("%.1f %.1f %.1f %.1f %.1f %.3f %.1f %.1f\n", startMs, startCpu, restoreMs, restoreCpu, restoreGapMs,
                answered, handledMs, sinceListMs);
    std::fprintf(stderr, "%s\n", qPrintable(outcome));
    std::fflush(stdout);
    ::_exit(0);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc > 1 && QByteArray(argv[1]) == "--child")
        return runChild(argc, argv);

    QCoreApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, atoi(argv[1])) : 5000;
    const int runs = argc > 2 ? std::max(1, atoi(argv[2])) : 3;
    const bool light = argc > 3 && QByteArray(argv[3]) == "light";

    BenchDesktop desktop;
    if (!desktop.startWithTray())
        return 1;
    QTemporaryDir files;
    const QString backupFile = files.path() + QStringLiteral("/backup.json");
    {
        QFile out(backupFile);
        if (!out.open(QIODevice::WriteOnly)
            || out.write(KestavonFullBackup::encodeJSON(makeBenchBackup(count, QStringLiteral("org.example.new"), light))) < 0)
            return 1;
    }
    const KestavonFullBackup inUse = makeBenchBackup(count, QStringLiteral("org.example.old"), light);
    std::printf("%d profiles in the data folder, a backup of %d others (%.1f MB)\n", count, count,
                QFile(backupFile).size() / 1e6);
    std::fflush(stdout);
    // One run of the program on a new home whose data folder holds `inUse`, written as the
    // program writes it; its figures line, or nothing when the folder could not be written.
    const auto runProgram = [&](bool quitDuringRestore) -> std::optional<QByteArray> {
        QTemporaryDir home;
        {
            const KestavonPaths paths(home.path() + QStringLiteral("/data"));
            ConfigStore store(paths);
            WakeSettingsStore wake(paths, &store);
            if (store.restoreFullBackup(inUse, wake))
                return std::nullopt;
        }
        QProcess child;
        QProcessEnvironment env = programEnvironment(desktop, home.path());
        env.insert("KV_BENCH_BACKUP", backupFile);
        env.insert("KV_BENCH_PROFILES", QString::number(count));
        if (quitDuringRestore)
            env.insert("KV_BENCH_SIGTERM", "1");
        env.insert("KV_BENCH_SPAWNED_US", QString::number(monotonicMicros()));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {"--child"});
        child.waitForFinished(660000);
        return child.readAllStandardOutput().trimmed();
    };
    QList<double> startMs, startCpu, restoreMs, restoreCpu, gapMs, answered, handledMs, sinceListMs;
    for (int run = 0; run < runs; ++run) {
        const std::optional<QByteArray> ran = runProgram(false);
        if (!ran)
            return 1;
        const QByteArray &out = *ran;
        const QList<QByteArray> f = out.split(' ');
        std::printf("  run %d: %s\n", run + 1, out.constData());
        std::fflush(stdout);
        if (f.size() != 8)
            continue;
        startMs << f[0].toDouble();
        startCpu << f[1].toDouble();
        restoreMs << f[2].toDouble();
        restoreCpu << f[3].toDouble();
        gapMs << f[4].toDouble();
        answered << f[5].toDouble() * 100;
        handledMs << f[6].toDouble();
        sinceListMs << f[7].toDouble();
    }
    QList<double> quitMs;
    for (int run = 0; run < runs; ++run) {
        const std::optional<QByteArray> ran = runProgram(true);
        if (!ran)
            return 1;
        const QByteArray &out = *ran;
        std::printf("  quit run %d: %s\n", run + 1, out.constData());
        std::fflush(stdout);
        if (!out.isEmpty() && out.toDouble() >= 0)
            quitMs << out.toDouble();
    }
    printMedianLine("start: exec to settings window up (ms)", startMs);
    printMedianLine("start: GUI thread CPU (ms)", startCpu);
    printMedianLine("restore: click to its alert (ms)", restoreMs);
    printMedianLine("restore: GUI thread CPU (ms)", restoreCpu);
    printMedianLine("restore: longest time the window did not answer (ms)", gapMs);
    printMedianLine("restore: 10 ms ticks answered (%)", answered);
    printMedianLine("restore: the window's handlers of the restored list (ms)", handledMs);
    printMedianLine("restore: longest time without an answer from the restored list on (ms)", sinceListMs);
    printMedianLine("SIGTERM while the restore writes, to the end (ms)", quitMs);
    return 0;
}
