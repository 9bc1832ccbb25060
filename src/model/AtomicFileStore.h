#pragma once
// The one place where configuration files reach the disk. A write never leaves a
// half-written file (temporary file, fsync, rename, fsync of the folder); the previous
// content survives as "<name>.backup"; a file that no longer decodes is restored from
// that copy at load, its damaged bytes kept as "<stem>.corrupt-<UUID>.<ext>". Files are
// created 0600 and folders 0700. Holds no state between calls.
#include "model/AtomicFileStoreError.h"
#include "model/FileError.h"
#include "model/JsonDecodeError.h"
#include "model/Result.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class AppConfiguration;
class ActionItem;
class AppProfileBinding;
class WheelWakeSettings;

enum class AtomicFileLoadSource { primary, restoredBackup };

template <typename T>
struct AtomicFileLoadResult
{
    T value;
    AtomicFileLoadSource source = AtomicFileLoadSource::primary;
    // Where the bytes of an undecodable primary file were kept.
    std::optional<QString> preservedCorruptURL;
};

struct AtomicFileWrite
{
    QByteArray data;
    QString destination;
};

class AtomicFileStore
{
public:
    // The individual file-system steps, named for the test hook below.
    enum class Step { createFolder, read, writeTemporary, rename, remove };
    // Test hook: called before each step; an error returned makes that step fail.
    using FaultInjector = std::function<std::optional<FileError>(Step, const QString &path)>;

    AtomicFileStore() = default;
    static AtomicFileStore &shared();

    void setFaultInjector(FaultInjector injector) { m_faultInjector = std::move(injector); }

    static QString backupPath(const QString &primary); // primary + ".backup"
    // The preserved corrupt copy's path for a primary file, with a fresh UUID.
    static QString preserveCorruptFile(const QString &primary);

    std::optional<FileError> replaceAtomically(const QByteArray &data, const QString &destination) const;
    std::optional<FileError> write(const QByteArray &data, const QString &destination) const;
    // Either every file is written (each with its backup copy), or every destination
    // and its backup copy is put back and the write error is returned, or the error
    // says that putting back failed.
    std::optional<AtomicFileStoreError> writeBatch(const QList<AtomicFileWrite> &writes) const;
    // With bytes: rewrite the file atomically; without: remove it when it exists.
    std::optional<FileError> rollBack(const std::optional<QByteArray> &data, const QString &path) const;

    // Reads a whole file. A missing file is an error like any other read failure.
    Result<QByteArray, FileError> read(const QString &path) const;

    template <typename T>
    using Decoder = std::function<Result<T, JsonDecodeError>(const QByteArray &)>;

    template <typename T>
    Result<AtomicFileLoadResult<T>, AtomicFileStoreError> load(const QString &primary,
                                                              const QString &backup,
                                                              const Decoder<T> &decode) const;

    Result<AtomicFileLoadResult<AppConfiguration>, AtomicFileStoreError>
    loadConfiguration(const QString &primary, const QString &backup) const;
    Result<AtomicFileLoadResult<QList<ActionItem>>, AtomicFileStoreError>
    loadActionList(const QString &primary, const QString &backup) const;
    Result<AtomicFileLoadResult<QList<AppProfileBinding>>, AtomicFileStoreError>
    loadBindingList(const QString &primary, const QString &backup) const;
    Result<AtomicFileLoadResult<WheelWakeSettings>, AtomicFileStoreError>
    loadWakeSettings(const QString &primary, const QString &backup) const;

    // Whether anything (file, folder, link) exists at the path.
    static bool exists(const QString &path);

private:
    std::optional<FileError> inject(Step step, const QString &path) const;
    std::optional<FileError> createFolder(const QString &folder) const;
    // Writes a new file that must not exist yet (O_EXCL), fsyncs it and its folder.
    std::optional<FileError> writeNewFile(const QByteArray &data, const QString &path) const;
    std::optional<FileError> remove(const QString &path) const;
    // Steps 5.1-5.3 of a load that recovers from the backup copy.
    std::optional<QString> restoreFromBackup(const QString &primary,
                                             const std::optional<QByteArray> &damaged,
                                             const QByteArray &backupBytes,
                                             std::optional<QString> &preserved) const;

    // Renames a file that cannot be read to its preserved corrupt copy's name (never
    // over an existing file).
    std::optional<QString> moveAside(const QString &primary, std::optional<QString> &preserved) const;

    FaultInjector m_faultInjector;
};

template <typename T>
Result<AtomicFileLoadResult<T>, AtomicFileStoreError>
AtomicFileStore::load(const QString &primary, const QString &backup, const Decoder<T> &decode) const
{
    std::optional<QByteArray> primaryBytes;
    // A primary that is there but could not be read (no permission, an I/O error) may
    // hold newer content than the backup copy: a recovery moves it aside, never over it.
    bool primaryPresentButUnreadable = false;
    auto primaryRead = read(primary);
    if (primaryRead.ok()) {
        auto decoded = decode(primaryRead.value());
        if (decoded.ok())
            return AtomicFileLoadResult<T>{std::move(decoded).value(), AtomicFileLoadSource::primary,
                                           std::nullopt};
        primaryBytes = primaryRead.value();
    } else {
        primaryPresentButUnreadable = exists(primary); // also a link to a missing file
    }
    auto backupRead = read(backup);
    if (!backupRead.ok()) {
        if (!primaryBytes)
            return AtomicFileStoreError::filesNotFound(primary, backup);
        return AtomicFileStoreError::primaryAndBackupUnreadable(primary, backup);
    }
    auto decoded = decode(backupRead.value());
    if (!decoded.ok())
        return AtomicFileStoreError::primaryAndBackupUnreadable(primary, backup);
    std::optional<QString> preserved;
    if (primaryPresentButUnreadable) {
        if (const auto reason = moveAside(primary, preserved))
            return AtomicFileStoreError::recoveryFailed(primary, backup, *reason);
    }
    if (const auto reason = restoreFromBackup(primary, primaryBytes, backupRead.value(), preserved))
        return AtomicFileStoreError::recoveryFailed(primary, backup, *reason);
    return AtomicFileLoadResult<T>{std::move(decoded).value(), AtomicFileLoadSource::restoredBackup,
                                   preserved};
}
