#pragma once
// The small helpers around the file system calls the atomic file store makes.
#include <QByteArray>
#include <QString>

namespace PosixFileCalls {

// The path as the system calls take it.
QByteArray nativePath(const QString &path);
// The folder that holds the path.
QString folderOf(const QString &path);
// fsync of a folder makes a rename or a new entry in it durable: 0, or the error.
int syncFolder(const QString &folder);
// fsync of a file already written: 0, or the error.
int syncFile(const QString &path);

} // namespace PosixFileCalls
