/*
 * Carries out the single-file disk steps behind configuration saves and loads: durable writes,
 * bounded reads, backup copies and the copies kept aside. A save passes from write() through the
 * backup step, by hard link or by copy, to replaceAtomically(), which fills a temporary file
 * beside the destination and renames it into place. Functions that report errors hand back an
 * errno or a FileError, and most steps ask inject() first so that a test can make them fail. What
 * the methods share is the fault hook and the size limit, so the order of steps inside each method
 * is what protects the data. The typed loads at the end supply decoders to the load() template,
 * which falls back to the backup copy.
 */
#include "model/AtomicFileStore.h"

#include "model/ActionItem.h"
#include "model/AppConfiguration.h"
#include "model/AppProfileBinding.h"
#include "model/JsonFields.h"
#include "model/JsonFileLimits.h"
#include "model/KestavonPaths.h"
#include "model/ParallelWork.h"
#include "model/PosixFileCalls.h"
#include "model/WheelWakeSettings.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <tuple>
#include <utility>
#include <vector>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace PosixFileCalls;

namespace {

// Writes all bytes to a fresh file (must not exist) and, with `sync`, flushes them to disk.
// A file it made but could not fill goes again.
int writeExclusive(const QString &path, const QByteArray &data, bool sync = true)
{
    // Returns 0 or the errno of the first step that failed. Empty data skips the write loop and
    // still leaves an empty file behind.
    const QByteArray name = nativePath(path);
    // O_EXCL turns a name already taken into EEXIST, so an existing file is neither opened nor
    // truncated, and the unlink further down can only hit a file made here.
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    int e = 0;
    // One write may take fewer bytes than asked: if 65536 of 100000 go through, the next round
    // asks for the remaining 34464. EINTR leaves e at 0, so the same range is tried again.
    for (qsizetype done = 0; done < data.size() && e == 0;) {
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n >= 0)
            done += n;
        else if (errno != EINTR)
            e = errno;
    }
    // Without a sync now, the write-back starts at once all the same, so that the one
    // sync that follows a batch of such files finds little left to wait for.
    if (e == 0 && !sync)
        ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE);
    if (e == 0 && sync && ::fsync(fd) != 0)
        e = errno;
    // Closing can report a write error that came late, so its result counts too, but it must not
    // hide an earlier error already in e.
    if (::close(fd) != 0 && e == 0)
        e = errno;
    if (e != 0)
        ::unlink(name.constData());
    return e;
}

// The names in a folder that begin with a dot (a temporary file's do). Read straight
// from the folder: a profiles folder holds tens of thousands of other names, which a
// QDir listing would look at one by one.
QStringList hiddenNames(const QString &folder)
{
    QStringList names;
    DIR *dir = ::opendir(nativePath(folder).constData());
    // A folder that cannot be opened gives the same empty list as one without hidden names; the
    // stale-file cleanup then simply finds nothing to do.
    if (!dir)
        return names;
    while (const dirent *d = ::readdir(dir)) {
        if (d->d_name[0] == '.' && std::strcmp(d->d_name, ".") != 0 && std::strcmp(d->d_name, "..") != 0)
            names.append(QFile::decodeName(d->d_name));
    }
    ::closedir(dir);
    return names;
}

} // namespace

std::optional<FileError> AtomicFileStore::writeBatchTemporary(const QByteArray &data, const QString &temporary,
                                                             const QString &destination) const
{
    // Written without a sync, so the caller has to flush the file before a rename relies on its
    // content. The error names the destination, the file the user knows, rather than the temporary
    // name.
    if (const int e = writeExclusive(temporary, data, false))
        return FileError(FileError::Operation::write, destination, e);
    return std::nullopt;
}

QString AtomicFileStore::temporaryPath(const QString &destination)
{
    const QFileInfo info(destination);
    // The temporary file sits in the destination's own folder, because a rename is atomic only
    // within one file system.
    return info.path() + QLatin1Char('/') + AtomicBatchJournal::temporaryName(info.fileName());
}

