#pragma once
// Small file helpers for the model tests (all paths below a temporary folder).
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/stat.h>

namespace modeltest {

inline void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

inline std::optional<QByteArray> readFile(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

inline QStringList entries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// Every file below a folder with its bytes, but those whose path holds `leavingOut` (when
// given).
inline QMap<QString, QByteArray> filesBelow(const QString &root, const QString &leavingOut = QString())
{
    QMap<QString, QByteArray> files;
    QDirIterator it(root, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (leavingOut.isEmpty() || !path.contains(leavingOut)) {
            if (const auto bytes = readFile(path))
                files.insert(QDir(root).relativeFilePath(path), *bytes);
        }
    }
    return files;
}

inline int mode(const QString &path)
{
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return st.st_mode & 0777;
}

} // namespace modeltest
