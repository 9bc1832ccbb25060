// The atomic file store's batch write: several files that take effect together or not
// at all, also across a crash and on a disk without free space.
//
// The new content of every file is first written under a temporary name beside it (the
// only step that needs space) and flushed; then each file goes through three renames: its
// old backup copy is parked under a hidden name, the file itself becomes the backup copy,
// and the temporary file takes its name. A file the batch removes stops after the second
// rename. Putting things back is renames (and the removal of files the batch created),
// so it needs none: a batch that fails because the disk is full leaves every file as it
// was. A journal written before the first rename names every file with the identity of
// its old inode; it is renamed to "done" once all files are in place, and removed when
// the parked copies are gone. A start that finds a pending journal puts every file back;
// one that finds a done journal removes what is left of the parked copies. The folders
// are synced once per pass, not once per file, so the cost follows the number of files.
#include "model/AtomicBatchJournal.h"
#include "model/AtomicFileStore.h"
#include "model/ParallelWork.h"
#include "model/PosixFileCalls.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <vector>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace PosixFileCalls;

namespace {

using Identity = AtomicBatchJournal::FileIdentity;

struct EntryPaths
{
    QString file;
    QString backup;
    QString parked;
    QString kept;       // empty unless the entry names one
    QString keptBackup; // the same
};

EntryPaths pathsOf(const QString &folder, const AtomicBatchJournal::Entry &entry)
{
    const QString file = folder + QLatin1Char('/') + entry.path;
    const QString inFolder = folderOf(file) + QLatin1Char('/');
    return {file, AtomicFileStore::backupPath(file), inFolder + entry.parkedBackup,
            entry.keptAs.isEmpty() ? QString() : inFolder + entry.keptAs,
            entry.backupKeptAs.isEmpty() ? QString() : inFolder + entry.backupKeptAs};
}

// The highest N of the "<name>.backup-<N>" a file taken away may take.
constexpr int lastKeptNumber = 100;

// The first free "<backup>-<N>" from N = first on within the bound (its file name), or
// none when every one is taken.
std::optional<QString> freeKeptName(const QString &backup, int first)
{
    for (int n = first; n <= lastKeptNumber; ++n) {
        const QString name = backup + QLatin1Char('-') + QString::number(n);
        if (!AtomicFileStore::exists(name))
            return QFileInfo(name).fileName();
    }
    return std::nullopt;
}

// The number N of a kept name "<name>.backup-<N>".
int keptNumber(const QString &keptName)
{
    return keptName.mid(keptName.lastIndexOf(QLatin1Char('-')) + 1).toInt();
}

FileError keptNamesTaken(const QString &backup)
{
    return FileError::withReason(FileError::Operation::replace, backup,
                                 QStringLiteral("已有 %1 份较早的备份副本（%2-2 至 %2-%3），请移走一些后再试")
                                     .arg(lastKeptNumber - 1)
                                     .arg(QFileInfo(backup).fileName())
                                     .arg(lastKeptNumber));
}

// The identity of a folder, its link followed: the one the journal was written in.
std::optional<Identity> folderIdentity(const QString &folder)
{
    struct stat st;
    if (::stat(nativePath(folder).constData(), &st) != 0)
        return std::nullopt;
    return Identity{static_cast<quint64>(st.st_dev), static_cast<quint64>(st.st_ino)};
}

// How far a crash let the batch get with one file, seen by identities (the folder the
// batch ran in) or, in a copy of that folder, by names alone. The batch's steps for a
// file are renames in a fixed order: its parked name exists only once its old backup copy
// went there, and its backup name holds the old file only after that (or, without an old
// backup copy, as soon as it exists at all).
struct EntryState
{
    const EntryPaths &p;
    const AtomicBatchJournal::Entry &entry;
    bool byName;

