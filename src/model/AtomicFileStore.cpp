#include "model/AtomicFileStore.h"

#include "model/ActionItem.h"
#include "model/AppConfiguration.h"
#include "model/AppProfileBinding.h"
#include "model/JsonFields.h"
#include "model/KestavonPaths.h"
#include "model/WheelWakeSettings.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray native(const QString &path)
{
    return QFile::encodeName(path);
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).path();
}

// fsync of a folder makes a rename or a new entry in it durable.
int syncFolder(const QString &folder)
{
    const int fd = ::open(native(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int result = 0;
    if (::fsync(fd) != 0 && errno != EINVAL && errno != EROFS)
        result = errno;
    ::close(fd);
    return result;
}

// Writes all bytes to a fresh file (must not exist) and flushes them to disk.
int writeExclusive(const QString &path, const QByteArray &data)
{
    const int fd = ::open(native(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close(fd);
            return e;
        }
        p += n;
        left -= n;
    }
    if (::fsync(fd) != 0) {
        const int e = errno;
        ::close(fd);
        return e;
    }
    if (::close(fd) != 0)
        return errno;
    return 0;
}

} // namespace

AtomicFileStore &AtomicFileStore::shared()
{
    static AtomicFileStore store;
    return store;
}

QString AtomicFileStore::backupPath(const QString &primary)
{
    return primary + QStringLiteral(".backup");
}

QString AtomicFileStore::preserveCorruptFile(const QString &primary)
{
    const QFileInfo info(primary);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A leading dot is part of the name, not an extension.
    const bool hasExtension = dot > 0 && dot < name.size() - 1;
    const QString stem = hasExtension ? name.left(dot) : name;
    QString corrupt = stem + QStringLiteral(".corrupt-") + JsonFields::uuidText(QUuid::createUuid());
    if (hasExtension)
        corrupt += name.mid(dot);
    return info.path() + QLatin1Char('/') + corrupt;
}

bool AtomicFileStore::exists(const QString &path)
{
    struct stat st;
    return ::lstat(native(path).constData(), &st) == 0;
}

std::optional<FileError> AtomicFileStore::inject(Step step, const QString &path) const
{
    if (m_faultInjector)
        return m_faultInjector(step, path);
    return std::nullopt;
}

std::optional<FileError> AtomicFileStore::createFolder(const QString &folder) const
{
    if (auto e = inject(Step::createFolder, folder))
        return e;
    if (const int e = KestavonPaths::makeFolder(folder))
        return FileError(FileError::Operation::createFolder, folder, e);
    return std::nullopt;
}

Result<QByteArray, FileError> AtomicFileStore::read(const QString &path) const
{
    if (auto e = inject(Step::read, path))
        return *e;
    const int fd = ::open(native(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return FileError(FileError::Operation::read, path, errno);
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        const int e = S_ISDIR(st.st_mode) ? EISDIR : errno;
        ::close(fd);
        return FileError(FileError::Operation::read, path, e);
    }
    QByteArray bytes;
    bytes.reserve(st.st_size > 0 ? static_cast<qsizetype>(st.st_size) : 4096);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            const int e = errno;
            ::close(fd);
            return FileError(FileError::Operation::read, path, e);
        }
        if (n == 0)
            break;
        bytes.append(buffer, n);
    }
    ::close(fd);
    return bytes;
}

std::optional<FileError> AtomicFileStore::writeNewFile(const QByteArray &data, const QString &path) const
{
    if (auto e = inject(Step::writeTemporary, path))
        return e;
    if (const int e = writeExclusive(path, data)) {
        if (e != EEXIST)
            ::unlink(native(path).constData());
        return FileError(FileError::Operation::write, path, e);
    }
    if (const int e = syncFolder(folderOf(path)))
        return FileError(FileError::Operation::sync, path, e);
    return std::nullopt;
}

std::optional<FileError> AtomicFileStore::replaceAtomically(const QByteArray &data,
                                                            const QString &destination) const
{
    const QFileInfo info(destination);
    const QString temporary = info.path() + QStringLiteral("/.") + info.fileName()
                              + QStringLiteral(".tmp-") + JsonFields::uuidText(QUuid::createUuid());
    if (auto e = inject(Step::writeTemporary, temporary)) {
        ::unlink(native(temporary).constData());
        return e;
    }
    if (const int e = writeExclusive(temporary, data)) {
        if (e != EEXIST)
            ::unlink(native(temporary).constData());
        return FileError(FileError::Operation::write, destination, e);
    }
    if (auto e = inject(Step::rename, destination)) {
        ::unlink(native(temporary).constData());
        return e;
    }
    if (::rename(native(temporary).constData(), native(destination).constData()) != 0) {
        const int e = errno;
        ::unlink(native(temporary).constData());
        return FileError(FileError::Operation::replace, destination, e);
    }
    if (const int e = syncFolder(info.path()))
        return FileError(FileError::Operation::sync, destination, e);
    return std::nullopt;
}

std::optional<FileError> AtomicFileStore::write(const QByteArray &data, const QString &destination) const
{
    if (auto e = createFolder(folderOf(destination)))
        return e;
    if (exists(destination)) {
        auto current = read(destination);
        if (!current.ok())
            return current.error();
        if (auto e = replaceAtomically(current.value(), backupPath(destination)))
            return e;
    }
    return replaceAtomically(data, destination);
}

std::optional<FileError> AtomicFileStore::remove(const QString &path) const
{
    if (auto e = inject(Step::remove, path))
        return e;
    if (::unlink(native(path).constData()) != 0 && errno != ENOENT)
        return FileError(FileError::Operation::remove, path, errno);
    return std::nullopt;
}

