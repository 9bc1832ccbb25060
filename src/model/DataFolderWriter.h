#pragma once
// The one writer of the files that a store keeps in the data folder (the configuration
// store's files, the wake settings). A write and a removal take the same steps:
//   1. refused while a full-backup restore replaces the folder; a write is refused too
//      when its file would be larger than a load reads (the atomic file store's
//      maximumFileBytes): the next start could not use it;
//   2. a file that a load could not use (and its backup copy) is kept aside first, under
//      preserved corrupt copies' names, since the change would push its bytes out; so is
//      a file that changed on disk since this writer last read or wrote it (another
//      program, or a person, wrote it), under a ".changed-" name, which is told at once;
//      of those copies the newest AtomicFileStore::keptCopies of each file stay, older ones (each
//      named when it was kept) go; when keeping fails nothing changes on disk;
//   3. the file is written, or removed, through the atomic file store, durably;
//   4. the outcome is reported: a failure, or the names kept aside.
// The full-backup restore writes its batch itself, but keeps the damaged files aside
// through keepDamagedBytes first, and has the writer note the files it wrote.
//
// Nothing is written while this program does not hold the data folder's lock (a full
// disk or a read-only folder kept it from being made, or another Kestavon took it): a
// write or removal then is refused with the lock's words, which are not reported here (the
// store tells them once). The stores keep the user's edits themselves and make them again
// once the lock is held (ConfigStore).
//
// What the writer last saw of a file is its inode, size and modification time (to the
// nanosecond), looked up after each load and each write: one lstat, no extra read. A
// file that is not there now has nothing to lose and is written without a word.
#include "model/AtomicFileStore.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class DataFolderWriter
{
public:
    struct Environment
    {
        const AtomicFileStore *files = nullptr;
        // Why nothing may write the data folder now, or a null string.
        std::function<QString()> refusal;
        // Where a failure and the names kept aside are told; may be empty.
        std::function<void(const QString &)> report;
        // Why nothing may be written because this program does not hold the data
        // folder's lock (taken first when it can be), or a null string; may be empty. A
        // write refused for it returns these words without reporting them.
        std::function<QString()> lockRefusal;
        // Told of each write that failed on disk, once `report` has its words; may be empty.
        std::function<void()> failed;
    };

    explicit DataFolderWriter(Environment environment);

    // After a load of the file: one that is there but gave nothing (neither it nor its
    // backup copy decoded, it could not be read, or the recovery from the backup copy
    // failed, which leaves the good content in the backup copy) is remembered until it
    // has been kept aside; one that loaded, or is not there at all, is forgotten.
    template <typename T>
    void noteLoad(const QString &path, const Result<AtomicFileLoadResult<T>, AtomicFileStoreError> &r) const
    {
        if (!r.ok() && r.error().kind() != AtomicFileStoreError::Kind::filesNotFound)
            m_damagedFiles.insert(path);
        else
            m_damagedFiles.remove(path);
        noteOnDisk(path);
    }
    // The file as it is now is what this program knows of it (after a load, a write, or a
    // restore's batch): a later write replaces it without keeping it aside.
    void noteOnDisk(const QString &path) const;

    // Writes the file (its old content becomes its backup copy). Returns the failure text,
    // already reported, or a null string when the file was written. Without the lock
    // nothing is written and the lock's refusal is returned.
    [[nodiscard]] QString write(const QByteArray &data, const QString &path);
    // Removes the file; its backup copy stays. The caller goes on without the file either
    // way: a file that cannot be removed stays where it is and is not reported (a missing
    // file is no failure). A refusal is the caller's to make before it changes anything.
    void remove(const QString &path);

    // What lstat tells of a file that is there.
    struct DiskStamp
    {
        quint64 device = 0;
        quint64 inode = 0;
        qint64 size = 0;
        qint64 modifiedSeconds = 0;
        qint64 modifiedNanoseconds = 0;
        bool operator==(const DiskStamp &) const = default;
    };
    static std::optional<DiskStamp> stampOf(const QString &path);
    // The file as this writer last saw it (none when it was not there, or never seen).
    std::optional<DiskStamp> seen(const QString &path) const { return m_seen.value(path); }

    // What a write of the file is refused with now (already in the form a refused write
    // reports), or a null string. With the bytes: also a file a load would not read.
    QString refusal(const QString &path) const;
    QString refusal(const QByteArray &data, const QString &path) const;

    // Whether the file's backup copy is the one this writer's own last write of the file
    // made (in this run of the program), with neither changed since: a restore may then
    // replace it as a write would. Any other backup copy (left by a restore, by another
    // program or by an earlier run) is one a restore keeps (AtomicFileWrite::keepsEarlierBackup).
    bool backupIsOwn(const QString &path) const;

    // Step 2 alone: keeps the file and its backup copy aside when a load could not use
    // the file; the names given go into `kept`. On failure nothing may be written over them.
    std::optional<FileError> keepDamagedBytes(const QString &path, QStringList &kept);
    bool hasDamagedFiles() const { return !m_damagedFiles.isEmpty(); }

    static QString writeFailureText(const QString &path, const QString &description);
    // Why a file of more than `maximumBytes` is not written: "内容超过 64 MiB（67,108,864
    // 字节）的大小上限，写入后将无法载入".
    static QString tooLargeReason(qint64 maximumBytes);
    // A write refused for its size: the file stays as it was.
    static QString tooLargeText(const QString &path, qint64 maximumBytes);
    // After a write (a removal) that first kept a file it could not use (and its backup
    // copy) aside.
    static QString keptAsideText(const QString &path, const QStringList &kept, bool removal = false);
    // A file that another program had changed, kept aside before it is written over (or
    // removed): the name it was kept as, how many such copies of the file there are now
    // and how many older ones went.
    struct ChangedCopy
    {
        QString kept;
        qsizetype copies = 0;
        qsizetype removed = 0;
    };
    // Told as soon as the copy is kept, before the file is written (or removed).
    static QString changedKeptAsideText(const QString &path, const ChangedCopy &copy, bool removal = false);
    // The files' names, each once, as the user reads them ("a.json、b.json").
    static QString fileNames(const QStringList &paths);

private:
    void report(const QString &message) const;
    // The file is there and is not what this writer last saw of it.
    bool changedBehind(const QString &path) const;
    // Keeps a file that changed behind the writer aside (once), and only the newest
    // copies of it; what it did goes into `copy`.
    std::optional<FileError> keepChangedBytes(const QString &path, ChangedCopy &copy);
    // What a failure says when the file was kept aside first: where its bytes are.
    static QString failureAfterKeeping(const QString &text, const ChangedCopy &copy);

    Environment m_env;
    mutable QSet<QString> m_damagedFiles;
    // Per path: the file as last seen, or none when it was not there.
    mutable QHash<QString, std::optional<DiskStamp>> m_seen;
    // Per path: the backup copy as this writer's last write of the file left it.
    QHash<QString, DiskStamp> m_ownBackups;
};