    // The old file went to its kept name.
    bool fileKept() const
    {
        if (byName)
            return AtomicFileStore::exists(p.kept) && !AtomicFileStore::exists(p.file);
        return Identity::of(p.kept) == entry.file && Identity::of(p.file) != entry.file;
    }
    // The old file went to its backup name.
    bool fileAtBackup() const
    {
        if (byName)
            return AtomicFileStore::exists(p.backup) && (!entry.backup || AtomicFileStore::exists(p.parked));
        return Identity::of(p.backup) == entry.file && Identity::of(p.file) != entry.file;
    }
    // The old backup copy is parked, its own name free or taken by the file.
    bool backupParked() const
    {
        if (byName)
            return AtomicFileStore::exists(p.parked) && !AtomicFileStore::exists(p.backup);
        return Identity::of(p.parked) == entry.backup && Identity::of(p.backup) != entry.backup;
    }
    // The file is what it was before the batch.
    bool fileAsBefore() const
    {
        if (!entry.file)
            return !AtomicFileStore::exists(p.file);
        if (byName)
            return AtomicFileStore::exists(p.file) && !(entry.keptAs.isEmpty() ? fileAtBackup() : fileKept());
        return Identity::of(p.file) == entry.file;
    }
};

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

std::optional<FileError> AtomicFileStore::rollBackBatchEntry(const QString &folder,
                                                            const AtomicBatchJournal::Entry &entry,
                                                            bool byName) const
{
    // Only a step that fails is an error, which a later try may get past. A file whose
    // old inode is nowhere to be found cannot be put back by anyone: it stays as it is,
    // and filesNotPutBack names it.
    const EntryPaths p = pathsOf(folder, entry);
    const EntryState state{p, entry, byName};
    if (!entry.keptAs.isEmpty()) {
        if (state.fileKept())
            return renameEntry(p.kept, p.file, p.file);
        // Stopped between the link to the kept name and the removal of the file's own
        // name (renameToFreeName): the second link goes, the file stays.
        if (!byName && entry.file && Identity::of(p.file) == entry.file && Identity::of(p.kept) == entry.file)
            return remove(p.kept);
        return std::nullopt;
    }
    if (entry.file) {
        if (state.fileAtBackup()) {
            if (auto e = renameEntry(p.backup, p.file, p.file))
                return e;
        }
    } else if (!entry.removes && exists(p.file)) {
        if (auto e = remove(p.file))
            return e;
    }
    if (entry.backup && state.backupParked()) {
        if (auto e = renameEntry(p.parked, p.backup, p.backup))
            return e;
    }
    return std::nullopt;
}

namespace {

// The folders that hold the batch's files, each once.
QStringList foldersOf(const QString &folder, const AtomicBatchJournal &journal)
{
    QStringList folders;
    QSet<QString> seen;
    for (const AtomicBatchJournal::Entry &entry : journal.entries) {
        const QString f = folderOf(folder + QLatin1Char('/') + entry.path);
        if (!seen.contains(f)) {
            seen.insert(f);
            folders.append(f);
        }
    }
    return folders;
}

// Makes the renames and removals in the folders durable: one sync per folder.
void syncFolders(const QStringList &folders)
{
    for (const QString &f : folders)
        syncFolder(f);
}

} // namespace

std::optional<FileError> AtomicFileStore::rollBackBatch(const QString &folder, const AtomicBatchJournal &journal,
                                                       bool byName) const
{
    // The journal goes only once what was put back is on disk: a crash before that puts
    // back again at the next start. A journal that records contents is put back by them,
    // each file as far as its contents are there.
    const auto plans = journal.recordsContents() ? planBatch(folder, journal)
                                                 : std::vector<std::optional<AtomicBatchPlan>>();
    for (qsizetype i = journal.entries.size() - 1; i >= 0; --i) {
        std::optional<FileError> e;
        if (!journal.recordsContents())
            e = rollBackBatchEntry(folder, journal.entries.at(i), byName);
        else if (const auto &moves = plans.at(size_t(i))->back())
            e = carryOut(*moves);
        if (e) {
            syncFolders(foldersOf(folder, journal));
            return e;
        }
    }
    syncFolders(foldersOf(folder, journal));
    if (auto e = remove(folder + QLatin1Char('/') + AtomicBatchJournal::pendingName()))
        return e;
    syncFolder(folder);
    return std::nullopt;
}

std::optional<FileError> AtomicFileStore::tidyUpBatch(const QString &folder, const AtomicBatchJournal &journal,
                                                     bool byName) const
{
    for (const AtomicBatchJournal::Entry &entry : journal.entries) {
        const EntryPaths p = pathsOf(folder, entry);
        if (entry.backup && (byName ? exists(p.parked) : Identity::of(p.parked) == entry.backup)) {
            if (auto e = remove(p.parked)) {
                syncFolders(foldersOf(folder, journal));
                return e;
            }
        }
    }
    syncFolders(foldersOf(folder, journal));
    if (auto e = remove(folder + QLatin1Char('/') + AtomicBatchJournal::doneName()))
        return e;
    syncFolder(folder);
    return std::nullopt;
}

QStringList AtomicFileStore::filesNotPutBack(const QString &folder, const AtomicBatchJournal &journal,
                                             bool byName) const
{
    // Each file that is not as it was before the batch, with what it is now. Files are
    // named as the journal names them, relative to the folder.
    QStringList files;
    if (journal.recordsContents()) {
        const auto plans = planBatch(folder, journal);
        for (size_t i = 0; i < plans.size(); ++i) {
            if (plans.at(i)->untouched())
                continue;
            const QString why = plans.at(i)->whyNotBack();
            files.append(why.isEmpty() ? journal.entries.at(qsizetype(i)).path + QStringLiteral(" 尚未还原")
                                       : why + QStringLiteral("，保持现状"));
        }
        return files;
    }
    for (const AtomicBatchJournal::Entry &entry : journal.entries) {
        const EntryPaths p = pathsOf(folder, entry);
        const EntryState state{p, entry, byName};
        if (state.fileAsBefore())
            continue;
        const bool atOtherName = entry.file && (entry.keptAs.isEmpty() ? state.fileAtBackup() : state.fileKept());
        const QString otherName = QFileInfo(entry.keptAs.isEmpty() ? p.backup : p.kept).fileName();
        if (atOtherName)
            files.append(exists(p.file) ? entry.path + QStringLiteral(" 仍是备份中的内容（原内容在 ") + otherName
                                              + QStringLiteral("）")
                                        : entry.path + QStringLiteral(" 暂缺（原内容在 ") + otherName
                                              + QStringLiteral("）"));
        else if (!entry.file)
            files.append(entry.path + QStringLiteral(" 仍是备份中的内容"));
        else if (exists(p.file))
            files.append(entry.path + QStringLiteral(" 已不是恢复前的那份文件，无法还原，保持现状"));
        else
            files.append(entry.path + QStringLiteral(" 不存在，原内容已找不到"));
    }
    return files;
}

namespace {

// Whether every folder the journal names files in is the data folder or one below it once
// links are followed: a link out of the folder (made by the user, or planted) must never
// have the start rename or remove anything out there. A folder that is not there holds
// nothing to touch.
bool staysInFolder(const QString &folder, const AtomicBatchJournal &journal)
{
    const QString root = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty())
        return false;
    for (const AtomicBatchJournal::Entry &entry : journal.entries) {
        const QString real = QFileInfo(folderOf(folder + QLatin1Char('/') + entry.path)).canonicalFilePath();
        if (!real.isEmpty() && real != root && !real.startsWith(root + QLatin1Char('/')))
            return false;
    }
    return true;
}

} // namespace

