/*
 * Gives the process private home and XDG folders: each is made first and then named in the
 * environment, where later lookups and child processes find it.
 */
#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>

namespace kvtest {

void useTemporaryHome(const QString &root)
{
    const struct {
        const char *name;
        const char *sub;
    } vars[] = {
        {"HOME", "home"},
        {"XDG_DATA_HOME", "home/.local/share"},
        {"XDG_CONFIG_HOME", "home/.config"},
        {"XDG_CACHE_HOME", "home/.cache"},
        {"XDG_RUNTIME_DIR", "runtime"},
    };
    for (const auto &v : vars) {
        const QString path = root + QLatin1Char('/') + QLatin1String(v.sub);
        QDir().mkpath(path);
        // mkpath leaves the mode to the umask, so the owner-only mode is set here.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                        | QFileDevice::ExeOwner);
        qputenv(v.name, QFile::encodeName(path));
    }
}

} // namespace kvtest
