#pragma once
// The one place where configuration files reach the disk. A write never leaves a
// half-written file (temporary file, fsync, rename, fsync of the folder); the previous
// content survives as "<name>.backup"; a file that no longer decodes is restored from
// that copy at load, its damaged bytes kept as "<stem>.corrupt-<UUID>.<ext>". Files are
// created 0600 and folders 0700. Holds no state between calls.
//
// Every read is bounded and never blocks: only regular files are opened (a FIFO, a
// device or a folder in place of a data file is unreadable, like a file without
// permission), and a file larger than any configuration is not read at all. The writers
// of the data folder keep to the same bound (DataFolderWriter, the full-backup restore),
// so that nothing is written that a load would refuse.
#include "model/AtomicBatchJournal.h"
#include "model/AtomicBatchPlan.h"
#include "model/AtomicFileStoreError.h"
#include "model/FileError.h"
#include "model/JsonDecodeError.h"
#include "model/JsonFileLimits.h"
#include "model/Result.h"

#include <QByteArray>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

class AppConfiguration;
class ActionItem;
class AppProfileBinding;
class WheelWakeSettings;

// backupAsFound: the primary gave nothing and the backup copy's content was taken without
// touching either file (a load that must not repair).
enum class AtomicFileLoadSource { primary, restoredBackup, backupAsFound };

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
    // The batch takes the file away instead of writing it: its content becomes its backup
    // copy, as the old content of a file that the batch writes does (data is not used).
    bool removes = false;
    // The backup copy the file has now is not one that the caller's own last write of the
    // file made (another restore, another program or the user put it there): it stays,
    // under the first free "<name>.backup-<N>", unless its bytes are the file's own or
    // those of such a copy already; the file's old content becomes the backup copy as
    // usual. Otherwise the old backup copy is replaced, as a write replaces it.
    bool keepsEarlierBackup = false;
};

// The earlier backup copies a batch kept ("<name>.backup-<N>", see keepsEarlierBackup),
// once it took effect: their paths, how many such copies the files have now and how many
// older ones went (AtomicFileStore::keptCopies of each file stay).
struct AtomicBatchKept
{
    QStringList paths;
    qsizetype copies = 0;
    qsizetype removed = 0;
};

// What the caller of a long batch sees and decides while it runs; both are used on the
// thread that runs the batch.
struct AtomicBatchControl
{
    // Steps done out of all steps (each file is written, then put in place).
    std::function<void(qsizetype done, qsizetype total)> progress;
    // Looked at before each file is written, flushed or put in place, and before the
    // batch takes effect: once set, the batch stops and puts every file back, and fails
    // with ECANCELED.
    const std::atomic<bool> *cancel = nullptr;
    // Where the batch tells what it kept, once it took effect; may be null.
    AtomicBatchKept *kept = nullptr;
};

class AtomicFileStore
{
public:
    // The individual file-system steps, named for the test hook below.
    enum class Step { createFolder, read, writeTemporary, rename, remove, link, list, sync };
    // Test hook: called before each step; an error returned makes that step fail.
    using FaultInjector = std::function<std::optional<FileError>(Step, const QString &path)>;

    AtomicFileStore() = default;
    static AtomicFileStore &shared();

    void setFaultInjector(FaultInjector injector) { m_faultInjector = std::move(injector); }
    // The largest file read() takes, and so the largest that the data folder's writers
    // write: maximumJSONFileBytes. Test hook: a lower bound, so that a test need not
    // make 64 MiB of data to pass it.
    qint64 maximumFileBytes() const { return m_maximumFileBytes; }
    void setMaximumFileBytes(qint64 bytes) { m_maximumFileBytes = bytes; }

    static QString backupPath(const QString &primary); // primary + ".backup"
    // The preserved corrupt copy's path for a primary file, with a fresh UUID.
    static QString preserveCorruptFile(const QString &primary);
    // The path under which a file that another program changed is kept
    // ("<stem>.changed-<UUID>.<ext>"), with a fresh UUID.
    static QString preserveChangedFile(const QString &primary);

