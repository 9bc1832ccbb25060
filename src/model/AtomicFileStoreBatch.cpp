// The atomic file store's batch write: several files that take effect together or not
// at all, also across a crash and on a disk without free space.
//
// The new content of every file is first written under a temporary name beside it (the
// only step that needs space) and flushed; then each file goes through three renames: its
// old backup copy goes aside (parked under a hidden name to be removed, or kept under
// "<name>.backup-<N>"), the file itself becomes the backup copy, and the temporary file
// takes its name. A file the batch removes stops after the second rename, or goes to its
// kept name when it has a backup copy. Putting things back is renames (and the removal of
// files the batch created), so it needs none: a batch that fails because the disk is full
// leaves every file as it was. A journal written before the first rename names every file
// with the identity and the content of its old inode and the new content; it is renamed
// to "done" once all files are in place, and removed when the parked copies are gone. A
// start that finds a pending journal puts every file back; one that finds a done journal
// removes what is left of the parked copies (AtomicFileStoreRecovery.cpp). The folders
// are synced once per pass, not once per file, so the cost follows the number of files.
#include "model/AtomicBatchFiles.h"
#include "model/AtomicBatchJournal.h"
#include "model/AtomicFileStore.h"
#include "model/ParallelWork.h"
#include "model/PosixFileCalls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace AtomicBatchFiles;
using namespace PosixFileCalls;

namespace {

// The number N of a kept name "<name>.backup-<N>".
int keptNumber(const QString &keptName)
{
    return keptName.mid(keptName.lastIndexOf(QLatin1Char('-')) + 1).toInt();
}

} // namespace

std::optional<FileError> AtomicFileStore::renameEntry(const QString &from, const QString &to,
                                                      const QString &injectedPath) const
{
    if (auto e = inject(Step::rename, injectedPath))
        return e;
    if (::rename(nativePath(from).constData(), nativePath(to).constData()) != 0)
        return FileError(FileError::Operation::replace, to, errno);
    return std::nullopt;
}

QString AtomicFileStore::freeKeptName(const QString &backup, int first)
{
    // The older copies go once a batch took effect (keptCopies stay): the first free name
    // comes within a few.
    for (int n = first;; ++n) {
        const QString name = backup + QLatin1Char('-') + QString::number(n);
        if (!AtomicFileStore::exists(name))
            return QFileInfo(name).fileName();
    }
}

std::optional<FileError> AtomicFileStore::renameToFreeName(const QString &from, const QString &to) const
{
    const QByteArray source = nativePath(from);
    const QByteArray target = nativePath(to);
    if (auto e = inject(Step::rename, to)) {
        if (e->errorNumber() != EINVAL)
            return e;
    } else if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0) {
        return std::nullopt;
    } else if (errno != EINVAL) {
        return FileError(FileError::Operation::replace, to, errno);
    }
    // A file system that cannot rename without replacing (EINVAL: some network and FUSE
    // ones): a hard link refuses a taken name too, and the old name goes once the new
    // one holds the file.
    int linkError = 0;
    if (auto e = inject(Step::link, to))
        linkError = e->errorNumber();
    else if (::link(source.constData(), target.constData()) != 0)
        linkError = errno;
    if (linkError == 0) {
        if (::unlink(source.constData()) == 0)
            return std::nullopt;
        const int e = errno;
        ::unlink(target.constData());
        return FileError(FileError::Operation::replace, from, e);
    }
    if (linkError == EEXIST || exists(to))
        return FileError(FileError::Operation::replace, to, EEXIST);
    // Nor hard links: a rename to the name just seen free.
    if (::rename(source.constData(), target.constData()) != 0)
        return FileError(FileError::Operation::replace, to, errno);
    return std::nullopt;
}

std::optional<FileError> AtomicFileStore::placeBatchEntry(const QString &folder,
                                                         const AtomicBatchJournal::Entry &entry,
                                                         const QString &temporary) const
{
    const EntryPaths p = pathsOf(folder, entry);
    // A file taken away whose earlier backup copy stays: it gets a name of its own.
    if (!entry.keptAs.isEmpty())
        return renameToFreeName(p.file, p.kept);
    // The old backup copy waits under its parked name to be removed, or, where it stays,
    // takes its kept name.
    if (entry.backup && !entry.backupKeptAs.isEmpty()) {
        if (auto e = renameToFreeName(p.backup, p.keptBackup))
            return e;
    } else if (entry.backup) {
        if (auto e = renameEntry(p.backup, p.parked, p.backup))
            return e;
    }
    if (entry.file) {
        if (auto e = renameEntry(p.file, p.backup, p.backup))
            return e;
    }
    if (entry.removes)
        return std::nullopt;
    return renameEntry(temporary, p.file, p.file);
}