AtomicFileStore &AtomicFileStore::shared()
{
    // Built on first use; the language makes that initialisation happen once even when several
    // threads arrive together.
    static AtomicFileStore store;
    return store;
}

QString AtomicFileStore::backupPath(const QString &primary)
{
    return primary + QStringLiteral(".backup");
}

namespace {

// A file name as its kept copies take it: the stem, and the extension with its dot
// (none when the name has none; a leading dot is part of the name).
std::pair<QString, QString> stemAndExtension(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // "config.json" splits into "config" and ".json", and "a.tar.gz" into "a.tar" and ".gz".
    // ".hidden" (dot at 0) and "name." (dot at the end) stay whole with an empty extension.
    if (dot > 0 && dot < name.size() - 1)
        return {name.left(dot), name.mid(dot)};
    return {name, QString()};
}

// "<stem>.<mark>-<UUID>.<ext>" beside the file.
QString keptCopyPath(const QString &primary, const QString &mark)
{
    const QFileInfo info(primary);
    const auto [stem, extension] = stemAndExtension(info.fileName());
    // For "config.json" and the mark "corrupt" this gives "config.corrupt-<UUID>.json": the
    // extension stays last. Each call makes a new UUID, so a caller must hold on to the path
    // instead of asking for it again.
    return info.path() + QLatin1Char('/') + stem + QLatin1Char('.') + mark + QLatin1Char('-')
           + JsonFields::uuidText(QUuid::createUuid()) + extension;
}

} // namespace

QString AtomicFileStore::preserveCorruptFile(const QString &primary)
{
    return keptCopyPath(primary, QStringLiteral("corrupt"));
}

QString AtomicFileStore::preserveChangedFile(const QString &primary)
{
    return keptCopyPath(primary, QStringLiteral("changed"));
}

bool AtomicFileStore::exists(const QString &path)
{
    struct stat st;
    // lstat looks at the name itself, so a dangling link counts as present. Any failure of lstat,
    // not just a missing name, gives false.
    return ::lstat(nativePath(path).constData(), &st) == 0;
}

Result<QList<AtomicFileStore::FolderEntry>, FileError> AtomicFileStore::list(const QString &folder) const
{
    if (auto e = inject(Step::list, folder))
        return *e;
    DIR *dir = ::opendir(nativePath(folder).constData());
    if (!dir) {
        // A folder that does not exist yet is an ordinary empty result; other failures to open it
        // are errors.
        if (errno == ENOENT)
            return QList<FolderEntry>();
        return FileError(FileError::Operation::read, folder, errno);
    }
    QList<FolderEntry> entries;
    // readdir returns null both at the end and on an error, and only errno tells them apart. It is
    // therefore cleared before the first call and again after each entry, since the loop body may
    // set it.
    errno = 0;
    while (const dirent *d = ::readdir(dir)) {
        const QByteArray name(d->d_name);
        if (name == "." || name == "..")
            continue;
        bool regular = d->d_type == DT_REG;
        // Some file systems do not fill in the type, so the entry is looked at by itself.
        // AT_SYMLINK_NOFOLLOW keeps a link to a regular file from counting as regular, in line
        // with DT_REG.
        if (d->d_type == DT_UNKNOWN) {
            struct stat st;
            regular = ::fstatat(::dirfd(dir), d->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
        }
        entries.append({QFile::decodeName(name), regular});
        errno = 0;
    }
    // Taken before closedir, which may change errno.
    const int error = errno;
    ::closedir(dir);
    if (error)
        return FileError(FileError::Operation::read, folder, error);
    return entries;
}

std::optional<FileError> AtomicFileStore::inject(Step step, const QString &path) const
{
    // With no hook set this gives no error and the real step goes ahead. An injected error
    // replaces the step: callers return or fall back before touching the disk for it.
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
    return readWithoutHook(path);
}

Result<int, FileError> AtomicFileStore::openRegularFile(const QString &path)
{
    const QByteArray name = nativePath(path);
    // A folder has an errno of its own (EISDIR); other special files have none that fits, so they
    // carry a text reason.
    const auto notRegular = [&path](const struct stat &st) {
        if (S_ISDIR(st.st_mode))
            return FileError(FileError::Operation::read, path, EISDIR);
        return FileError::withReason(FileError::Operation::read, path, QStringLiteral("不是普通文件"));
    };
    struct stat st;
    // stat follows links, so a link to a regular file is accepted here, unlike in linkAsBackup,
    // which refuses links.
    if (::stat(name.constData(), &st) != 0)
        return FileError(FileError::Operation::read, path, errno);
    if (!S_ISREG(st.st_mode))
        return notRegular(st);
    // O_NONBLOCK covers a name that became a FIFO since the stat above: the open returns at once.
    // O_NOCTTY keeps a terminal from becoming the process's controlling one.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return FileError(FileError::Operation::read, path, errno);
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        // If fstat failed, st still holds the regular mode of the first look, so the errno is
        // reported; if it succeeded and the mode is no longer regular, the type is. The error is
        // built before close can change errno.
        const FileError e = S_ISREG(st.st_mode) ? FileError(FileError::Operation::read, path, errno) : notRegular(st);
        ::close(fd);
        return e;
    }
    return fd;
}