    std::optional<FileError> replaceAtomically(const QByteArray &data, const QString &destination) const;
    // Creates the folder; an existing file, which must be readable (else nothing changes),
    // becomes the backup copy (given the new name where it is one of ours, else copied);
    // then the file is replaced atomically.
    std::optional<FileError> write(const QByteArray &data, const QString &destination) const;
    // Removes a file when it exists, durably (its folder is synced); its backup copy stays.
    std::optional<FileError> removeFile(const QString &path) const;
    // Either every file is written (each with its backup copy), or every one is put back
    // and the write error returned, or the error names the files not put back. Putting
    // back needs no space; a journal in the folder of the first destination lets the next
    // start finish what a crash interrupted (AtomicFileStoreBatch.cpp).
    std::optional<AtomicFileStoreError> writeBatch(const QList<AtomicFileWrite> &writes,
                                                   const AtomicBatchControl &control = {}) const;

    // What a start found of a batch that a crash interrupted in that folder: rolledBack, or
    // rolledBackAfterQuit when the program had quit meanwhile (noteQuitDuringBatch);
    // importStoppedAtQuit: no batch, but a preset import the quit stopped (noteStoppedAtQuit).
    enum class InterruptedBatch { none, rolledBack, rolledBackAfterQuit, completed, importStoppedAtQuit };
    // Puts every file of an interrupted batch back when it had not taken effect, or removes
    // what is left of it when it had: never two generations side by side. Files are known by
    // their content (a tool that rewrote one with the same bytes changes nothing). Where an
    // earlier content is gone, the batch is carried through if every new content is there
    // (batchCompletedInstead); else each file goes back where it can, the name of any other
    // emptied of the new content (batchPartlyPutBack, naming them; AtomicBatchPlan).
    Result<InterruptedBatch, AtomicFileStoreError> finishInterruptedBatch(const QString &folder) const;
    // The program quits and does not wait for a batch under way in the folder to put
    // everything back: leaves word of the quit beside the batch's journal (durably), so
    // that the start that puts the batch back tells rolledBackAfterQuit, not a crash.
    // Nothing when no batch is under way there; a word that cannot be left is not told
    // (the next start then takes the quit for a crash).
    void noteQuitDuringBatch(const QString &folder) const;
    // Once the batch has ended after all: takes that word back, unless the batch's
    // journal is still there (its putting back failed, and the next start tries again).
    void forgetQuitDuringBatch(const QString &folder) const;
    // The program quits and stopped a batch (or what was to become one) that has put
    // everything back by itself, or a preset import (`told`): leaves word of it (durably)
    // for the next start, which tells `told` once and takes the word back. While a journal
    // is there, the word noteQuitDuringBatch left for it stays as it is.
    void noteStoppedAtQuit(const QString &folder, InterruptedBatch told = InterruptedBatch::rolledBackAfterQuit) const;

    // Before a save writes over a file that a load could not use (and so over its backup
    // copy): gives each of the two that exists a preserved corrupt copy's name. A
    // regular file keeps its place and gets the second name (a hard link, which needs no
    // space; a copy where the file system has no links); anything else (a FIFO, a
    // folder, a dangling link, a file that cannot be read) is moved to it, so that the
    // save can put a regular file in its place. Returns the names given; on an error
    // nothing has been written over.
    Result<QStringList, FileError> keepAside(const QString &primary) const;
    // Before a save writes over (or removes) a file that changed on disk since the store
    // last saw it: gives it a second name (preserveChangedFile) as keepAside gives a regular
    // file. Returns the name given; on an error nothing has been written over.
    Result<QString, FileError> keepChangedAside(const QString &primary) const;
    // The copies kept so of the file (preserveChangedFile's names beside it), newest first.
    QStringList changedCopies(const QString &primary) const;