std::optional<FileError> AtomicFileStore::rewriteJournal(const QString &folder, const QByteArray &was,
                                                        const QByteArray &is) const
{
    const std::lock_guard<std::mutex> hold(m_journalLock);
    if (auto e = replaceAtomically(is, folder + QLatin1Char('/') + AtomicBatchJournal::pendingName()))
        return e;
    const QString quitNote = folder + QLatin1Char('/') + AtomicBatchJournal::quitName();
    if (exists(quitNote) && read(quitNote).toOptional() == AtomicBatchJournal::fingerprint(was))
        static_cast<void>(replaceAtomically(AtomicBatchJournal::fingerprint(is), quitNote));
    return std::nullopt;
}

// One run of writeBatch, pass by pass. Each pass reads and leaves the run's state:
//   settleEarlierBatch  a batch that a crash interrupted is finished first, or set aside
//   lookAtFiles         what is there of each file and its backup copy: the journal's entries
//   writeJournal        the folders and the journal, on disk before anything is renamed
//   writeTemporaries    every new content under a temporary name (the only pass that needs space)
//   flushTemporaries    every temporary file synced
//   placeFiles          each file put in place by renames, in order; the folders synced
//   takeEffect          the journal renamed to done; the parked copies removed; of the
//                       copies kept beside each file the newest keptCopies stay
//   putBack             after a failure from writeTemporaries on: every file as it was
// The passes that write or flush run on a few threads: files in one folder are created one
// at a time by the kernel, but their write-back and their flushes overlap. Steps done are
// told in order, and the first failure stops every thread at its next file.
class AtomicFileStore::BatchWrite
{
public:
    BatchWrite(const AtomicFileStore &store, const QList<AtomicFileWrite> &writes, const AtomicBatchControl &control)
        : m_store(store), m_writes(writes), m_control(control), m_count(writes.size()),
          // The journal names each file relative to this folder, which is absolute so that
          // the names are too.
          m_folder(QFileInfo(folderOf(writes.first().destination)).absoluteFilePath()),
          m_pending(m_folder + QLatin1Char('/') + AtomicBatchJournal::pendingName()),
          m_temporaries(m_count)
    {
    }

    std::optional<AtomicFileStoreError> run()
    {
        if (auto e = settleEarlierBatch())
            return e;
        if (auto e = lookAtFiles())
            return e;
        if (auto e = writeJournal())
            return e;
        writeTemporaries();
        if (!m_failed)
            flushTemporaries();
        if (!m_failure)
            placeFiles();
        if (!m_failure && takeEffect())
            return std::nullopt;
        return putBack();
    }

private:
    std::optional<AtomicFileStoreError> settleEarlierBatch();
    std::optional<AtomicFileStoreError> lookAtFiles();
    // Whether one of the "<backup>-<N>" kept beside a file already holds these bytes.
    bool keptCopyHolds(const QString &backup, const QByteArray &bytes) const;
    void keepNewestCopies();
    std::optional<AtomicFileStoreError> writeJournal();
    void writeTemporaries();
    void flushTemporaries();
    void placeFiles();
    // Whether the path is the kept name of the entry (the file's, or its backup copy's).
    bool isKeptPath(qsizetype i, const QString &path) const;
    std::optional<FileError> keepUnderNextName(qsizetype i);
    bool takeEffect();
    AtomicFileStoreError putBack();

    // Once the control says stop: the failure that stops the batch.
    std::optional<FileError> cancelled(const QString &path) const
    {
        if (m_control.cancel && m_control.cancel->load())
            return FileError(FileError::Operation::write, path, ECANCELED);
        return std::nullopt;
    }
    // Just before each file's step on a thread of the temporaries or flush pass: whether
    // to stop, and the hook, which sees the steps of the threads one at a time.
    std::optional<FileError> beforeStep(Step step, const QString &destination, const QString &path)
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (auto e = cancelled(destination))
            return e;
        return m_store.inject(step, path);
    }
    void stepDone()
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        ++m_done;
        if (m_control.progress)
            m_control.progress(m_done, m_total);
    }
    void fail(FileError e)
    {
        const std::lock_guard<std::mutex> hold(m_lock);
        if (!m_failure)
            m_failure = std::move(e);
        m_failed = true;
    }

    const AtomicFileStore &m_store;
    const QList<AtomicFileWrite> &m_writes;
    const AtomicBatchControl &m_control;
    const qsizetype m_count;
    const QString m_folder;
    const QString m_pending;
    AtomicBatchJournal m_journal;
    QStringList m_folders; // each folder that holds a file of the batch, once
    // The temporary file of each write once written, until it has the file's name.
    std::vector<QString> m_temporaries;
    std::mutex m_lock;
    qsizetype m_done = 0;
    qsizetype m_total = 0;
    std::optional<FileError> m_failure;
    std::atomic<bool> m_failed{false};
    // Per backup copy's path: the regular files "<backup>-<N>" beside it, one listing per folder.
    QHash<QString, QStringList> m_keptCopies;
};