bool AtomicFileStore::folderWasCopied(const QString &folder, const AtomicBatchJournal &journal)
{
    if (journal.folder)
        return folderIdentity(folder) != journal.folder;
    // An older journal names no folder: a copy is known by none of the inodes it names
    // being anywhere the batch could have put them.
    bool named = false;
    for (const AtomicBatchJournal::Entry &entry : journal.entries) {
        const EntryPaths p = pathsOf(folder, entry);
        if (entry.file) {
            named = true;
            if (Identity::of(p.file) == entry.file || Identity::of(p.backup) == entry.file)
                return false;
        }
        if (entry.backup) {
            named = true;
            if (Identity::of(p.backup) == entry.backup || Identity::of(p.parked) == entry.backup)
                return false;
        }
    }
    return named;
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

void AtomicFileStore::noteQuitDuringBatch(const QString &folder) const
{
    const std::lock_guard<std::mutex> hold(m_journalLock);
    const QString pending = folder + QLatin1Char('/') + AtomicBatchJournal::pendingName();
    if (!exists(pending))
        return;
    // The batch may take effect (or end) meanwhile: its journal is then gone, and so is
    // what the word would speak of.
    const auto bytes = read(pending);
    if (!bytes.ok())
        return;
    replaceAtomically(AtomicBatchJournal::fingerprint(bytes.value()),
                      folder + QLatin1Char('/') + AtomicBatchJournal::quitName());
}

void AtomicFileStore::forgetQuitDuringBatch(const QString &folder) const
{
    if (!exists(folder + QLatin1Char('/') + AtomicBatchJournal::pendingName()))
        removeQuitNote(folder);
}

namespace {

// What the word of a quit holds when no journal was left: the batch was put back already.
const QByteArray &stoppedAtQuitNote()
{
    static const QByteArray note("stopped at quit, put back\n");
    return note;
}

} // namespace

void AtomicFileStore::noteStoppedAtQuit(const QString &folder) const
{
    if (exists(folder + QLatin1Char('/') + AtomicBatchJournal::pendingName()))
        return;
    static_cast<void>(replaceAtomically(stoppedAtQuitNote(), folder + QLatin1Char('/') + AtomicBatchJournal::quitName()));
}

void AtomicFileStore::removeQuitNote(const QString &folder) const
{
    static_cast<void>(removeFile(folder + QLatin1Char('/') + AtomicBatchJournal::quitName()));
}

Result<AtomicFileStore::InterruptedBatch, AtomicFileStoreError>
AtomicFileStore::finishInterruptedBatch(const QString &folder) const
{
    const QString done = folder + QLatin1Char('/') + AtomicBatchJournal::doneName();
    const QString pending = folder + QLatin1Char('/') + AtomicBatchJournal::pendingName();
    const bool isDone = exists(done);
    if (!isDone && !exists(pending)) {
        // A batch that the quit stopped and that put everything back before the end.
        const QString quitNote = folder + QLatin1Char('/') + AtomicBatchJournal::quitName();
        const bool stoppedAtQuit = exists(quitNote) && read(quitNote).toOptional() == stoppedAtQuitNote();
        removeQuitNote(folder);
        return stoppedAtQuit ? InterruptedBatch::rolledBackAfterQuit : InterruptedBatch::none;
    }
    const QString path = isDone ? done : pending;
    const auto bytes = read(path);
    const auto journal = bytes.ok() ? AtomicBatchJournal::decode(bytes.value()) : std::nullopt;
    if (!journal) {
        // Not a journal we wrote: kept aside for the user, nothing is put back.
        std::optional<QString> kept;
        moveAside(path, kept);
        removeQuitNote(folder);
        return AtomicFileStoreError::batchRecoveryFailed(
            QStringLiteral("无法读取上次未完成的恢复记录，文件保持现状。"));
    }
    if (!staysInFolder(folder, *journal)) {
        std::optional<QString> kept;
        moveAside(path, kept);
        removeQuitNote(folder);
        return AtomicFileStoreError::batchRecoveryFailed(
            QStringLiteral("上次未完成的恢复记录指向数据文件夹以外的位置，已放在一旁，文件保持现状。"));
    }
    if (isDone) {
        removeQuitNote(folder);
        // Parked copies are known by their names alone where the journal records contents.
        const bool byName = journal->recordsContents() || folderWasCopied(folder, *journal);
        if (const auto e = tidyUpBatch(folder, *journal, byName)) {
            return AtomicFileStoreError::batchRecoveryFailed(
                QStringLiteral("上次的恢复已生效，但其临时文件未能清理：") + e->description());
        }
        return InterruptedBatch::completed;
    }
    // Whether the program quit while this batch was under way. The word stays as long
    // as the journal does, so that a start that cannot put the batch back tells it again.
    const auto quit = read(folder + QLatin1Char('/') + AtomicBatchJournal::quitName());
    const bool afterQuit = quit.ok() && quit.value() == AtomicBatchJournal::fingerprint(bytes.value());
    if (journal->recordsContents())
        return finishRecordedBatch(folder, *journal, afterQuit);
    // A copy of the folder holds the batch's names under new inodes: it is put back by names.
    const bool byName = folderWasCopied(folder, *journal);
    if (const auto e = rollBackBatch(folder, *journal, byName)) {
        return AtomicFileStoreError::batchRecoveryFailed(
            QStringLiteral("上次未完成的恢复未能还原：") + e->description()
            + notPutBackText(folder, filesNotPutBack(folder, *journal, byName), true));
    }
    removeQuitNote(folder);
    // Put back as far as it can be; the journal is gone, so it never comes up again.
    if (const QStringList left = filesNotPutBack(folder, *journal, byName); !left.isEmpty()) {
        return AtomicFileStoreError::batchRecoveryFailed(QStringLiteral("上次未完成的恢复只撤销了一部分")
                                                         + notPutBackText(folder, left, false));
    }
    return afterQuit ? InterruptedBatch::rolledBackAfterQuit : InterruptedBatch::rolledBack;
}

std::vector<std::optional<AtomicBatchPlan>> AtomicFileStore::planBatch(const QString &folder,
                                                                        const AtomicBatchJournal &journal) const
{
    std::vector<std::optional<AtomicBatchPlan>> plans(size_t(journal.entries.size()));
    std::mutex hookLock;
    const AtomicBatchPlan::Look look = [](const QString &path) {
        AtomicBatchPlan::Seen seen;
        seen.identity = Identity::of(path);
        seen.present = seen.identity.has_value();
        return seen;
    };
    // Read only where a content is compared, on the plan's own thread.
    const AtomicBatchPlan::HashOf hashOf = [this, &hookLock](const QString &path) -> std::optional<QByteArray> {
        if (m_faultInjector) {
            const std::lock_guard<std::mutex> hold(hookLock);
            if (inject(Step::read, path))
                return std::nullopt;
        }
        const auto bytes = readWithoutHook(path);
        return bytes.ok() ? std::optional<QByteArray>(AtomicBatchJournal::contentHash(bytes.value())) : std::nullopt;
    };
    ParallelWork::forRanges(journal.entries.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i)
            plans[size_t(i)].emplace(folder, journal.entries.at(i), look, hashOf);
    });
    return plans;
}