std::optional<FileError> AtomicFileStore::rollBack(const std::optional<QByteArray> &data,
                                                   const QString &path) const
{
    if (data) {
        if (auto e = createFolder(folderOf(path)))
            return e;
        return replaceAtomically(*data, path);
    }
    if (!exists(path))
        return std::nullopt;
    if (auto e = remove(path))
        return e;
    if (const int e = syncFolder(folderOf(path)))
        return FileError(FileError::Operation::sync, path, e);
    return std::nullopt;
}

std::optional<AtomicFileStoreError> AtomicFileStore::writeBatch(const QList<AtomicFileWrite> &writes) const
{
    struct FileSnapshot {
        QString destination;
        std::optional<QByteArray> primaryData;
        std::optional<QByteArray> backupData;
    };
    if (writes.isEmpty())
        return std::nullopt;

    QList<FileSnapshot> snapshots;
    for (const AtomicFileWrite &w : writes) {
        FileSnapshot s{w.destination, std::nullopt, std::nullopt};
        if (exists(w.destination)) {
            auto bytes = read(w.destination);
            if (!bytes.ok())
                return AtomicFileStoreError::writeFailed(bytes.error());
            s.primaryData = bytes.value();
        }
        const QString backup = backupPath(w.destination);
        if (exists(backup)) {
            auto bytes = read(backup);
            if (!bytes.ok())
                return AtomicFileStoreError::writeFailed(bytes.error());
            s.backupData = bytes.value();
        }
        snapshots.append(s);
    }

    std::optional<FileError> failure;
    for (const AtomicFileWrite &w : writes) {
        failure = write(w.data, w.destination);
        if (failure)
            break;
    }
    if (!failure)
        return std::nullopt;

    for (qsizetype i = snapshots.size() - 1; i >= 0; --i) {
        const FileSnapshot &s = snapshots.at(i);
        auto rollbackError = rollBack(s.primaryData, s.destination);
        if (!rollbackError)
            rollbackError = rollBack(s.backupData, backupPath(s.destination));
        if (rollbackError) {
            return AtomicFileStoreError::batchRecoveryFailed(
                QStringLiteral("写入失败：") + failure->description() + QStringLiteral("；回滚失败：")
                + rollbackError->description());
        }
    }
    return AtomicFileStoreError::writeFailed(*failure);
}

std::optional<QString> AtomicFileStore::restoreFromBackup(const QString &primary,
                                                          const std::optional<QByteArray> &damaged,
                                                          const QByteArray &backupBytes,
                                                          std::optional<QString> &preserved) const
{
    if (damaged) {
        const QString corrupt = preserveCorruptFile(primary);
        if (auto e = writeNewFile(*damaged, corrupt))
            return e->description();
        preserved = corrupt;
    }
    if (auto e = createFolder(folderOf(primary)))
        return e->description();
    if (auto e = replaceAtomically(backupBytes, primary))
        return e->description();
    return std::nullopt;
}

std::optional<QString> AtomicFileStore::moveAside(const QString &primary, std::optional<QString> &preserved) const
{
    const QString corrupt = preserveCorruptFile(primary);
    if (auto e = inject(Step::rename, corrupt))
        return e->description();
    // A hard link keeps the file under the new name without replacing anything there;
    // where links are not possible, a rename to the fresh (unique) name does the same.
    if (::link(native(primary).constData(), native(corrupt).constData()) == 0) {
        if (::unlink(native(primary).constData()) != 0) {
            const int e = errno;
            ::unlink(native(corrupt).constData());
            return FileError(FileError::Operation::replace, primary, e).description();
        }
    } else {
        if (exists(corrupt))
            return FileError(FileError::Operation::replace, corrupt, EEXIST).description();
        if (::rename(native(primary).constData(), native(corrupt).constData()) != 0)
            return FileError(FileError::Operation::replace, primary, errno).description();
    }
    if (const int e = syncFolder(folderOf(primary)))
        return FileError(FileError::Operation::sync, primary, e).description();
    preserved = corrupt;
    return std::nullopt;
}

Result<AtomicFileLoadResult<AppConfiguration>, AtomicFileStoreError>
AtomicFileStore::loadConfiguration(const QString &primary, const QString &backup) const
{
    return load<AppConfiguration>(primary, backup, &AppConfiguration::decode);
}

Result<AtomicFileLoadResult<QList<ActionItem>>, AtomicFileStoreError>
AtomicFileStore::loadActionList(const QString &primary, const QString &backup) const
{
    return load<QList<ActionItem>>(primary, backup, [](const QByteArray &bytes)
                                       -> Result<QList<ActionItem>, JsonDecodeError> {
        return JsonFields::decodeDocument<QList<ActionItem>>(bytes, &ActionItem::listFromJsonNode);
    });
}

Result<AtomicFileLoadResult<QList<AppProfileBinding>>, AtomicFileStoreError>
AtomicFileStore::loadBindingList(const QString &primary, const QString &backup) const
{
    return load<QList<AppProfileBinding>>(primary, backup, [](const QByteArray &bytes)
                                              -> Result<QList<AppProfileBinding>, JsonDecodeError> {
        return JsonFields::decodeDocument<QList<AppProfileBinding>>(bytes, &AppProfileBinding::listFromJsonNode);
    });
}

Result<AtomicFileLoadResult<WheelWakeSettings>, AtomicFileStoreError>
AtomicFileStore::loadWakeSettings(const QString &primary, const QString &backup) const
{
    return load<WheelWakeSettings>(primary, backup, &WheelWakeSettings::decode);
}