Result<QByteArray, FileError> AtomicFileStore::readWithoutHook(const QString &path) const
{
    auto opened = openRegularFile(path);
    if (!opened.ok())
        return opened.error();
    const int fd = opened.value();
    // Takes the errno as an argument, so the value is fixed before close runs. Every failure after
    // the open must leave through here, or the descriptor leaks.
    const auto failed = [&path, fd](int e) {
        ::close(fd);
        return FileError(FileError::Operation::read, path, e);
    };
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return failed(errno);
    // Checked before the reserve below, so that an oversized file costs no memory. A file of
    // exactly the limit is still accepted.
    if (st.st_size > m_maximumFileBytes)
        return failed(EFBIG);
    QByteArray bytes;
    bytes.reserve(static_cast<qsizetype>(st.st_size) + 1);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        // The loop ends at a read of 0 bytes, not at the size seen earlier, so a file that shrank
        // or grew within the limit is returned as it was read.
        if (n < 0)
            return failed(errno);
        if (n == 0)
            break;
        // A file that grows while it is read is bounded all the same.
        if (bytes.size() + n > m_maximumFileBytes)
            return failed(EFBIG);
        bytes.append(buffer, n);
    }
    ::close(fd);
    return bytes;
}

void AtomicFileStore::readEach(const QStringList &paths,
                               const std::function<void(qsizetype, const Result<QByteArray, FileError> &)> &use) const
{
    // The hook is one shared callable that need not be thread-safe, so calls to it are serialised.
    // The reads themselves run outside the lock, and without a hook the lock is not taken at all.
    std::mutex hookLock;
    ParallelWork::forRanges(paths.size(), [&](qsizetype begin, qsizetype end) {
        for (qsizetype i = begin; i < end; ++i) {
            std::optional<FileError> injected;
            if (m_faultInjector) {
                const std::lock_guard<std::mutex> hold(hookLock);
                injected = inject(Step::read, paths.at(i));
            }
            if (injected)
                use(i, *injected);
            else
                use(i, readWithoutHook(paths.at(i)));
        }
    });
}

std::optional<FileError> AtomicFileStore::writeNewFile(const QByteArray &data, const QString &path) const
{
    if (auto e = inject(Step::writeTemporary, path))
        return e;
    if (const int e = writeExclusive(path, data))
        return FileError(FileError::Operation::write, path, e);
    // The file's own fsync does not make its name durable; syncing the folder does. If this fails,
    // the file stays in place although an error is returned.
    if (const int e = syncFolder(folderOf(path)))
        return FileError(FileError::Operation::sync, path, e);
    return std::nullopt;
}