std::optional<FileError> AtomicFileStore::carryOut(const QList<AtomicBatchPlan::Move> &moves) const
{
    for (const AtomicBatchPlan::Move &move : moves) {
        std::optional<FileError> e;
        switch (move.kind) {
        case AtomicBatchPlan::Move::Kind::rename: e = renameEntry(move.from, move.to, move.to); break;
        case AtomicBatchPlan::Move::Kind::renameToFreeName: e = renameToFreeName(move.from, move.to); break;
        case AtomicBatchPlan::Move::Kind::remove: e = remove(move.from); break;
        }
        if (e)
            return e;
    }
    return std::nullopt;
}

Result<AtomicFileStore::InterruptedBatch, AtomicFileStoreError>
AtomicFileStore::finishRecordedBatch(const QString &folder, const AtomicBatchJournal &journal, bool afterQuit) const
{
    const auto plans = planBatch(folder, journal);
    bool allBack = true;
    bool allForward = true;
    QStringList gone;
    for (size_t i = 0; i < plans.size(); ++i) {
        allForward = allForward && plans.at(i)->forward();
        if (!plans.at(i)->back()) {
            allBack = false;
            gone.append(plans.at(i)->whyNotBack());
        }
    }
    const QString ended = afterQuit ? QStringLiteral("上次恢复完整配置备份时程序退出")
                                    : QStringLiteral("上次恢复完整配置备份时程序意外退出");
    // The usual way: every file as it was, each earlier content found where the batch's
    // steps left it, under whatever inode a tool gave it since.
    if (allBack) {
        if (const auto e = rollBackBatch(folder, journal)) {
            return AtomicFileStoreError::batchRecoveryFailed(
                QStringLiteral("上次未完成的恢复未能还原：") + e->description()
                + notPutBackText(folder, filesNotPutBack(folder, journal), true));
        }
        removeQuitNote(folder);
        return afterQuit ? InterruptedBatch::rolledBackAfterQuit : InterruptedBatch::rolledBack;
    }
    // An earlier content is gone: putting the rest back would mix two configurations (the
    // restored bindings with the old profiles, or the other way round). Where every new
    // content is there, the batch is carried through instead and takes effect.
    if (allForward) {
        for (size_t i = 0; i < plans.size(); ++i) {
            if (const auto e = carryOut(*plans.at(i)->forward())) {
                syncFolders(foldersOf(folder, journal));
                return AtomicFileStoreError::batchRecoveryFailed(
                    QStringLiteral("上次未完成的恢复无法还原，也未能完成：") + e->description()
                    + QStringLiteral("；下次启动时将再试") + notPutBackText(folder, gone, false));
            }
        }
        syncFolders(foldersOf(folder, journal));
        const QString pending = folder + QLatin1Char('/') + AtomicBatchJournal::pendingName();
        if (const auto e = renameEntry(pending, folder + QLatin1Char('/') + AtomicBatchJournal::doneName(), pending)) {
            return AtomicFileStoreError::batchRecoveryFailed(QStringLiteral("上次未完成的恢复未能完成：")
                                                             + e->description() + QStringLiteral("；下次启动时将再试。"));
        }
        syncFolder(folder);
        static_cast<void>(tidyUpBatch(folder, journal, true));
        removeQuitNote(folder);
        return AtomicFileStoreError::batchCompletedInstead(
            ended + QStringLiteral("，且有文件恢复前的内容已找不到，无法撤销这次恢复；为使各文件属于同一份配置，已完成这次恢复，配置现为备份中的内容")
            + notPutBackText(folder, gone, false));
    }
    // Neither way is open for every file: each file goes back where it can, else forward
    // where it can, else stays as it is; the message names each file that is not back.
    QStringList notBack;
    for (qsizetype i = qsizetype(plans.size()) - 1; i >= 0; --i) {
        const AtomicBatchPlan &plan = *plans.at(size_t(i));
        const auto &moves = plan.back() ? plan.back() : plan.forward();
        if (moves) {
            if (const auto e = carryOut(*moves)) {
                syncFolders(foldersOf(folder, journal));
                return AtomicFileStoreError::batchRecoveryFailed(
                    QStringLiteral("上次未完成的恢复未能还原：") + e->description()
                    + notPutBackText(folder, filesNotPutBack(folder, journal), true));
            }
        }
        if (!plan.back()) {
            notBack.prepend(plan.forward() ? journal.entries.at(i).path + QStringLiteral(" 是备份中的内容（")
                                                 + plan.whyNotBack() + QStringLiteral("）")
                                           : plan.whyNotBack() + QStringLiteral("，恢复后的内容也已找不到，保持现状"));
        }
    }
    syncFolders(foldersOf(folder, journal));
    static_cast<void>(remove(folder + QLatin1Char('/') + AtomicBatchJournal::pendingName()));
    syncFolder(folder);
    removeQuitNote(folder);
    return AtomicFileStoreError::batchRecoveryFailed(QStringLiteral("上次未完成的恢复只撤销了一部分")
                                                     + notPutBackText(folder, notBack, false));
}