std::optional<AtomicFileStoreError> AtomicFileStore::BatchWrite::settleEarlierBatch()
{
    // One that cannot be finished is kept aside, never in the way: the new batch writes
    // every one of its files anyway.
    if (auto earlier = m_store.finishInterruptedBatch(m_folder); !earlier.ok()) {
        for (const QString &name : {AtomicBatchJournal::pendingName(), AtomicBatchJournal::doneName()}) {
            const QString path = m_folder + QLatin1Char('/') + name;
            std::optional<QString> kept;
            if (exists(path) && m_store.moveAside(path, kept))
                return earlier.error();
        }
    }
    return std::nullopt;
}

std::optional<AtomicFileStoreError> AtomicFileStore::BatchWrite::lookAtFiles()
{
    // One lstat each for a file and its backup copy, on a few threads; a file and a backup
    // copy beside it are read too, for the contents the journal records. The hook sees
    // the reads one at a time.
    std::vector<std::optional<FileError>> unreadable(m_count);
    std::vector<AtomicBatchJournal::Entry> entries(m_count);
    static const QRegularExpression keptName(QStringLiteral("^(.+\\.backup)-[0-9]+$"));
    QSet<QString> folders;
    for (const AtomicFileWrite &w : m_writes)
        folders.insert(QFileInfo(w.destination).absolutePath());
    for (const QString &f : std::as_const(folders)) {
        for (const FolderEntry &e : m_store.list(f).toOptional().value_or(QList<FolderEntry>())) {
            if (const auto match = keptName.match(e.name); e.regular && match.hasMatch())
                m_keptCopies[f + QLatin1Char('/') + match.captured(1)].append(f + QLatin1Char('/') + e.name);
        }
    }
    std::mutex hookLock;
    const auto readOne = [&](const QString &path) -> Result<QByteArray, FileError> {
        {
            const std::lock_guard<std::mutex> hold(hookLock);
            if (auto injected = m_store.inject(Step::read, path))
                return *injected;
        }
        return m_store.readWithoutHook(path);
    };
    ParallelWork::forRanges(m_count, [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            const AtomicFileWrite &w = m_writes.at(i);
            AtomicBatchJournal::Entry &entry = entries[i];
            const QString fileName = w.destination.mid(w.destination.lastIndexOf(QLatin1Char('/')) + 1);
            entry.removes = w.removes;
            if (!w.removes) {
                entry.newHash = AtomicBatchJournal::contentHash(w.data);
                entry.temporary = AtomicBatchJournal::temporaryName(fileName);
            }
            const QString backup = backupPath(w.destination);
            entry.parkedBackup = AtomicBatchJournal::parkedName(fileName + QStringLiteral(".backup"));
            entry.file = Identity::of(w.destination);
            // A backup copy beside a file that is not there stays as it is: nothing takes
            // its place.
            if (!entry.file)
                continue;
            // A file that cannot be read (or is not a regular file) stops the batch before
            // anything is written; one that only goes aside is known by its identity then.
            const auto bytes = readOne(w.destination);
            if (bytes.ok())
                entry.fileHash = AtomicBatchJournal::contentHash(bytes.value());
            else if (!w.removes)
                unreadable[i] = bytes.error();
            entry.backup = Identity::of(backup);
            if (!entry.backup)
                continue;
            const auto backupBytes = readOne(backup);
            if (backupBytes.ok())
                entry.backupHash = AtomicBatchJournal::contentHash(backupBytes.value());
            // A file taken away keeps the backup copy it has: it takes the first free
            // "<name>.backup-<N>" itself. A file written over an earlier backup copy that
            // is not the caller's own keeps that copy the same way, unless its bytes are
            // still there anyway.
            const bool keepBackup = w.removes
                                    || (w.keepsEarlierBackup
                                        && !(backupBytes.ok() && bytes.ok() && backupBytes.value() == bytes.value())
                                        && !(backupBytes.ok() && keptCopyHolds(backup, backupBytes.value())));
            if (keepBackup)
                (w.removes ? entry.keptAs : entry.backupKeptAs) = freeKeptName(backup, 2);
        }
    });
    // Each file named relative to the folder, once, and inside it.
    m_journal.entries.reserve(m_count);
    QSet<QString> destinations;
    destinations.reserve(m_count);
    const QString folderPrefix = m_folder + QLatin1Char('/');
    for (qsizetype i = 0; i < m_count; ++i) {
        const QString &destination = m_writes.at(i).destination;
        const QString absolute = QDir::isAbsolutePath(destination) ? QDir::cleanPath(destination)
                                                                   : QFileInfo(destination).absoluteFilePath();
        const QString relative = absolute.startsWith(folderPrefix) ? absolute.mid(folderPrefix.size())
                                                                   : QDir(m_folder).relativeFilePath(absolute);
        if (relative.startsWith(QLatin1String("..")) || destinations.contains(relative))
            return AtomicFileStoreError::writeFailed(FileError(FileError::Operation::write, destination, EINVAL));
        destinations.insert(relative);
        if (unreadable[i])
            return AtomicFileStoreError::writeFailed(*unreadable[i]);
        entries[i].path = relative;
        m_journal.entries.append(std::move(entries[i]));
    }
    return std::nullopt;
}