std::optional<FileError> AtomicFileStore::replaceAtomically(const QByteArray &data,
                                                            const QString &destination) const
{
    const QString temporary = temporaryPath(destination);
    if (auto e = inject(Step::writeTemporary, temporary))
        return e;
    // The content must be synced before the rename: otherwise a crash could leave the
    // destination's name on a file whose bytes never reached the disk.
    if (const int e = writeExclusive(temporary, data))
        return FileError(FileError::Operation::write, destination, e);
    if (auto e = inject(Step::rename, destination)) {
        ::unlink(nativePath(temporary).constData());
        return e;
    }
    if (::rename(nativePath(temporary).constData(), nativePath(destination).constData()) != 0) {
        // Saved first, because the unlink that clears away the temporary file may overwrite errno.
        const int e = errno;
        ::unlink(nativePath(temporary).constData());
        return FileError(FileError::Operation::replace, destination, e);
    }
    // A failure here comes after the rename: the destination already shows the new content, and
    // the error means only that it may not survive a crash.
    if (const int e = syncFolder(folderOf(destination)))
        return FileError(FileError::Operation::sync, destination, e);
    return std::nullopt;
}

std::optional<FileError> AtomicFileStore::write(const QByteArray &data, const QString &destination) const
{
    if (auto e = createFolder(folderOf(destination)))
        return e;
    if (exists(destination)) {
        // Read even though linking needs no bytes: an unreadable file has to stop the save before
        // anything changes, and the bytes are at hand if the backup must be copied.
        auto current = read(destination);
        if (!current.ok())
            return current.error();
        std::optional<FileError> failure;
        // False means that nothing was linked and the bytes are copied instead. True means the
        // link route was taken, and failure tells whether it worked.
        if (!linkAsBackup(destination, failure))
            failure = replaceAtomically(current.value(), backupPath(destination));
        // Without a backup copy in place the destination is left alone, so the old content is
        // still under its own name.
        if (failure)
            return failure;
    }
    return replaceAtomically(data, destination);
}

bool AtomicFileStore::linkAsBackup(const QString &destination, std::optional<FileError> &failure) const
{
    // Only a file of our own that nothing else reaches: a regular file (not a link to one),
    // 0600, of this user, with no other name through which its bytes could change later.
    const QByteArray name = nativePath(destination);
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st;
    // The mask includes the setuid, setgid and sticky bits, so a file of mode 0640 or 04600 is
    // copied instead. A single link also rules out that the backup copy is already this very file,
    // in which case the rename below would do nothing and leave the temporary name behind.
    const bool ours = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_nlink == 1
                      && (st.st_mode & 07777) == 0600 && st.st_uid == ::geteuid();
    // On the disk before a name relies on it, as a copy would be (a file this store wrote
    // is there already, and the sync returns at once).
    const bool flushed = ours && ::fsync(fd) == 0;
    ::close(fd);
    if (!flushed)
        return false;
    const QString backup = backupPath(destination);
    // link() does not replace an existing name, so linking straight to the backup path would fail
    // whenever an older backup copy is there. The link gets a temporary name and a rename swaps it
    // in.
    const QString temporary = temporaryPath(backup);
    const QByteArray temporaryName = nativePath(temporary);
    // An error here, injected or real, is dropped on purpose of the return value: false sends
    // write() to the copying route.
    if (inject(Step::link, temporary) || ::link(name.constData(), temporaryName.constData()) != 0)
        return false;
    // The name given is that of the file looked at (it was not replaced in between).
    struct stat linked;
    // The link was made by name, after the descriptor was checked. Comparing device and inode
    // shows that the name still led to the file that was checked and flushed.
    if (::lstat(temporaryName.constData(), &linked) != 0 || linked.st_dev != st.st_dev || linked.st_ino != st.st_ino) {
        ::unlink(temporaryName.constData());
        return false;
    }
    // From here on as the atomic replacement of the backup copy with a copy's temporary file.
    if ((failure = inject(Step::rename, backup))) {
        ::unlink(temporaryName.constData());
        // True in spite of the failure, so that write() reports it instead of trying again with a
        // copy.
        return true;
    }
    if (::rename(temporaryName.constData(), nativePath(backup).constData()) != 0) {
        const int e = errno;
        ::unlink(temporaryName.constData());
        failure = FileError(FileError::Operation::replace, backup, e);
        return true;
    }
    if (const int e = syncFolder(folderOf(backup)))
        failure = FileError(FileError::Operation::sync, backup, e);
    return true;
}

