// What many application profiles cost the configuration store itself, without a window:
//   start   a new ConfigStore on a data folder of N profiles (their files in the page
//           cache, as at any start but the first after a boot), wall and thread time
//   switch  one profile's own configuration switched (setProfileConfigEnabled), which
//           writes the list of profiles, on a data folder of T profiles; and its parts:
//           encoding the list, and writing it through the atomic store (the old file
//           becomes the backup copy, then the new one is put in place)
//   steps   the file-system steps of such a write, one by one, on a file of the list's
//           size: writing a new file, its fsync, a rename, the folder's fsync, a hard link
// Everything lives in temporary folders (under $TMPDIR, default /tmp: a disk, so the
// syncs cost what they cost); the user's files are never touched.
//
//   config_store_start_bench [N=20000] [starts=5] [T=5000] [switches=20] [light]
//   (light: each profile holds one script and an empty wheel, as the in-program restore
//   benchmark's light backup)
#include "model/AppProfileBinding.h"
#include "model/AtomicFileStore.h"
#include "model/ConfigStore.h"
#include "model/JsonFields.h"
#include "model/WakeSettingsStore.h"
#include "support/BenchBackup.h"
#include "support/BenchDesktop.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <functional>
#include <optional>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

double nowMs()
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

void printFigures(const char *what, std::vector<double> v)
{
    if (v.empty())
        return;
    std::sort(v.begin(), v.end());
    std::printf("  %-58s median %8.2f ms  (min %8.2f, max %8.2f, %zu runs)\n", what, v[v.size() / 2], v.front(),
                v.back(), v.size());
    std::fflush(stdout);
}

// The list's own writer where the build has one (the same benchmark runs on older commits).
template <typename B>
auto ownEncoding(const QList<B> &bindings, int) -> decltype(B::encodedList(bindings))
{
    return B::encodedList(bindings);
}
template <typename B>
std::optional<QByteArray> ownEncoding(const QList<B> &, long)
{
    return std::nullopt;
}

bool fillFolder(const KestavonPaths &paths, int profiles, bool light)
{
    ConfigStore store(paths);
    WakeSettingsStore wake(paths, &store);
    return !store.restoreFullBackup(makeBenchBackup(profiles, QStringLiteral("org.example.app"), light), wake);
}

void start(int profiles, int starts, bool light)
{
    QTemporaryDir base;
    const KestavonPaths paths(base.path());
    if (!fillFolder(paths, profiles, light)) {
        std::fprintf(stderr, "could not write the data folder\n");
        return;
    }
    std::vector<double> wall, cpu;
    for (int i = 0; i < starts + 1; ++i) {
        const double w = nowMs(), c = threadCpuMs();
        ConfigStore store(paths);
        const double dw = nowMs() - w, dc = threadCpuMs() - c;
        if (store.appProfileBindings().size() != profiles || !store.persistenceMessage().isNull())
            std::fprintf(stderr, "unexpected start: %lld profiles, message %s\n",
                         qlonglong(store.appProfileBindings().size()), qPrintable(store.persistenceMessage()));
        if (i == 0)
            continue; // the first start reads the files into the page cache
        wall.push_back(dw);
        cpu.push_back(dc);
    }
    std::printf("start, %d profiles%s\n", profiles, light ? " (light)" : "");
    printFigures("new ConfigStore, wall", wall);
    printFigures("new ConfigStore, thread CPU", cpu);
}

