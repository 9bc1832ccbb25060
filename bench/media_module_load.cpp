// What loading the media module costs the program when the manual first shows a video:
// the time the load takes on the GUI thread (the module and every shared object it brings
// in, relocated as QLibrary does it) and the resident memory it adds. Each measurement is
// a fresh process with Qt's widgets already up (as in the program at that moment), so
// that nothing is loaded yet.
// Prints figures; it is not a test.
//   media_module_load [--runs N] [--cold] MODULE.so [MODULE.so ...]
// --cold drops the module's files and those of the libraries it brings (but Qt and the C
// and C++ libraries, which the program has mapped already) from the page cache before each
// load, as after a reboot or when memory was short.
// With several modules the runs take turns (paired runs: before/after a change); pin
// with taskset for steadier figures.
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLibrary>
#include <QProcess>
#include <QSet>
#include <QWidget>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace {

qint64 residentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

int sharedObjects()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        return -1;
    QSet<QByteArray> files;
    for (const QByteArray &line : maps.readAll().split('\n')) {
        const qsizetype slash = line.indexOf('/');
        if (slash >= 0 && line.contains(".so"))
            files.insert(line.mid(slash));
    }
    return int(files.size());
}

// One measurement in this process: "ms kb objects".
int measureOnce(int argc, char **argv, const QString &path)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QWidget window;
    window.resize(200, 100);
    window.show();
    QCoreApplication::processEvents();
    const qint64 before = residentKb();
    const int objectsBefore = sharedObjects();
    QLibrary library(path);
    library.setLoadHints(QLibrary::PreventUnloadHint);
    QElapsedTimer timer;
    timer.start();
    const bool loaded = library.load();
    const qint64 ns = timer.nsecsElapsed();
    if (!loaded) {
        std::fprintf(stderr, "%s\n", qPrintable(library.errorString()));
        return 1;
    }
    std::printf("%.3f %lld %d\n", double(ns) / 1e6, residentKb() - before, sharedObjects() - objectsBefore);
    return 0;
}

// Asks the kernel to drop the cached pages of the module and of what it brings in.
void dropFromCache(const QString &module)
{
    QProcess ldd;
    ldd.start(QStringLiteral("ldd"), {module});
    ldd.waitForFinished(30000);
    QStringList files{module};
    for (const QByteArray &line : ldd.readAllStandardOutput().split('\n')) {
        const qsizetype arrow = line.indexOf("=>");
        if (arrow >= 0)
            files << QString::fromLocal8Bit(line.mid(arrow + 2).split('(').value(0).trimmed());
    }
    for (const QString &file : files) {
        if (file.isEmpty() || file.contains(QLatin1String("Qt6")) || file.contains(QLatin1String("/libc.so"))
            || file.contains(QLatin1String("libstdc++")))
            continue;
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--once") == 0)
        return measureOnce(argc, argv, QString::fromLocal8Bit(argv[2]));
    int runs = 10;
    bool cold = false;
    QStringList modules;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--cold") == 0)
            cold = true;
        else if (qstrcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, atoi(argv[++i]));
        else
            modules << QString::fromLocal8Bit(argv[i]);
    }
    if (modules.isEmpty()) {
        std::fprintf(stderr, "usage: %s [--runs N] [--cold] MODULE.so [MODULE.so ...]\n", argv[0]);
        return 2;
    }
    struct Figures
    {
        std::vector<double> ms, mb;
        int objects = 0;
    };
    std::vector<Figures> figures(size_t(modules.size()));
    for (int run = 0; run < runs; ++run) {
        for (qsizetype m = 0; m < modules.size(); ++m) {
            if (cold)
                dropFromCache(modules.at(m));
            QProcess child;
            child.start(QString::fromLocal8Bit(argv[0]), {QStringLiteral("--once"), modules.at(m)});
            if (!child.waitForFinished(60000) || child.exitCode() != 0) {
                std::fprintf(stderr, "%s: %s\n", qPrintable(modules.at(m)), child.readAllStandardError().constData());
                return 1;
            }
            const QList<QByteArray> parts = child.readAllStandardOutput().trimmed().split(' ');
            figures[size_t(m)].ms.push_back(parts.value(0).toDouble());
            figures[size_t(m)].mb.push_back(parts.value(1).toDouble() / 1024);
            figures[size_t(m)].objects = parts.value(2).toInt();
        }
    }
    for (qsizetype m = 0; m < modules.size(); ++m) {
        const Figures &f = figures[size_t(m)];
        std::printf("%s\n  load: median %.1f ms (min %.1f, max %.1f), resident +%.1f MB median (min %.1f, max %.1f), "
                    "%d shared objects mapped, over %d runs%s\n",
                    qPrintable(modules.at(m)), median(f.ms), *std::min_element(f.ms.begin(), f.ms.end()),
                    *std::max_element(f.ms.begin(), f.ms.end()), median(f.mb),
                    *std::min_element(f.mb.begin(), f.mb.end()), *std::max_element(f.mb.begin(), f.mb.end()),
                    f.objects, runs, cold ? " (cold page cache)" : "");
    }
    return 0;
}