std::optional<FileError> AtomicFileStore::remove(const QString &path) const
{
    if (auto e = inject(Step::remove, path))
        return e;
    // A file already gone counts as removed. The folder is not synced here; a caller that needs
    // the removal to last does that itself.
    if (::unlink(nativePath(path).constData()) != 0 && errno != ENOENT)
        return FileError(FileError::Operation::remove, path, errno);
    return std::nullopt;
}

std::optional<FileError> AtomicFileStore::removeFile(const QString &path) const
{
    if (!exists(path))
        return std::nullopt;
    if (auto e = remove(path))
        return e;
    if (const int e = syncFolder(folderOf(path)))
        return FileError(FileError::Operation::sync, path, e);
    return std::nullopt;
}

std::optional<QString> AtomicFileStore::restoreFromBackup(const QString &primary,
                                                          const std::optional<QByteArray> &damaged,
                                                          const QByteArray &backupBytes,
                                                          std::optional<QString> &preserved) const
{
    // The damaged bytes are on disk under their own name before the primary is replaced; if they
    // cannot be kept, the primary stays as it is. With no damaged bytes, as when the primary is
    // missing or was moved aside, this step is skipped.
    if (damaged) {
        const QString corrupt = preserveCorruptFile(primary);
        if (auto e = writeNewFile(*damaged, corrupt))
            return e->description();
        preserved = corrupt;
    }
    if (auto e = createFolder(folderOf(primary)))
        return e->description();
    // Not write(): that would first turn the damaged primary into the backup copy, over the good
    // content being restored from.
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
    if (::link(nativePath(primary).constData(), nativePath(corrupt).constData()) == 0) {
        // If the old name cannot be removed, the new one is taken back, so a failure leaves the
        // file under its original name alone.
        if (::unlink(nativePath(primary).constData()) != 0) {
            const int e = errno;
            ::unlink(nativePath(corrupt).constData());
            return FileError(FileError::Operation::replace, primary, e).description();
        }
    } else {
        // rename() replaces whatever has the target name, while link() refuses to, so the fallback
        // has to look first.
        if (exists(corrupt))
            return FileError(FileError::Operation::replace, corrupt, EEXIST).description();
        if (::rename(nativePath(primary).constData(), nativePath(corrupt).constData()) != 0)
            return FileError(FileError::Operation::replace, primary, errno).description();
    }
    if (const int e = syncFolder(folderOf(primary)))
        return FileError(FileError::Operation::sync, primary, e).description();
    // Set after the sync, so a caller that sees a name here also knows that the move is durable.
    preserved = corrupt;
    return std::nullopt;
}

Result<QStringList, FileError> AtomicFileStore::keepAside(const QString &primary) const
{
    QStringList kept;
    for (const QString &file : {primary, backupPath(primary)}) {
        if (!exists(file))
            continue;
        const QString corrupt = preserveCorruptFile(file);
        // The read decides the route, and its bytes are not used. Failure covers anything read()
        // refuses, including a file over the size limit, and such a file is moved instead of
        // linked.
        if (read(file).ok()) {
            // The file stays where it is; the save replaces its name, not its bytes.
            if (auto e = keepUnderSecondName(file, corrupt))
                return *e;
            kept.append(corrupt);
        } else {
            std::optional<QString> moved;
            if (auto reason = moveAside(file, moved))
                return FileError::withReason(FileError::Operation::replace, file, *reason);
            // moveAside sets moved whenever it returns no reason, so the dereference holds.
            kept.append(*moved);
        }
    }
    return kept;
}