    // The safety copies kept beside a file: of each kind (".changed-" names, and the
    // "<name>.backup-<N>" a restore keeps) the newest keptCopies of each file stay, and
    // whatever removes the older ones says how many went. Ten keep a working session's
    // worth of versions (a sync client that touches a file often, restores in a row) at a
    // bounded cost: at most ten times the file.
    static constexpr qsizetype keptCopies = 10;
    // Paths ordered newest first: by when each was kept (its change time, which the link,
    // copy or rename that kept it set; not its modification time, which another program
    // may have left), then by modification time and name.
    static QStringList newestFirst(const QStringList &paths);
    // Removes every path of the list (newest first) after the first keptCopies, without
    // syncing the folder (a copy that comes back after a crash goes the next time); the
    // number removed.
    qsizetype removeAllButNewest(const QStringList &newestFirst) const;

    // Removes the temporary files that a crash during a write left in the folder
    // (".<name>.tmp-<UUID>", and a batch's parked ".<name>.batch-<UUID>" unless
    // `keepParked`: a journal still needs them) whose <name> the pattern matches. Call it
    // only after finishInterruptedBatch.
    void removeStaleTemporaryFiles(const QString &folder, const QRegularExpression &ourNames,
                                   bool keepParked = false) const;

    // Opens a regular file to read and returns its descriptor (the caller closes it). A
    // FIFO, a device or a folder is refused ("不是普通文件", EISDIR) without waiting: it is
    // looked at before it is opened (opening a FIFO waits for a writer, opening a device
    // may do something by itself), opened without blocking and looked at again once open
    // (the name may have been given to another file in between). Every read of a file
    // the user or the data folder names goes through here.
    static Result<int, FileError> openRegularFile(const QString &path);

    // Reads a whole regular file of at most maximumFileBytes(). A missing file, a
    // file that is not a regular file and a larger one are errors like any other read
    // failure. Never blocks on a FIFO or a device.
    Result<QByteArray, FileError> read(const QString &path) const;

    // read() of each of the paths, on up to four threads (ParallelWork), each outcome handed
    // to `use` on the thread that read it: `use` runs on several threads at once and must
    // keep to what belongs to its index. Returns when every path is done. The hook sees
    // the reads one at a time.
    void readEach(const QStringList &paths,
                  const std::function<void(qsizetype index, const Result<QByteArray, FileError> &bytes)> &use) const;

    template <typename T>
    using Decoder = std::function<Result<T, JsonDecodeError>(const QByteArray &)>;

    // Whether a load may repair what it reads (keep an undecodable primary aside and put
    // the backup copy in its place): never while the data folder's lock is not held.
    enum class Repair { allowed, never };

    template <typename T>
    Result<AtomicFileLoadResult<T>, AtomicFileStoreError> load(const QString &primary,
                                                              const QString &backup,
                                                              const Decoder<T> &decode,
                                                              Repair repair = Repair::allowed) const;

    Result<AtomicFileLoadResult<AppConfiguration>, AtomicFileStoreError>
    loadConfiguration(const QString &primary, const QString &backup, Repair repair = Repair::allowed) const;
    Result<AtomicFileLoadResult<QList<ActionItem>>, AtomicFileStoreError>
    loadActionList(const QString &primary, const QString &backup, Repair repair = Repair::allowed) const;
    Result<AtomicFileLoadResult<QList<AppProfileBinding>>, AtomicFileStoreError>
    loadBindingList(const QString &primary, const QString &backup, Repair repair = Repair::allowed) const;
    Result<AtomicFileLoadResult<WheelWakeSettings>, AtomicFileStoreError>
    loadWakeSettings(const QString &primary, const QString &backup, Repair repair = Repair::allowed) const;

    // The file in the data folder that lists every file an interrupted restore could not put
    // back, when there are more than notPutBackNamesShown of them.
    static QString notPutBackReportName();
    static constexpr qsizetype notPutBackNamesShown = 5;

    // Whether anything (file, folder, link) exists at the path.
    static bool exists(const QString &path);

