/*
 * Works out where the program's data folder lies and gets it ready for use.
 * applicationSupportDirectory() is the main path: it resolves the base folder, adopts a legacy
 * folder if the current one is absent, creates what is missing and narrows the access rights.
 * Nothing is cached, so a changed environment variable takes effect on the next call when no base
 * was given.
 */
#include "model/KestavonPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtGlobal>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool pathExists(const QString &path)
{
    struct stat st;
    // lstat does not follow links, so a dangling link counts as present and keeps a legacy folder
    // from being renamed onto its name.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

} // namespace

KestavonPaths::KestavonPaths(QString applicationSupportBase) : m_base(std::move(applicationSupportBase))
{
}

const QStringList &KestavonPaths::legacyFolderNames()
{
    static const QStringList names = {QStringLiteral("Quennet"), QStringLiteral("Lumbrisk")};
    return names;
}

QString KestavonPaths::productFolderName()
{
    return QStringLiteral("Kestavon");
}

QString KestavonPaths::applicationSupportBase() const
{
    QString base = m_base;
    if (base.isEmpty())
        base = xdgBaseDirectory("XDG_DATA_HOME", QStringLiteral(".local/share"));
    if (base.isEmpty())
        qFatal("Application Support directory is unavailable.");
    return QDir::cleanPath(QDir(base).absolutePath());
}

QString KestavonPaths::xdgBaseDirectory(const char *variable, const QString &defaultBelowHome)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    const QString home = QDir::homePath();
    if (home.isEmpty())
        return QString();
    return QDir::cleanPath(home + QLatin1Char('/') + defaultBelowHome);
}

// Changes the environment of the whole process, so it has to run before other threads read it.
void KestavonPaths::ignoreRelativeXdgVariables()
{
    for (const char *folder : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME",
                               "XDG_RUNTIME_DIR"}) {
        // A variable that is set but empty is not an absolute path either, so it is removed too.
        if (qEnvironmentVariableIsSet(folder) && !QDir::isAbsolutePath(qEnvironmentVariable(folder)))
            qunsetenv(folder);
    }
    for (const char *list : {"XDG_DATA_DIRS", "XDG_CONFIG_DIRS"}) {
        if (!qEnvironmentVariableIsSet(list))
            continue;
        const QStringList entries = qEnvironmentVariable(list).split(QLatin1Char(':'));
        QStringList kept;
        for (const QString &entry : entries) {
            // Empty entries go as well: "/a::b:/c" becomes "/a:/c".
            if (QDir::isAbsolutePath(entry))
                kept.append(entry);
        }
        if (kept == entries)
            continue;
        // Unsetting lets readers fall back to the default list.
        if (kept.isEmpty())
            qunsetenv(list);
        else
            qputenv(list, QFile::encodeName(kept.join(QLatin1Char(':'))));
    }
}

int KestavonPaths::makeFolder(const QString &path)
{
    const QString clean = QDir::cleanPath(path);
    struct stat st;
    const QByteArray native = QFile::encodeName(clean);
    // stat follows links, so a link to a folder is accepted; any other existing thing gives
    // EEXIST.
    if (::stat(native.constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : EEXIST;
    const QString parent = QFileInfo(clean).path();
    // The parent of "/" is "/" itself, which ends the recursion.
    if (parent != clean) {
        if (const int e = makeFolder(parent))
            return e;
    }
    // Another process may have made the folder since the stat above, so EEXIST is no failure here.
    if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

QString KestavonPaths::applicationSupportDirectory() const
{
    const QString base = applicationSupportBase();
    const QString target = base + QLatin1Char('/') + productFolderName();
    // Once the current folder exists, legacy folders are left untouched.
    if (!pathExists(target)) {
        for (const QString &name : legacyFolderNames()) {
            const QString legacy = base + QLatin1Char('/') + name;
            if (!pathExists(legacy))
                continue;
            // The first successful rename ends the search; after a failed one the next name is
            // tried.
            if (::rename(QFile::encodeName(legacy).constData(),
                         QFile::encodeName(target).constData())
                == 0)
                break;
        }
    }
    makeFolder(target);
    // The folder may hold scripts and private texts: owner only.
    struct stat st;
    const QByteArray native = QFile::encodeName(target);
    // Any group or other bit triggers the change: 0755 & 0077 is 0055, so the mode becomes 0700,
    // while 0700 gives 0 and is left alone. An adopted folder keeps its old mode through the
    // rename and is narrowed here.
    if (::stat(native.constData(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 0077))
        ::chmod(native.constData(), 0700);
    return target;
}