Result<QString, FileError> AtomicFileStore::keepChangedAside(const QString &primary) const
{
    // The primary keeps its name and content; the copy merely adds a name, which the later rename
    // of a save leaves untouched.
    const QString changed = preserveChangedFile(primary);
    if (auto e = keepUnderSecondName(primary, changed))
        return *e;
    return changed;
}

QStringList AtomicFileStore::changedCopies(const QString &primary) const
{
    const QFileInfo info(primary);
    const auto [stem, extension] = stemAndExtension(info.fileName());
    // For "config.json" this matches "config.changed-<UUID>.json" and nothing longer, thanks to
    // the anchors. Stem and extension are escaped because their dots would otherwise match any
    // character.
    const QRegularExpression ours(QLatin1Char('^') + QRegularExpression::escape(stem)
                                  + QStringLiteral("\\.changed-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")
                                  + QRegularExpression::escape(extension) + QLatin1Char('$'));
    QStringList paths;
    // A folder that cannot be listed gives no copies rather than an error.
    for (const FolderEntry &e : list(info.path()).toOptional().value_or(QList<FolderEntry>())) {
        if (e.regular && ours.match(e.name).hasMatch())
            paths.append(info.path() + QLatin1Char('/') + e.name);
    }
    return newestFirst(paths);
}

QStringList AtomicFileStore::newestFirst(const QStringList &paths)
{
    struct Copy
    {
        QString path;
        qint64 seconds;
        qint64 nanoseconds;
        // Between copies kept within one tick of a coarse file clock.
        qint64 modifiedSeconds;
        qint64 modifiedNanoseconds;
    };
    std::vector<Copy> copies;
    for (const QString &path : paths) {
        struct stat st;
        // A path that has vanished since the listing is left out of the result, which may
        // therefore be shorter than the input.
        if (::lstat(nativePath(path).constData(), &st) == 0)
            copies.push_back({path, qint64(st.st_ctim.tv_sec), qint64(st.st_ctim.tv_nsec), qint64(st.st_mtim.tv_sec),
                              qint64(st.st_mtim.tv_nsec)});
    }
    // Both sides are swapped, b's values against a's, which sorts in descending order: with change
    // times 200 for a and 100 for b, 100 < 200 holds and a comes first. The path comes last so
    // that copies with equal times still have a fixed order.
    std::sort(copies.begin(), copies.end(), [](const Copy &a, const Copy &b) {
        return std::tie(b.seconds, b.nanoseconds, b.modifiedSeconds, b.modifiedNanoseconds, b.path)
               < std::tie(a.seconds, a.nanoseconds, a.modifiedSeconds, a.modifiedNanoseconds, a.path);
    });
    QStringList sorted;
    for (const Copy &c : copies)
        sorted.append(c.path);
    return sorted;
}

qsizetype AtomicFileStore::removeAllButNewest(const QStringList &newestFirst) const
{
    qsizetype removed = 0;
    // With 13 paths, indexes 10, 11 and 12 go. The order is taken as given, so an unsorted list
    // would lose the wrong copies. A removal that fails is not counted and does not stop the rest.
    for (qsizetype i = keptCopies; i < newestFirst.size(); ++i)
        removed += remove(newestFirst.at(i)) ? 0 : 1;
    return removed;
}

std::optional<FileError> AtomicFileStore::keepUnderSecondName(const QString &file, const QString &name) const
{
    if (auto e = inject(Step::link, name))
        return e;
    if (::link(nativePath(file).constData(), nativePath(name).constData()) != 0) {
        const int e = errno;
        // These errors mean that this link cannot be made here (no support, too many links,
        // another file system), and a copy does instead. Others, such as EEXIST or ENOSPC, are
        // returned.
        if (e != EPERM && e != EOPNOTSUPP && e != EMLINK && e != EXDEV)
            return FileError(FileError::Operation::write, name, e);
        auto bytes = read(file);
        if (!bytes.ok())
            return bytes.error();
        if (auto copyError = writeNewFile(bytes.value(), name))
            return copyError;
    }
    // Needed for the link, whose new name is not yet durable; after a copy, writeNewFile has
    // already synced the folder.
    if (const int e = syncFolder(folderOf(file)))
        return FileError(FileError::Operation::sync, name, e);
    return std::nullopt;
}