    // The names in a folder (none when it does not exist), each with whether it is a
    // regular file (a link is not followed).
    struct FolderEntry
    {
        QString name;
        bool regular = false;
    };
    Result<QList<FolderEntry>, FileError> list(const QString &folder) const;

private:
    std::optional<FileError> inject(Step step, const QString &path) const;
    // read() once the hook has been called.
    Result<QByteArray, FileError> readWithoutHook(const QString &path) const;
    std::optional<FileError> createFolder(const QString &folder) const;
    // Writes a new file that must not exist yet (O_EXCL), fsyncs it and its folder.
    std::optional<FileError> writeNewFile(const QByteArray &data, const QString &path) const;
    // The temporary name beside a file that a write uses (".<name>.tmp-<UUID>").
    static QString temporaryPath(const QString &destination);
    std::optional<FileError> remove(const QString &path) const;
    // The backup step of write() without copying bytes: the file itself becomes its backup
    // copy under a second name (a hard link under a temporary name, renamed to the backup
    // copy's name), so that the write that follows gives the file's name to a new file and
    // the old content stays, unchanged, as the backup copy. Only for a regular file of ours
    // that no other name reaches (0600, this user, one link), flushed first. False, with
    // nothing changed, where the bytes must be copied instead; true once the link was
    // made, with `failure` set when putting it in place failed (the temporary name gone).
    bool linkAsBackup(const QString &destination, std::optional<FileError> &failure) const;
    // A load's recovery from the backup copy: the damaged bytes kept as a corrupt copy,
    // the backup copy's bytes put in the file's place.
    std::optional<QString> restoreFromBackup(const QString &primary,
                                             const std::optional<QByteArray> &damaged,
                                             const QByteArray &backupBytes,
                                             std::optional<QString> &preserved) const;

    // Gives a readable regular file a second name that must not exist yet: a hard link,
    // else a copy; the folder is synced.
    std::optional<FileError> keepUnderSecondName(const QString &file, const QString &name) const;
    // Renames a file that cannot be read to its preserved corrupt copy's name (never
    // over an existing file).
    std::optional<QString> moveAside(const QString &primary, std::optional<QString> &preserved) const;

    // One run of writeBatch, in its passes, and the batch write's steps (AtomicFileStoreBatch.cpp).
    class BatchWrite;
    std::optional<FileError> renameEntry(const QString &from, const QString &to, const QString &injectedPath) const;
    // Renames a file to a name that must be free, never over a file that took the name
    // meanwhile: EEXIST then. The hook's error stands for the rename's own.
    std::optional<FileError> renameToFreeName(const QString &from, const QString &to) const;
    // Writes the batch's pending journal again, once it names another kept name; the
    // word of a quit that named the journal as it was names it as it is.
    std::optional<FileError> rewriteJournal(const QString &folder, const QByteArray &was,
                                            const QByteArray &is) const;
    // Writes the new content of a batch's file under its temporary name (not yet synced);
    // the caller has called the hook.
    std::optional<FileError> writeBatchTemporary(const QByteArray &data, const QString &temporary,
                                                 const QString &destination) const;
    // Puts the old backup copy aside (parked, or under its kept name), makes the file its
    // backup copy (or gives it its kept name) and gives the written temporary file (none
    // for a file the batch removes) the file's name: renames only.
    std::optional<FileError> placeBatchEntry(const QString &folder, const AtomicBatchJournal::Entry &entry,
                                             const QString &temporary) const;
    // The start's recovery of a batch and the batch's putting back (AtomicFileStoreRecovery.cpp):
    // what is found of each file of the journal (on a few threads, AtomicBatchPlan), the
    // moves of the plans made one after the other, and the start's way through the batch.
    std::optional<FileError> rollBackBatch(const QString &folder, const AtomicBatchJournal &journal) const;
    std::vector<std::optional<AtomicBatchPlan>> planBatch(const QString &folder,
                                                          const AtomicBatchJournal &journal) const;
    // The names that keepAside moves took go into `keptAside` (paths).
    std::optional<FileError> carryOut(const QList<AtomicBatchPlan::Move> &moves, QStringList *keptAside = nullptr) const;
    // The first free "<backup>-<N>" from N = first on (its file name).
    static QString freeKeptName(const QString &backup, int first);
    Result<InterruptedBatch, AtomicFileStoreError> finishRecordedBatch(const QString &folder,
                                                                       const AtomicBatchJournal &journal,
                                                                       bool afterQuit) const;
    std::optional<FileError> tidyUpBatch(const QString &folder, const AtomicBatchJournal &journal) const;
    // Syncs the batch's folders, then (without a failure) removes its journal `journalName`.
    std::optional<FileError> endBatch(const QString &folder, const AtomicBatchJournal &journal,
                                      const QString &journalName, std::optional<FileError> failure = {}) const;
    // Removes the word of a quit (noteQuitDuringBatch) when it is there.
    void removeQuitNote(const QString &folder) const;
    QStringList filesNotPutBack(const QString &folder, const AtomicBatchJournal &journal) const;
    // What is on disk of the files not put back (filesNotPutBack); journalKept: the next
    // start tries again. A few lines whatever their number: past notPutBackNamesShown
    // files, the count and the first names, every name in notPutBackReportName() in the
    // folder.
    QString notPutBackText(const QString &folder, const QStringList &files, bool journalKept) const;

