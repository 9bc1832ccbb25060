// The start on a data folder that was copied (new inodes: `cp -a` to another disk, a sync
// or backup tool) while a killed restore's journal was in it. For N profiles:
//   kill     a child process restores a backup of N other profiles over the folder and
//            ends itself (_exit, as a kill -9 would) half-way through putting files in place
//   copy     the folder copied with `cp -a`
//   start    ConfigStore::startUp on the copy (the program's GUI thread does this): wall time,
//            the message's length, the files put back, the temporaries left
//   alert    the message laid out as the "配置存储" alert lays it out (QMessageBox with
//            AlertLayout), and the alert's height against a 768-pixel screen
//   synced   the same start on the folder itself once every file of it was rewritten with
//            its own bytes under a new inode (`cp f f.sync; mv f.sync f`, as a sync client does)
//
//   copied_interrupted_restore_bench [N ...]      (default: 2000 10000)
//   copied_interrupted_restore_bench --prepare DIR N [inPlace]
//       leaves DIR/data/Kestavon as the start finds it: the copy of a folder where a
//       restore of N profiles was killed half-way (with inPlace: the folder itself, each
//       file of it replaced by a copy, so that none is the file the journal names), to
//       try the real program with XDG_DATA_HOME=DIR/data
//
// Runs offscreen; everything lives in temporary folders. Prints figures; it is not a test.
#include "model/AtomicFileStore.h"
#include "model/ConfigStore.h"
#include "model/WakeSettingsStore.h"
#include "support/BenchBackup.h"
#include "ui/AlertLayout.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

qsizetype countNames(const QString &folder, const QString &containing)
{
    qsizetype n = 0;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        if (it.fileName().contains(containing))
            ++n;
    }
    return n;
}

// A folder at `original` with `count` profiles where a restore of `count` others was
// killed half-way; copied to `copy` (cp -a). False when that could not be made.
bool interruptedRestore(int count, const QString &original, const QString &copy)
{
    {
        ConfigStore store{KestavonPaths(original)};
        WakeSettingsStore wake(KestavonPaths(original), &store);
        if (const auto e = store.restoreFullBackup(makeBenchBackup(count, QStringLiteral("org.example.old"), true), wake)) {
            std::printf("setting up failed: %s\n", qPrintable(e->description()));
            return false;
        }
    }
    const KestavonFullBackup backup = makeBenchBackup(count, QStringLiteral("org.example.app"), true);

    // The kill: half-way through the renames of the batch.
    std::fflush(stdout);
    const pid_t child = ::fork();
    if (child == 0) {
        AtomicFileStore files;
        auto renames = std::make_shared<int>(0);
        files.setFaultInjector([renames, count](AtomicFileStore::Step step, const QString &) -> std::optional<FileError> {
            if (step == AtomicFileStore::Step::rename && ++*renames == count)
                ::_exit(0);
            return std::nullopt;
        });
        ConfigStore store{KestavonPaths(original), &files};
        WakeSettingsStore wake(KestavonPaths(original), &store);
        static_cast<void>(store.restoreFullBackup(backup, wake));
        ::_exit(1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::printf("%d profiles: the restore was not interrupted\n", count);
        return false;
    }
    if (QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), original, copy}) != 0) {
        std::printf("cp -a failed\n");
        return false;
    }
    return true;
}

// ConfigStore::startUp on the folder below `base`, timed, with what it left; the message.
QString startOn(const QString &label, const QString &base)
{
    const QString profiles = KestavonPaths(base).applicationSupportDirectory() + QStringLiteral("/profiles");
    const auto started = std::chrono::steady_clock::now();
    ConfigStore store{KestavonPaths(base)};
    const double startSeconds = secondsSince(started);
    const QString message = store.persistenceMessage();
    std::printf("  %-8s wall %7.3f s  message %lld characters, %lld bindings, temporaries left %lld, parked left %lld\n",
                qPrintable(label), startSeconds, static_cast<long long>(message.size()),
                static_cast<long long>(store.appProfileBindings().size()),
                static_cast<long long>(countNames(profiles, QStringLiteral(".tmp-"))),
                static_cast<long long>(countNames(profiles, QStringLiteral(".batch-"))));
    std::printf("  message  %s\n", qPrintable(message.left(300)));
    return message;
}

void run(int count)
{
    QTemporaryDir base;
    const QString original = base.path() + QStringLiteral("/original");
    const QString copy = base.path() + QStringLiteral("/copy");
    if (!interruptedRestore(count, original, copy))
        return;
    const QString profiles = KestavonPaths(copy).applicationSupportDirectory() + QStringLiteral("/profiles");
    std::printf("%d profiles: after the kill %lld temporaries, %lld parked copies\n", count,
                static_cast<long long>(countNames(profiles, QStringLiteral(".tmp-"))),
                static_cast<long long>(countNames(profiles, QStringLiteral(".batch-"))));

    const QString message = startOn(QStringLiteral("start"), copy);
    const auto laidOut = std::chrono::steady_clock::now();
    QMessageBox box;
    box.setTextFormat(Qt::PlainText);
    box.setText(QStringLiteral("配置存储"));
    AlertLayout::setInformativeText(box, message);
    box.addButton(QStringLiteral("好"), QMessageBox::RejectRole);
    const QSize size = box.sizeHint();
    std::printf("  alert    wall %7.3f s  %d x %d pixels (the screen: 768 high)\n", secondsSince(laidOut),
                size.width(), size.height());

    // The folder itself, every file of it rewritten by a sync client.
    QStringList files;
    QDirIterator it(KestavonPaths(original).applicationSupportDirectory(), QDir::Files | QDir::Hidden,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(it.next());
    for (const QString &path : std::as_const(files)) {
        QFile::copy(path, path + QStringLiteral(".sync"));
        ::rename(QFile::encodeName(path + QStringLiteral(".sync")).constData(), QFile::encodeName(path).constData());
    }
    startOn(QStringLiteral("synced"), original);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if ((argc == 4 || argc == 5) && qstrcmp(argv[1], "--prepare") == 0) {
        const QString dir = QString::fromLocal8Bit(argv[2]);
        const QString made = dir + QStringLiteral("/made");
        QDir(dir + QStringLiteral("/data")).removeRecursively();
        if (!interruptedRestore(QString::fromLocal8Bit(argv[3]).toInt(), made + QStringLiteral("/original"),
                                dir + QStringLiteral("/data")))
            return 1;
        if (argc == 5) {
            // Every file of the folder itself, each a copy of itself: new inodes under
            // the journal's folder.
            QDir(dir + QStringLiteral("/data")).removeRecursively();
            QDir().rename(made + QStringLiteral("/original"), dir + QStringLiteral("/data"));
            QDirIterator it(dir + QStringLiteral("/data"), {QStringLiteral("*.json")}, QDir::Files,
                            QDirIterator::Subdirectories);
            while (it.hasNext()) {
                const QString path = it.next();
                QFile::copy(path, path + QStringLiteral(".new"));
                QFile::remove(path);
                QFile::rename(path + QStringLiteral(".new"), path);
            }
        }
        QDir(made).removeRecursively();
        return 0;
    }
    QList<int> counts;
    for (int i = 1; i < argc; ++i)
        counts << QString::fromLocal8Bit(argv[i]).toInt();
    if (counts.isEmpty())
        counts = {2000, 10000};
    for (int n : counts)
        run(n);
    return 0;
}
