#pragma once
// Helpers for the tests of a data folder that someone (or a failing disk) made hostile:
// a guard that ends a test that would block for good, a cap on the memory a test may
// take, a small tmpfs that really runs out of space, and snapshots of a whole folder.
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace hostile {

// Ends the whole test process (a failure for the test runner) when a test blocks for
// longer than the given time, instead of hanging the suite.
class HangGuard
{
public:
    explicit HangGuard(unsigned seconds)
    {
        std::signal(SIGALRM, [](int) {
            static const char text[] = "\nhang guard: the test blocked and was ended\n";
            [[maybe_unused]] ssize_t n = ::write(2, text, sizeof text - 1);
            ::_exit(86);
        });
        ::alarm(seconds);
    }
    ~HangGuard() { ::alarm(0); }
    HangGuard(const HangGuard &) = delete;
    HangGuard &operator=(const HangGuard &) = delete;
};

// Caps the address space of the test process, so that an unbounded read fails its
// allocation quickly instead of taking the machine's memory.
class MemoryCap
{
public:
    explicit MemoryCap(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_AS, &m_old);
        rlimit cap = m_old;
        cap.rlim_cur = bytes;
        ::setrlimit(RLIMIT_AS, &cap);
    }
    ~MemoryCap() { ::setrlimit(RLIMIT_AS, &m_old); }

private:
    rlimit m_old{};
};

// A tmpfs of a few pages mounted over a folder (root only); unmounted at the end.
class SmallDisk
{
public:
    SmallDisk(const QString &folder, const char *size)
        : m_folder(folder)
    {
        QDir().mkpath(folder);
        const QByteArray options = QByteArray("size=") + size + ",mode=0700";
        m_mounted = ::mount("tmpfs", QFile::encodeName(folder).constData(), "tmpfs", 0,
                            options.constData()) == 0;
    }
    ~SmallDisk()
    {
        if (m_mounted)
            ::umount2(QFile::encodeName(m_folder).constData(), MNT_DETACH);
    }
    bool mounted() const { return m_mounted; }

    // Fills the disk up to `leave` free bytes (about: tmpfs counts whole pages).
    void fillLeaving(qint64 leave)
    {
        const QString filler = m_folder + "/filler";
        QFile::remove(filler);
        const int fd = ::open(QFile::encodeName(filler).constData(), O_WRONLY | O_CREAT, 0600);
        QByteArray page(4096, 'x');
        while (freeBytes() > leave) {
            if (::write(fd, page.constData(), static_cast<size_t>(page.size())) <= 0)
                break;
        }
        ::close(fd);
    }
    void makeRoom() { QFile::remove(m_folder + "/filler"); }
    qint64 freeBytes() const
    {
        struct statvfs st;
        if (::statvfs(QFile::encodeName(m_folder).constData(), &st) != 0)
            return 0;
        return qint64(st.f_bavail) * qint64(st.f_frsize);
    }

private:
    QString m_folder;
    bool m_mounted = false;
};

// Every entry below a folder (hidden ones too, the filler excepted) with its bytes;
// folders and other entries that are not regular files are listed with their kind.
inline QMap<QString, QByteArray> snapshot(const QString &root)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QDir(root).relativeFilePath(path);
        if (name == QLatin1String("filler"))
            continue;
        struct stat st;
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
            continue;
        if (S_ISREG(st.st_mode)) {
            QFile f(path);
            files.insert(name, f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>"));
        } else {
            files.insert(name, S_ISDIR(st.st_mode) ? QByteArray("<folder>") : QByteArray("<special>"));
        }
    }
    return files;
}

// The names in which two snapshots differ, readably: "+name" only in the first, "-name"
// only in the second, "~name" in both with other bytes; empty when they are the same.
inline std::string differences(const QMap<QString, QByteArray> &now, const QMap<QString, QByteArray> &expected)
{
    QStringList lines;
    for (auto it = now.constBegin(); it != now.constEnd(); ++it) {
        if (!expected.contains(it.key()))
            lines << QStringLiteral("+") + it.key();
        else if (expected.value(it.key()) != it.value())
            lines << QStringLiteral("~") + it.key();
    }
    for (auto it = expected.constBegin(); it != expected.constEnd(); ++it) {
        if (!now.contains(it.key()))
            lines << QStringLiteral("-") + it.key();
    }
    return lines.join(QLatin1Char(' ')).toStdString();
}

// Whether some regular file below the folder holds exactly these bytes.
inline bool someFileHolds(const QString &root, const QByteArray &bytes)
{
    const auto files = snapshot(root);
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        if (it.value() == bytes)
            return true;
    }
    return false;
}

} // namespace hostile