    FaultInjector m_faultInjector;
    qint64 m_maximumFileBytes = maximumJSONFileBytes;
    // The journal written again and the word of a quit beside it (written on another
    // thread) change one at a time.
    mutable std::mutex m_journalLock;
};

template <typename T>
Result<AtomicFileLoadResult<T>, AtomicFileStoreError>
AtomicFileStore::load(const QString &primary, const QString &backup, const Decoder<T> &decode, Repair repair) const
{
    std::optional<QByteArray> primaryBytes;
    // A primary that is there but could not be read (no permission, an I/O error) may
    // hold newer content than the backup copy: a recovery moves it aside, never over it.
    bool primaryPresentButUnreadable = false;
    std::optional<FileError> primaryError;
    auto primaryRead = read(primary);
    if (primaryRead.ok()) {
        auto decoded = decode(primaryRead.value());
        if (decoded.ok())
            return AtomicFileLoadResult<T>{std::move(decoded).value(), AtomicFileLoadSource::primary,
                                           std::nullopt};
        primaryBytes = primaryRead.value();
    } else {
        primaryPresentButUnreadable = exists(primary); // also a link to a missing file
        primaryError = primaryRead.error();
    }
    auto backupRead = read(backup);
    if (!backupRead.ok()) {
        // A file that is there but cannot be read is not one that was never created.
        if (primaryPresentButUnreadable)
            return AtomicFileStoreError::fileUnreadable(primary, primaryError->reason());
        if (!primaryBytes)
            return AtomicFileStoreError::filesNotFound(primary);
        return AtomicFileStoreError::primaryAndBackupUnreadable(primary);
    }
    auto decoded = decode(backupRead.value());
    if (!decoded.ok())
        return AtomicFileStoreError::primaryAndBackupUnreadable(primary);
    if (repair == Repair::never)
        return AtomicFileLoadResult<T>{std::move(decoded).value(), AtomicFileLoadSource::backupAsFound, std::nullopt};
    std::optional<QString> preserved;
    if (primaryPresentButUnreadable) {
        if (const auto reason = moveAside(primary, preserved))
            return AtomicFileStoreError::recoveryFailed(primary, *reason);
    }
    if (const auto reason = restoreFromBackup(primary, primaryBytes, backupRead.value(), preserved))
        return AtomicFileStoreError::recoveryFailed(primary, *reason);
    return AtomicFileLoadResult<T>{std::move(decoded).value(), AtomicFileLoadSource::restoredBackup,
                                   preserved};
}