bool AtomicFileStore::BatchWrite::keptCopyHolds(const QString &backup, const QByteArray &bytes) const
{
    for (const QString &name : m_keptCopies.value(QFileInfo(backup).absoluteFilePath())) {
        struct stat st;
        if (::lstat(nativePath(name).constData(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == bytes.size()
            && m_store.readWithoutHook(name).toOptional() == bytes)
            return true;
    }
    return false;
}

void AtomicFileStore::BatchWrite::keepNewestCopies()
{
    AtomicBatchKept kept;
    for (const AtomicBatchJournal::Entry &entry : std::as_const(m_journal.entries)) {
        if (entry.keptAs.isEmpty() && entry.backupKeptAs.isEmpty())
            continue;
        const EntryPaths p = pathsOf(m_folder, entry);
        const QString keptNow = entry.keptAs.isEmpty() ? p.keptBackup : p.kept;
        QStringList copies = m_keptCopies.value(p.backup);
        copies.removeAll(keptNow);
        copies = newestFirst(copies);
        copies.prepend(keptNow);
        const qsizetype removed = m_store.removeAllButNewest(copies);
        kept.paths.append(keptNow);
        kept.copies += copies.size() - removed;
        kept.removed += removed;
    }
    if (kept.removed > 0)
        syncFolders(m_folders);
    if (m_control.kept)
        *m_control.kept = kept;
}

std::optional<AtomicFileStoreError> AtomicFileStore::BatchWrite::writeJournal()
{
    if (auto e = m_store.createFolder(m_folder))
        return AtomicFileStoreError::writeFailed(*e);
    m_folders = foldersOf(m_folder, m_journal);
    for (const QString &f : std::as_const(m_folders)) {
        if (auto e = m_store.createFolder(f))
            return AtomicFileStoreError::writeFailed(*e);
    }
    if (auto e = m_store.replaceAtomically(m_journal.encoded(), m_pending))
        return AtomicFileStoreError::writeFailed(*e);
    // Each file is written, then put in place; a file the batch removes is only put aside.
    qsizetype toWrite = 0;
    for (const AtomicFileWrite &w : m_writes)
        toWrite += w.removes ? 0 : 1;
    m_total = toWrite + m_count;
    return std::nullopt;
}

void AtomicFileStore::BatchWrite::writeTemporaries()
{
    ParallelWork::forRanges(m_count, [this](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end && !m_failed; ++i) {
            const AtomicFileWrite &w = m_writes.at(i);
            if (w.removes)
                continue;
            const QString temporary = folderOf(w.destination) + QLatin1Char('/') + m_journal.entries.at(i).temporary;
            if (auto e = beforeStep(Step::writeTemporary, w.destination, temporary))
                return fail(*e);
            if (auto e = m_store.writeBatchTemporary(w.data, temporary, w.destination))
                return fail(*e);
            m_temporaries[i] = temporary;
            stepDone();
        }
    });
}

void AtomicFileStore::BatchWrite::flushTemporaries()
{
    ParallelWork::forRanges(m_count, [this](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end && !m_failed; ++i) {
            if (m_temporaries[i].isEmpty())
                continue;
            if (auto e = beforeStep(Step::sync, m_writes.at(i).destination, m_temporaries[i]))
                return fail(*e);
            if (const int e = syncFile(m_temporaries[i]))
                return fail(FileError(FileError::Operation::sync, m_writes.at(i).destination, e));
        }
    });
}