void switches(int profiles, int count)
{
    QTemporaryDir base;
    const KestavonPaths paths(base.path());
    if (!fillFolder(paths, profiles, true)) {
        std::fprintf(stderr, "could not write the data folder\n");
        return;
    }
    ConfigStore store(paths);
    const QList<AppProfileBinding> bindings = store.appProfileBindings();
    const ProfileSelection profile = ProfileSelection::app(bindings.at(bindings.size() / 2).id);
    std::vector<double> whole, encode, ownEncode, write;
    bool enabled = bindings.at(bindings.size() / 2).configEnabled;
    for (int i = 0; i < count; ++i) {
        enabled = !enabled;
        const double w = nowMs();
        store.setProfileConfigEnabled(profile, enabled);
        whole.push_back(nowMs() - w);
    }
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        const double w = nowMs();
        bytes = JsonFields::encode(AppProfileBinding::listToJson(store.appProfileBindings()));
        encode.push_back(nowMs() - w);
    }
    for (int i = 0; i < count; ++i) {
        const double w = nowMs();
        const std::optional<QByteArray> own = ownEncoding(store.appProfileBindings(), 0);
        if (!own)
            break;
        ownEncode.push_back(nowMs() - w);
        if (*own != bytes)
            std::fprintf(stderr, "the list's own writer gives other bytes\n");
    }
    const AtomicFileStore files;
    for (int i = 0; i < count; ++i) {
        const double w = nowMs();
        if (const auto e = files.write(bytes, store.bindingsURL()))
            std::fprintf(stderr, "write failed: %s\n", qPrintable(e->description()));
        write.push_back(nowMs() - w);
    }
    if (!store.persistenceMessage().isNull())
        std::fprintf(stderr, "message: %s\n", qPrintable(store.persistenceMessage()));
    std::printf("switch, %d profiles (the list's file %lld bytes)\n", profiles, qlonglong(bytes.size()));
    printFigures("setProfileConfigEnabled, whole", whole);
    printFigures("  encoding the list through QJsonDocument", encode);
    printFigures("  encoding the list with its own writer", ownEncode);
    printFigures("  AtomicFileStore::write of it", write);

    // The steps, by hand, in a folder of their own.
    QTemporaryDir folder;
    const QByteArray dir = QFile::encodeName(folder.path());
    const QByteArray file = dir + "/list.json", temporary = dir + "/.list.json.tmp", link = dir + "/.list.json.link";
    QFile::remove(QString::fromLocal8Bit(file));
    std::vector<double> writeNew, fsyncFile, renameFile, fsyncFolder, hardLink, fsyncUnchanged, readBack;
    const int folderFd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    for (int i = 0; i < count; ++i) {
        double w = nowMs();
        const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 || ::write(fd, bytes.constData(), size_t(bytes.size())) != bytes.size()) {
            std::fprintf(stderr, "write failed\n");
            return;
        }
        writeNew.push_back(nowMs() - w);
        w = nowMs();
        ::fsync(fd);
        fsyncFile.push_back(nowMs() - w);
        ::close(fd);
        w = nowMs();
        ::rename(temporary.constData(), file.constData());
        renameFile.push_back(nowMs() - w);
        w = nowMs();
        ::fsync(folderFd);
        fsyncFolder.push_back(nowMs() - w);
        w = nowMs();
        ::link(file.constData(), link.constData());
        hardLink.push_back(nowMs() - w);
        ::unlink(link.constData());
        w = nowMs();
        if (const int unchanged = ::open(file.constData(), O_RDONLY | O_CLOEXEC); unchanged >= 0) {
            ::fsync(unchanged);
            ::close(unchanged);
        }
        fsyncUnchanged.push_back(nowMs() - w);
        w = nowMs();
        const auto back = files.read(QString::fromLocal8Bit(file));
        readBack.push_back(nowMs() - w);
        if (!back.ok())
            std::fprintf(stderr, "read failed\n");
    }
    ::close(folderFd);
    std::printf("the steps of a write of %lld bytes\n", qlonglong(bytes.size()));
    printFigures("write a new file", writeNew);
    printFigures("its fsync", fsyncFile);
    printFigures("rename", renameFile);
    printFigures("the folder's fsync", fsyncFolder);
    printFigures("a hard link", hardLink);
    printFigures("open and fsync of the file, unchanged since its fsync", fsyncUnchanged);
    printFigures("AtomicFileStore::read of it", readBack);
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool light = args.removeAll(QStringLiteral("light")) > 0;
    const auto arg = [&args](int i, int fallback) { return args.size() > i ? std::max(1, args.at(i).toInt()) : fallback; };
    const int profiles = arg(0, 20000);
    const int starts = arg(1, 5);
    const int switchProfiles = arg(2, 5000);
    const int switchCount = arg(3, 20);
    start(profiles, starts, light);
    switches(switchProfiles, switchCount);
    return 0;
}
