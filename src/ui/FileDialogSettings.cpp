#include "ui/FileDialogSettings.h"

#include <QFile>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "model/KestavonPaths.h"

QString FileDialogSettings::path()
{
    return KestavonPaths::xdgBaseDirectory("XDG_CONFIG_HOME", QStringLiteral(".config"))
        + QStringLiteral("/QtProject.conf");
}

void FileDialogSettings::prepare()
{
    const QString file = path();
    if (KestavonPaths::makeFolder(QFileInfo(file).path()) != 0)
        return;
    // O_EXCL: a file that is there (or a link in its place) is left alone.
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW,
                          0600);
    if (fd >= 0) {
        ::fchmod(fd, 0600);   // whatever the umask
        ::close(fd);
    }
}