QString AtomicFileStore::notPutBackReportName()
{
    return QStringLiteral("kestavon-restore-report.txt");
}

QString AtomicFileStore::notPutBackText(const QString &folder, const QStringList &files, bool journalKept) const
{
    const QString again = journalKept ? QStringLiteral("下次启动时将再次还原。") : QString();
    if (files.isEmpty())
        return journalKept ? QStringLiteral("；各文件已是恢复前的内容，下次启动时将再次检查。")
                           : QStringLiteral("；各文件已是恢复前的内容。");
    if (files.size() <= notPutBackNamesShown)
        return QStringLiteral("；") + files.join(QStringLiteral("；")) + QStringLiteral("。") + again;
    // A message stays a few lines long however many files there are: the count and the
    // first names; every name goes to a file in the data folder.
    const QString report = folder + QLatin1Char('/') + notPutBackReportName();
    QString where;
    if (const auto e = replaceAtomically((files.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), report))
        where = QStringLiteral("完整清单未能写入（") + e->description() + QStringLiteral("）。");
    else
        where = QStringLiteral("完整清单见数据文件夹中的 ") + notPutBackReportName() + QStringLiteral("。");
    return QStringLiteral("；共 ") + QString::number(files.size()) + QStringLiteral(" 个文件未还原，其中 ")
           + files.mid(0, notPutBackNamesShown).join(QStringLiteral("；")) + QStringLiteral("；…… ") + where + again;
}

