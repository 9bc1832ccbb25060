/*
 * Finds, prepares and opens the INI file behind the program's small settings. standard() opens it
 * once through open(), which makes the folder and then the file before QSettings sees the path.
 */
#include "model/UserDefaults.h"

#include "model/KestavonPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString UserDefaults::standardFilePath()
{
    const QString base = KestavonPaths::xdgBaseDirectory("XDG_CONFIG_HOME", QStringLiteral(".config"));
    return base + QStringLiteral("/Kestavon/Kestavon.conf");
}

QSettings *UserDefaults::open(const QString &path, QObject *parent)
{
    const QFileInfo info(path);
    QDir dir = info.absoluteDir();
    // Every folder made on the way ($XDG_CONFIG_HOME too when it is missing) is 0700.
    if (!dir.exists())
        KestavonPaths::makeFolder(dir.absolutePath());
    // The file is made empty and narrowed to its owner before any setting is written to it. One
    // that already exists keeps the permissions it has.
    if (!info.exists()) {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.close();
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return new QSettings(path, QSettings::IniFormat, parent);
}

QSettings &UserDefaults::standard()
{
    // The path is worked out on the first call only; a later change of the environment does not
    // move these settings.
    static QSettings *settings = open(standardFilePath());
    return *settings;
}
