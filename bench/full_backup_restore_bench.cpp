// Times the full-backup restore and the start that follows, for growing numbers of
// application profiles, so that a cost growing faster than the number of files shows:
//   decode   the backup file's bytes read into a backup (what the restore command does first)
//   restore  ConfigStore::restoreFullBackup into a data folder that holds N other profiles
//            (the usual case: a restore over a folder in use), files written and fsynced
//   start    a new ConfigStore and WakeSettingsStore on the restored folder
// Each profile holds the default actions with one script of its own. Everything lives in
// temporary folders; the user's files are never touched.
//
//   full_backup_restore_bench [N ...]      (default: 1250 2500 5000)
//   full_backup_restore_bench --prepare DIR N
//       leaves DIR/data/Kestavon with N profiles and DIR/backup.json with N others, to
//       try the real program with XDG_DATA_HOME=DIR/data
#include "model/ConfigStore.h"
#include "model/KestavonFullBackup.h"
#include "model/WakeSettingsStore.h"
#include "support/BenchBackup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <memory>

namespace {

// Processor time of the calling thread (the GUI thread in the program) and wall time.
struct Clock
{
    std::chrono::steady_clock::time_point wall = std::chrono::steady_clock::now();
    double cpu = threadCpu();

    static double threadCpu()
    {
        timespec ts{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
        return ts.tv_sec + ts.tv_nsec / 1e9;
    }
    void print(const char *what, int profiles) const
    {
        const double w = std::chrono::duration<double>(std::chrono::steady_clock::now() - wall).count();
        std::printf("  %-8s %5d profiles  wall %7.3f s  thread cpu %7.3f s\n", what, profiles, w, threadCpu() - cpu);
        std::fflush(stdout);
    }
};

void run(int count)
{
    QTemporaryDir base;
    const KestavonPaths paths(base.path());

    // The folder in use: N profiles of another backup, restored there first.
    {
        ConfigStore store(paths);
        WakeSettingsStore wake(paths, &store);
        if (const auto e = store.restoreFullBackup(makeBenchBackup(count, QStringLiteral("org.example.old")), wake)) {
            std::printf("setting up failed: %s\n", qPrintable(e->description()));
            return;
        }
    }

    const QByteArray file = KestavonFullBackup::encodeJSON(makeBenchBackup(count, QStringLiteral("org.example.app")));
    std::printf("%d profiles, backup file %.1f MB\n", count, file.size() / 1e6);

    ConfigStore store(paths);
    WakeSettingsStore wake(paths, &store);
    Clock decodeClock;
    const auto decoded = KestavonFullBackup::decodeJSON(file);
    decodeClock.print("decode", count);
    if (!decoded.ok()) {
        std::printf("decoding failed: %s\n", qPrintable(decoded.error().description()));
        return;
    }
    Clock restoreClock;
    const auto error = store.restoreFullBackup(decoded.value(), wake);
    restoreClock.print("restore", count);
    if (error) {
        std::printf("restore failed: %s\n", qPrintable(error->description()));
        return;
    }

    Clock startClock;
    ConfigStore started(paths);
    WakeSettingsStore startedWake(paths, &started);
    startClock.print("start", count);
    const QDir profiles(store.profilesDirectory());
    const qsizetype files = profiles.entryList({QStringLiteral("*.json")}, QDir::Files | QDir::Hidden).size();
    const qsizetype copies = profiles.entryList({QStringLiteral("*.backup")}, QDir::Files | QDir::Hidden).size();
    std::printf("  after: %lld bindings, profiles/ holds %lld profile files and %lld backup copies, message: %s\n",
                static_cast<long long>(started.appProfileBindings().size()), static_cast<long long>(files),
                static_cast<long long>(copies),
                started.persistenceMessage().isNull() ? "none" : qPrintable(started.persistenceMessage()));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && qstrcmp(argv[1], "--prepare") == 0) {
        const QString dir = QString::fromLocal8Bit(argv[2]);
        const int count = QString::fromLocal8Bit(argv[3]).toInt();
        const KestavonPaths paths(dir + QStringLiteral("/data"));
        ConfigStore store(paths);
        WakeSettingsStore wake(paths, &store);
        if (const auto e = store.restoreFullBackup(makeBenchBackup(count, QStringLiteral("org.example.old")), wake)) {
            std::printf("failed: %s\n", qPrintable(e->description()));
            return 1;
        }
        QFile out(dir + QStringLiteral("/backup.json"));
        if (!out.open(QIODevice::WriteOnly)
            || out.write(KestavonFullBackup::encodeJSON(makeBenchBackup(count, QStringLiteral("org.example.app")))) < 0)
            return 1;
        return 0;
    }
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << QString::fromLocal8Bit(argv[i]).toInt();
    if (counts.isEmpty())
        counts = {1250, 2500, 5000};
    for (int n : counts)
        run(n);
    return 0;
}