void AtomicFileStore::removeStaleTemporaryFiles(const QString &folder, const QRegularExpression &ourNames,
                                                bool keepParked) const
{
    // ".config.json.tmp-<UUID>" captures "config.json" and "tmp". The first capture is tested
    // against ourNames, the second tells a write's temporary file from a batch's parked one.
    static const QRegularExpression temporary(QStringLiteral(
        "^\\.(.+)\\.(tmp|batch)-[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
    bool removed = false;
    for (const QString &name : hiddenNames(folder)) {
        const auto match = temporary.match(name);
        // match() finds a pattern anywhere in the text, so ourNames has to carry its own anchors
        // if it is to accept whole names only. For the temporary file of a backup copy the
        // captured name ends in ".backup".
        if (!match.hasMatch() || !ourNames.match(match.captured(1)).hasMatch())
            continue;
        // A batch parks only backup copies.
        if (match.captured(2) == QLatin1String("batch")
            && (keepParked || !match.captured(1).endsWith(QLatin1String(".backup"))))
            continue;
        const QString path = folder + QLatin1Char('/') + name;
        struct stat st;
        // Anything but a regular file is left alone even if its name fits, and so is an entry that
        // has gone meanwhile.
        if (::lstat(nativePath(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        // remove() stands on the left so that it runs for each file; with removed first, the ||
        // would skip it after the first success.
        removed = remove(path) == std::nullopt || removed;
    }
    // One sync covers all the removals, and its result is dropped: a leftover that returns after a
    // crash is matched again by the next call.
    if (removed)
        syncFolder(folder);
}

Result<AtomicFileLoadResult<AppConfiguration>, AtomicFileStoreError>
AtomicFileStore::loadConfiguration(const QString &primary, const QString &backup, Repair repair) const
{
    // The typed loads differ in their decoder alone. load() returns a primary that decodes, else
    // tries the backup copy, and with Repair::allowed also puts that copy in the primary's place.
    return load<AppConfiguration>(primary, backup, &AppConfiguration::decode, repair);
}

Result<AtomicFileLoadResult<QList<ActionItem>>, AtomicFileStoreError>
AtomicFileStore::loadActionList(const QString &primary, const QString &backup, Repair repair) const
{
    // The list types are decoded through decodeDocument with their own node reader, wrapped in a
    // lambda to fit the Decoder signature.
    return load<QList<ActionItem>>(primary, backup, [](const QByteArray &bytes)
                                       -> Result<QList<ActionItem>, JsonDecodeError> {
        return JsonFields::decodeDocument<QList<ActionItem>>(bytes, &ActionItem::listFromJsonNode);
    }, repair);
}

Result<AtomicFileLoadResult<QList<AppProfileBinding>>, AtomicFileStoreError>
AtomicFileStore::loadBindingList(const QString &primary, const QString &backup, Repair repair) const
{
    return load<QList<AppProfileBinding>>(primary, backup, [](const QByteArray &bytes)
                                              -> Result<QList<AppProfileBinding>, JsonDecodeError> {
        return JsonFields::decodeDocument<QList<AppProfileBinding>>(bytes, &AppProfileBinding::listFromJsonNode);
    }, repair);
}

Result<AtomicFileLoadResult<WheelWakeSettings>, AtomicFileStoreError>
AtomicFileStore::loadWakeSettings(const QString &primary, const QString &backup, Repair repair) const
{
    return load<WheelWakeSettings>(primary, backup, &WheelWakeSettings::decode, repair);
}