// One run of writeBatch, pass by pass. Each pass reads and leaves the run's state:
//   settleEarlierBatch  a batch that a crash interrupted is finished first, or set aside
//   lookAtFiles         what is there of each file and its backup copy: the journal's entries
//   writeJournal        the folders and the journal, on disk before anything is renamed
//   writeTemporaries    every new content under a temporary name (the only pass that needs space)
//   flushTemporaries    every temporary file synced
//   placeFiles          each file put in place by renames, in order; the folders synced
//   takeEffect          the journal renamed to done; the parked copies removed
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
            // "<name>.backup-<N>" itself, among a bounded number of names. A file written
            // over an earlier backup copy that is not the caller's own keeps that copy the
            // same way, unless its bytes are still there anyway. With all of the names
            // taken, nothing is written and the user is told why.
            const bool keepBackup = w.removes
                                    || (w.keepsEarlierBackup
                                        && !(backupBytes.ok() && bytes.ok() && backupBytes.value() == bytes.value())
                                        && !(backupBytes.ok() && keptCopyHolds(backup, backupBytes.value())));
            if (!keepBackup)
                continue;
            QString &kept = w.removes ? entry.keptAs : entry.backupKeptAs;
            if (const auto free = freeKeptName(backup, 2))
                kept = *free;
            else
                unreadable[i] = keptNamesTaken(backup);
        }
    });
    // Each file named relative to the folder, once, and inside it.
    m_journal.version = AtomicBatchJournal::currentVersion;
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
    // The kept names are taken in order: the first free one ends them.
    for (int n = 2; n <= lastKeptNumber; ++n) {
        const QString name = backup + QLatin1Char('-') + QString::number(n);
        struct stat st;
        if (::lstat(nativePath(name).constData(), &st) != 0)
            return false;
        if (S_ISREG(st.st_mode) && st.st_size == bytes.size() && m_store.readWithoutHook(name).toOptional() == bytes)
            return true;
    }
    return false;
}

std::optional<AtomicFileStoreError> AtomicFileStore::BatchWrite::writeJournal()
{
    if (auto e = m_store.createFolder(m_folder))
        return AtomicFileStoreError::writeFailed(*e);
    m_journal.folder = folderIdentity(m_folder);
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
            if (auto e = beforeStep(Step::writeTemporary, w.destination, temporary)) {
                ::unlink(nativePath(temporary).constData());
                return fail(*e);
            }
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
    const auto next = freeKeptName(backup, keptNumber(kept) + 1);
    if (!next)
        return keptNamesTaken(backup);
    // The journal names the new name before the file goes there, so that putting back
    // after a crash finds it.
    const QByteArray was = m_journal.encoded();
    kept = *next;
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
