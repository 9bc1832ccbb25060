/*
 * Wraps path conversion and fsync for code that must know its writes have reached the disk. Both
 * sync functions open, sync and close, and return an errno value.
 */
#include "model/PosixFileCalls.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace PosixFileCalls {

QByteArray nativePath(const QString &path)
{
    return QFile::encodeName(path);
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).path();
}

int syncFolder(const QString &folder)
{
    const int fd = ::open(nativePath(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int result = 0;
    // EINVAL and EROFS mean that this file system cannot sync a folder, which is not counted as a
    // failure.
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        result = errno;
    ::close(fd);
    return result;
}

int syncFile(const QString &path)
{
    // With O_NOFOLLOW a link as the last path component fails with ELOOP.
    const int fd = ::open(nativePath(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return errno;
    int result = 0;
    if (::fsync(fd) != 0)
        result = errno;
    ::close(fd);
    return result;
}

} // namespace PosixFileCalls
