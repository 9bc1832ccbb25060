/*
 * Switches the start at login on and off by writing, reading and deleting one entry file in the
 * autostart folder. That file holds the whole setting: status() classifies it afresh on each call,
 * registerItem() replaces it as a whole, and unregisterItem() leaves it alone when it is foreign.
 * The location supplies the folder, the file name and a callable for the program path, which is
 * asked again for each operation. The file helpers hand back errno values, which become the text
 * of the failure shown to the user.
 */
#include "platform/linux/XdgAutostartLoginItem.h"

#include "model/KestavonPaths.h"
#include "platform/linux/XdgAutostartEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

PlatformResult writeFailure(const QString &path, int error)
{
    // Both texts go into one arg() call, so a "%2" inside the path is not taken for a placeholder.
    return PlatformResult::failure(PlatformError::Code::LaunchFailed,
                                   QStringLiteral("无法写入“%1”：%2").arg(path, errnoText(error)));
}

// Creates the missing folders of path (owner-only, as the XDG folders are meant to be).
int makeFolders(const QString &path)
{
    // Grows the path one part at a time: /a/b splits into an empty part, a and b, so mkdir sees /a
    // and then /a/b. The empty first part is skipped, as mkdir would fail on it.
    const QByteArray native = QFile::encodeName(QDir::cleanPath(path));
    QByteArray partial;
    for (const QByteArray &part : native.split('/')) {
        partial += part;
        if (!partial.isEmpty() && ::mkdir(partial.constData(), 0700) != 0 && errno != EEXIST)
            return errno;
        partial += '/';
    }
    // EEXIST was accepted above even when the name belongs to a plain file; this check reports
    // that case as ENOTDIR.
    struct stat st;
    if (::stat(native.constData(), &st) != 0)
        return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

// write() may take only part of the data or be interrupted by a signal, so it is repeated until
// nothing is left. On false, errno still holds the reason for the caller.
bool writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// Writes data to path through a temporary file in the same folder: the old file stays
// whole until the rename, and a crash leaves either the old or the new one. 0 or errno.
int writeAtomically(const QString &folder, const QString &path, const QByteArray &data)
{
    QByteArray pattern = QFile::encodeName(folder + QStringLiteral("/.kestavon-autostart-XXXXXX"));
    // mkstemp replaces the X characters in pattern itself, so pattern holds the real file name
    // from here on. The folder must already exist.
    const int fd = ::mkstemp(pattern.data()); // 0600
    if (fd < 0)
        return errno;
    int error = 0;
    // The chain stops at the first failing call, so errno belongs to that one. fsync comes before
    // the rename so that the new name does not point at data not yet on disk.
    if (!writeAll(fd, data) || ::fchmod(fd, 0600) != 0 || ::fsync(fd) != 0)
        error = errno;
    // The descriptor is closed in either case, but a close error must not replace an earlier one.
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(pattern.constData(), QFile::encodeName(path).constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(pattern.constData());
        return error;
    }
    // Syncing the folder makes the rename itself durable. The new file is already in place, so a
    // failure here is not reported.
    const int dir = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return 0;
}

} // namespace

XdgAutostartLoginItem::XdgAutostartLoginItem(Location location)
    : m_location(std::move(location))
{
}

QString XdgAutostartLoginItem::defaultAutostartDirectory()
{
    return KestavonPaths::xdgBaseDirectory("XDG_CONFIG_HOME", QStringLiteral(".config")) + QStringLiteral("/autostart");
}

QString XdgAutostartLoginItem::currentProgramPath()
{
    const QString path = QCoreApplication::applicationFilePath();
    // An empty result means that the program cannot be named reliably; registerItem() then refuses
    // to write an entry.
    if (path.isEmpty() || !QDir::isAbsolutePath(path) || !QFileInfo(path).isFile())
        return QString();
    return path;
}

XdgAutostartLoginItem::Location XdgAutostartLoginItem::programLocation()
{
    return Location{defaultAutostartDirectory(), QStringLiteral("kestavon.desktop"), &currentProgramPath};
}

QString XdgAutostartLoginItem::entryPath() const
{
    return m_location.autostartDirectory + QLatin1Char('/') + m_location.fileName;
}

QString XdgAutostartLoginItem::programPath() const
{
    return m_location.programPath ? m_location.programPath() : QString();
}

LoginItemStatus XdgAutostartLoginItem::status() const
{
    const QString program = programPath();
    if (program.isEmpty())
        return LoginItemStatus::notFound;
    QFile file(entryPath());
    if (!file.exists())
        return LoginItemStatus::notRegistered;
    if (!file.open(QIODevice::ReadOnly))
        return LoginItemStatus::notRegistered;
    // Hidden, disabled and foreign entries all count as not registered, since none of them starts
    // this program at login.
    const auto state = XdgAutostartEntry::classify(file.readAll(), program);
    return state == XdgAutostartEntry::State::ours ? LoginItemStatus::enabled : LoginItemStatus::notRegistered;
}

PlatformResult XdgAutostartLoginItem::registerItem()
{
    const QString program = programPath();
    if (program.isEmpty())
        return PlatformResult::failure(PlatformError::Code::NotFound,
                                       QStringLiteral("无法确定 Kestavon 程序所在的位置。"));
    // The folder may be missing on a new account, and the temporary file needs it.
    if (const int error = makeFolders(m_location.autostartDirectory))
        return writeFailure(m_location.autostartDirectory, error);
    const QString path = entryPath();
    // The old content is not looked at, so registering also switches a hidden or disabled entry
    // back on.
    if (const int error = writeAtomically(m_location.autostartDirectory, path, XdgAutostartEntry::fileText(program)))
        return writeFailure(path, error);
    return PlatformResult::success();
}

PlatformResult XdgAutostartLoginItem::unregisterItem()
{
    const QString path = entryPath();
    QFile file(path);
    if (!file.exists())
        return PlatformResult::success();
    // A file that starts another program (or that we cannot read) is not ours to delete;
    // it does not start this program either.
    if (!file.open(QIODevice::ReadOnly))
        return PlatformResult::success();
    const auto state = XdgAutostartEntry::classify(file.readAll(), programPath());
    file.close();
    if (state == XdgAutostartEntry::State::foreign)
        return PlatformResult::success();
    // ENOENT means that the file vanished after the check above, which is the wanted result
    // anyway.
    if (::unlink(QFile::encodeName(path).constData()) != 0 && errno != ENOENT) {
        // Saved at once, because building the message may change errno.
        const int error = errno;
        return PlatformResult::failure(PlatformError::Code::LaunchFailed,
                                       QStringLiteral("无法删除“%1”：%2").arg(path, errnoText(error)));
    }
    const int dir = ::open(QFile::encodeName(m_location.autostartDirectory).constData(),
                           O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return PlatformResult::success();
}