void AtomicFileStore::BatchWrite::placeFiles()
{
    // On one thread, in order: the journal says how far a crash let it get.
    for (qsizetype i = 0; i < m_count && !m_failure; ++i) {
        if ((m_failure = cancelled(m_writes.at(i).destination)))
            break;
        m_failure = m_store.placeBatchEntry(m_folder, m_journal.entries.at(i), m_temporaries.at(i));
        // A file made at the kept name after it was chosen stays: the next free name.
        while (m_failure && m_failure->errorNumber() == EEXIST && isKeptPath(i, m_failure->path()))
            m_failure = keepUnderNextName(i);
        if (!m_failure) {
            m_temporaries[i].clear();
            stepDone();
        }
    }
    if (m_failure)
        return;
    for (const QString &f : std::as_const(m_folders)) {
        if (const int e = syncFolder(f)) {
            m_failure = FileError(FileError::Operation::sync, f, e);
            return;
        }
    }
}

bool AtomicFileStore::BatchWrite::isKeptPath(qsizetype i, const QString &path) const
{
    const EntryPaths p = pathsOf(m_folder, m_journal.entries.at(i));
    return !path.isEmpty() && (path == p.kept || path == p.keptBackup);
}

std::optional<FileError> AtomicFileStore::BatchWrite::keepUnderNextName(qsizetype i)
{
    AtomicBatchJournal::Entry &entry = m_journal.entries[i];
    const QString backup = pathsOf(m_folder, entry).backup;
    // The one kept name an entry has: its file's, or its earlier backup copy's.
    QString &kept = entry.keptAs.isEmpty() ? entry.backupKeptAs : entry.keptAs;
    // The journal names the new name before the file goes there, so that putting back
    // after a crash finds it.
    const QByteArray was = m_journal.encoded();
    kept = freeKeptName(backup, keptNumber(kept) + 1);
    if (auto e = m_store.rewriteJournal(m_folder, was, m_journal.encoded()))
        return e;
    return m_store.placeBatchEntry(m_folder, entry, m_temporaries.at(i));
}

bool AtomicFileStore::BatchWrite::takeEffect()
{
    if ((m_failure = cancelled(m_pending)))
        return false;
    // Taking effect is one rename: it needs no space.
    m_failure = m_store.renameEntry(m_pending, m_folder + QLatin1Char('/') + AtomicBatchJournal::doneName(), m_pending);
    if (m_failure)
        return false;
    syncFolder(m_folder);
    // Parked copies that cannot be removed now are removed at the next start.
    m_store.tidyUpBatch(m_folder, m_journal);
    keepNewestCopies();
    return true;
}

AtomicFileStoreError AtomicFileStore::BatchWrite::putBack()
{
    // Written but not placed: never a file of ours (the next start would remove them too).
    for (const QString &temporary : std::as_const(m_temporaries)) {
        if (!temporary.isEmpty())
            ::unlink(nativePath(temporary).constData());
    }
    if (const auto rollbackError = m_store.rollBackBatch(m_folder, m_journal)) {
        return AtomicFileStoreError::batchRecoveryFailed(
            QStringLiteral("写入失败：") + m_failure->description() + QStringLiteral("；回滚失败：")
            + rollbackError->description()
            + m_store.notPutBackText(m_folder, m_store.filesNotPutBack(m_folder, m_journal), true));
    }
    if (const QStringList left = m_store.filesNotPutBack(m_folder, m_journal); !left.isEmpty()) {
        return AtomicFileStoreError::batchRecoveryFailed(QStringLiteral("写入失败：") + m_failure->description()
                                                         + m_store.notPutBackText(m_folder, left, false));
    }
    return AtomicFileStoreError::writeFailed(*m_failure);
}

std::optional<AtomicFileStoreError> AtomicFileStore::writeBatch(const QList<AtomicFileWrite> &writes,
                                                                const AtomicBatchControl &control) const
{
    if (writes.isEmpty())
        return std::nullopt;
    return BatchWrite(*this, writes, control).run();
}
