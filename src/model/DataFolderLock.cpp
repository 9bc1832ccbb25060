#include "model/DataFolderLock.h"

#include "model/FileError.h"
#include "model/KestavonPaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QSysInfo>
#include <QUuid>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <climits>
#include <ctime>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iterator>
#include <utility>

namespace {

// The line that names the folder a lock was made for (its device and inode follow).
constexpr char lockFolderTag[] = "kestavon-data-folder";

// A descriptor closed when it goes.
class LockDescriptor
{
public:
    explicit LockDescriptor(int fd = -1) : m_fd(fd) {}
    LockDescriptor(LockDescriptor &&other) noexcept : m_fd(other.release()) {}
    LockDescriptor &operator=(LockDescriptor other) noexcept
    {
        std::swap(m_fd, other.m_fd);
        return *this;
    }
    ~LockDescriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    int get() const { return m_fd; }
    // Hands the descriptor over: it is no longer closed here.
    int release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

// The lines of a lock file, as this program and QLockFile write them.
struct LockFileLines
{
    qint64 pid = 0;
    QByteArray application;
    QString host;
    QByteArray machineId;
    QByteArray bootId;
    bool namesFolder = false;
    quint64 folderDevice = 0;
    quint64 folderInode = 0;
    QString folderPath;
};

bool allDigits(const QByteArray &text, int maximumLength)
{
    if (text.isEmpty() || text.size() > maximumLength)
        return false;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

// None when the bytes are not a lock: its first three lines (pid, program, host) each end
// with a newline, and the pid is a positive number a process can have.
std::optional<LockFileLines> parseLockFile(const QByteArray &bytes)
{
    const QList<QByteArray> lines = bytes.split('\n');
    // The last piece is what follows the last newline.
    const qsizetype complete = lines.size() - 1;
    if (complete < 3 || !allDigits(lines.at(0), 10))
        return std::nullopt;
    const qint64 pid = lines.at(0).toLongLong();
    if (pid <= 0 || pid > INT_MAX)
        return std::nullopt;
    LockFileLines out;
    out.pid = pid;
    out.application = lines.at(1);
    out.host = QString::fromUtf8(lines.at(2));
    if (complete > 3)
        out.machineId = lines.at(3);
    if (complete > 4)
        out.bootId = lines.at(4);
    if (complete > 6) {
        const QList<QByteArray> folder = lines.at(5).split(' ');
        if (folder.size() == 3 && folder.at(0) == lockFolderTag && allDigits(folder.at(1), 20)
            && allDigits(folder.at(2), 20)) {
            out.namesFolder = true;
            out.folderDevice = folder.at(1).toULongLong();
            out.folderInode = folder.at(2).toULongLong();
            // The path is the rest: a folder's name may hold a newline.
            QByteArray path = lines.mid(6).join('\n');
            path.chop(1);
            out.folderPath = QFile::decodeName(path);
        }
    }
    return out;
}

// The file name of a process's program ("kestavon"); empty when it cannot be read (a
// process of another user, a kernel thread). A program replaced by an update while it
// runs still counts as itself.
QString lockProgramNameOf(qint64 pid)
{
    char target[PATH_MAX + 1];
    const QByteArray link = "/proc/" + QByteArray::number(pid) + "/exe";
    const ssize_t n = ::readlink(link.constData(), target, PATH_MAX);
    if (n <= 0)
        return QString();
    QString name = QFileInfo(QFile::decodeName(QByteArray(target, int(n)))).fileName();
    const QString deleted = QStringLiteral(" (deleted)");
    if (name.endsWith(deleted))
        name.chop(deleted.size());
    return name;
}

QString ownProgramName()
{
    const QString name = lockProgramNameOf(::getpid());
    if (!name.isEmpty() || !QCoreApplication::instance())
        return name;
    return QFileInfo(QCoreApplication::applicationFilePath()).fileName();
}

// What was seen at the lock's name: a lock's lines and its flock, or what names no program.
struct LockFacts
{
    bool namesNoProgram = false, young = false;
    QString pid, folderPath;
    bool sameHost = false, otherBoot = false, namesThisFolder = false, namesOtherFolder = false;
    // It names this very process, which has made its lock here before.
    bool namesThisProcess = false;
    // No process holds it with flock; one does; flock cannot tell.
    bool unheld = false, heldOpen = false, flockUnknown = false;
    // Its pid is there and runs the program it names, as QLockFile tells it (a process whose
    // program cannot be read counts); is known to (its program can be read: a process of
    // another user, or one that ended but was not reaped, cannot be told apart from a pid
    // taken by something else).
    bool runs = false, knownToRun = false;
};

void lookAtLockProcess(qint64 pid, const QByteArray &application, LockFacts &f)
{
    if (::kill(pid_t(pid), 0) != 0 && errno != EPERM)
        return;
    const QString running = lockProgramNameOf(pid);
    const bool named = application.isEmpty() || running == QFileInfo(QString::fromUtf8(application)).fileName();
    f.runs = running.isEmpty() || named;
    f.knownToRun = !running.isEmpty() && named;
}

QString entryKindName(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("一个文件夹");
    if (S_ISLNK(mode))
        return QStringLiteral("一个符号链接");
    if (S_ISFIFO(mode))
        return QStringLiteral("一个命名管道（FIFO）");
    if (S_ISSOCK(mode))
        return QStringLiteral("一个套接字");
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return QStringLiteral("一个设备文件");
    return QStringLiteral("一个特殊文件");
}

QString lockAgeText(qint64 seconds)
{
    if (seconds < 120)
        return QStringLiteral("%1 秒").arg(seconds);
    if (seconds < 2 * 3600)
        return QStringLiteral("%1 分钟").arg(seconds / 60);
    if (seconds < 2 * 86400)
        return QStringLiteral("%1 小时").arg(seconds / 3600);
    return QStringLiteral("%1 天").arg(seconds / 86400);
}

int writeWholeLock(int fd, const QByteArray &bytes)
{
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        written += n;
    }
    return 0;
}

// At most `bound` bytes from the start of the file; what a read error leaves out is not
// there.
QByteArray readLockStart(int fd, qint64 bound)
{
    QByteArray bytes(bound, Qt::Uninitialized);
    qsizetype got = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + got, size_t(bytes.size() - got), off_t(got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    bytes.truncate(got);
    return bytes;
}

bool sameEntry(const struct stat &a, quint64 device, quint64 inode)
{
    return quint64(a.st_dev) == device && quint64(a.st_ino) == inode;
}

} // namespace

// What stands at the lock's name, and what take() makes of it.
struct DataFolderLock::Judged
{
    enum class Verdict {
        gone,   // nothing there (any more): make the lock
        held,   // keeps the folder from this program
        stale,  // taken over
        failed, // could not be looked at
    };
    Verdict verdict = Verdict::gone;
    quint64 device = 0;
    quint64 inode = 0;
    mode_t mode = 0;
    // The regular file, open: its flock tells whether a process holds it.
    LockDescriptor file;
    // Removed once aside (a lock, an empty file, a FIFO, a link); else kept there.
    bool removable = true;
    Found found;
    // Why it is taken over, for the log.
    QString reason;
    int error = 0;
    LockFacts facts;
};

DataFolderLock::DataFolderLock(const QString &dataFolder, Options options)
    : m_folder(dataFolder), m_path(dataFolder + QLatin1Char('/') + lockFileName()), m_options(std::move(options))
{
}

DataFolderLock::~DataFolderLock()
{
    release();
}

QString DataFolderLock::lockFileName()
{
    return QStringLiteral(".kestavon.lock");
}

QString DataFolderLock::thisHost()
{
    return QSysInfo::machineHostName();
}

qint64 DataFolderLock::now() const
{
    return m_options.now ? m_options.now() : qint64(::time(nullptr));
}

int DataFolderLock::fault(Step step) const
{
    return m_options.fault ? m_options.fault(step) : 0;
}

void DataFolderLock::log(const QString &line) const
{
    if (m_options.log)
        m_options.log(line);
}

DataFolderLock::Outcome DataFolderLock::unavailable(int error)
{
    m_unavailableReason = FileError(FileError::Operation::write, m_path, error).reason();
    return Outcome::unavailable;
}

DataFolderLock::Outcome DataFolderLock::take()
{
    if (isTaken())
        return Outcome::taken;
    m_found = {};
    m_unavailableReason.clear();
    if (const int e = KestavonPaths::makeFolder(m_folder))
        return unavailable(e);
    struct stat folder;
    if (::stat(QFile::encodeName(m_folder).constData(), &folder) != 0)
        return unavailable(errno);
    // The flock of what was taken over, held until this program's lock is made: a
    // program that removes a stale lock by its name only under its flock (as QLockFile
    // does) cannot remove the new one meanwhile.
    LockDescriptor takenOver;
    for (int round = 0; round < 4; ++round) {
        const int created = create(quint64(folder.st_dev), quint64(folder.st_ino));
        if (created == 0)
            return Outcome::taken;
        if (created != EEXIST)
            return unavailable(created);
        Judged judged = judge(quint64(folder.st_dev), quint64(folder.st_ino));
        switch (judged.verdict) {
        case Judged::Verdict::gone:
            continue;
        case Judged::Verdict::failed:
            return unavailable(judged.error);
        case Judged::Verdict::held:
            m_found = judged.found;
            return Outcome::heldElsewhere;
        case Judged::Verdict::stale:
            break;
        }
        const int e = takeOver(judged);
        if (e == EWOULDBLOCK) {
            m_found.finding = Finding::lockedOpen;
            return Outcome::heldElsewhere;
        }
        if (e != 0 && e != EAGAIN)
            return unavailable(e);
        takenOver = std::move(judged.file);
    }
    // Something else took the name at every look: another program is busy with it.
    m_found.finding = Finding::lockedOpen;
    return Outcome::heldElsewhere;
}

int DataFolderLock::create(quint64 folderDevice, quint64 folderInode)
{
    if (const int e = fault(Step::create))
        return e;
    const QByteArray name = QFile::encodeName(m_path);
    LockDescriptor file(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.get() < 0)
        return errno;
    // Held from the first moment: a look at the file finds it in use before its lines are
    // there. A file system without flock leaves that to the lines.
    static_cast<void>(::flock(file.get(), LOCK_EX | LOCK_NB));
    static_cast<void>(::fchmod(file.get(), 0600));
    const QByteArray content = QByteArray::number(::getpid()) + '\n' + ownProgramName().toUtf8() + '\n'
                               + thisHost().toUtf8() + '\n' + QSysInfo::machineUniqueId() + '\n'
                               + QSysInfo::bootUniqueId() + '\n' + lockFolderTag + ' '
                               + QByteArray::number(folderDevice) + ' ' + QByteArray::number(folderInode) + '\n'
                               + QFile::encodeName(m_folder) + '\n';
    int error = fault(Step::write);
    if (error == 0)
        error = writeWholeLock(file.get(), content);
    struct stat made;
    if (error == 0 && ::fstat(file.get(), &made) != 0)
        error = errno;
    if (error != 0) {
        // Nothing half-made stays (a full disk leaves an empty file): only this file goes.
        struct stat there;
        if (::fstat(file.get(), &made) == 0 && ::lstat(name.constData(), &there) == 0
            && sameEntry(there, quint64(made.st_dev), quint64(made.st_ino)))
            ::unlink(name.constData());
        return error;
    }
    static_cast<void>(::fdatasync(file.get()));
    m_device = quint64(made.st_dev);
    m_inode = quint64(made.st_ino);
    m_fd = file.release();
    return 0;
}

bool DataFolderLock::look(Judged &j, quint64 folderDevice, quint64 folderInode) const
{
    const QByteArray name = QFile::encodeName(m_path);
    struct stat st;
    if (::lstat(name.constData(), &st) != 0) {
        if (errno != ENOENT) {
            j.verdict = Judged::Verdict::failed;
            j.error = errno;
        }
        return false;
    }
    j.device = quint64(st.st_dev);
    j.inode = quint64(st.st_ino);
    j.mode = st.st_mode;
    const qint64 t = now();
    const qint64 modified = qint64(st.st_mtim.tv_sec);
    j.found.ageSeconds = t - modified;
    if (modified > t) {
        // A time ahead of this machine's clock (a host whose clock runs ahead wrote it) says
        // nothing of the file's age: its age counts from when this program first saw it.
        j.found.aheadSeconds = modified - t;
        if (!m_aheadSeen || m_aheadSeen->device != j.device || m_aheadSeen->inode != j.inode
            || m_aheadSeen->modified != modified)
            m_aheadSeen = AheadSeen{j.device, j.inode, modified, t};
        j.found.ageSeconds = t - m_aheadSeen->at;
    }
    // No program can still be writing what has been there long enough.
    const auto namesNoProgram = [&j](QString what, bool removable) {
        j.found.what = std::move(what);
        j.removable = removable;
        j.facts.namesNoProgram = true;
        j.facts.young = j.found.ageSeconds <= staleAfterSeconds;
        return true;
    };
    if (!S_ISREG(st.st_mode))
        return namesNoProgram(entryKindName(st.st_mode), !S_ISDIR(st.st_mode));
    if (st.st_size > maximumLockBytes)
        return namesNoProgram(QStringLiteral("一个 %1 字节的文件").arg(qint64(st.st_size)), false);
    j.file = LockDescriptor(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    // What changed meanwhile is looked at again.
    if (j.file.get() < 0)
        return errno != ENOENT && errno != ELOOP && namesNoProgram(QStringLiteral("一个无法读取的文件"), false);
    struct stat opened;
    if (::fstat(j.file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) || !sameEntry(opened, j.device, j.inode))
        return false;
    const QByteArray bytes = readLockStart(j.file.get(), maximumLockBytes);
    const std::optional<LockFileLines> lock = parseLockFile(bytes);
    if (!lock)
        return bytes.isEmpty() ? namesNoProgram(QStringLiteral("一个空文件"), true)
                               : namesNoProgram(QStringLiteral("一个不是 Kestavon 写下的文件"), false);
    // As QLockFile tells hosts apart: by machine id where both sides know theirs.
    const QByteArray ourMachine = QSysInfo::machineUniqueId();
    const bool machineIdsKnown = !lock->machineId.isEmpty() && !ourMachine.isEmpty();
    LockFacts &f = j.facts;
    f.pid = QString::number(lock->pid);
    f.folderPath = lock->folderPath;
    f.sameHost = machineIdsKnown ? lock->machineId == ourMachine : lock->host.isEmpty() || lock->host == thisHost();
    j.found.holder = Holder{lock->pid, lock->host, machineIdsKnown && lock->machineId != ourMachine};
    f.otherBoot = !lock->bootId.isEmpty() && lock->bootId != QSysInfo::bootUniqueId();
    f.namesThisProcess = lock->pid == ::getpid() && m_inode != 0;
    f.namesThisFolder = lock->namesFolder
                        && (f.sameHost ? (lock->folderDevice == folderDevice && lock->folderInode == folderInode)
                                             // The holder writes by path: a folder put in place of its own is its.
                                             || lock->folderPath == m_folder
                                       // Device numbers are each machine's own, and so may be inode numbers
                                       // (network and FUSE file systems): either names this one.
                                       : lock->folderInode == folderInode || lock->folderPath == m_folder);
    f.namesOtherFolder = lock->namesFolder && !f.namesThisFolder;
    // Whether a process holds the file with flock(2), as every running holder does (this
    // program, and Qt's QLockFile): none (the flock is this one's now), one, or the file
    // system cannot tell. Another machine's holder cannot be seen from here.
    const int flocked = !f.sameHost ? EWOULDBLOCK : ::flock(j.file.get(), LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
    f.unheld = flocked == 0;
    f.heldOpen = flocked == EWOULDBLOCK;
    f.flockUnknown = !f.unheld && !f.heldOpen;
    if (f.sameHost)
        lookAtLockProcess(lock->pid, lock->application, f);
    return true;
}

namespace {

using Finding = DataFolderLock::Finding;

// The rules of DataFolderLock.h as a table: the first row that fits decides. A row without
// a finding takes the lock over, for its reason (%1: its argument; none: what names no
// program, with its age).
const struct LockVerdictRow
{
    bool (*fits)(const LockFacts &);
    std::optional<Finding> held;
    const char *reason;
    QString LockFacts::*argument;
} lockVerdicts[] = {
    {[](const LockFacts &f) { return f.namesNoProgram && f.young; }, Finding::tooRecent, {}, {}},
    {[](const LockFacts &f) { return f.namesNoProgram; }, std::nullopt, {}, {}},
    {[](const LockFacts &f) { return f.sameHost && f.otherBoot; }, std::nullopt, "它记录的进程 %1 属于本机上一次开机",
     &LockFacts::pid},
    {[](const LockFacts &f) { return f.sameHost && !f.heldOpen && f.namesThisProcess && f.namesThisFolder; },
     std::nullopt, "它记录的是本程序（进程 %1）自己和这个文件夹：是本程序的锁文件被复制或同步后放回的副本",
     &LockFacts::pid},
    {[](const LockFacts &f) { return f.unheld && f.runs && !f.knownToRun; }, std::nullopt,
     "没有进程持有它，它记录的本机进程 %1 已不是这个用户的 Kestavon", &LockFacts::pid},
    {[](const LockFacts &f) { return !f.runs && (f.unheld || f.flockUnknown); }, std::nullopt,
     "它记录的本机进程 %1 已不在运行", &LockFacts::pid},
    // Held open by another process than the one it names (one taking it over, say).
    {[](const LockFacts &f) { return f.sameHost && f.heldOpen && !f.runs; }, Finding::lockedOpen, {}, {}},
    {[](const LockFacts &f) { return f.namesOtherFolder; }, std::nullopt,
     "它是为另一个文件夹（%1）建立的，这里是那个文件夹的副本", &LockFacts::folderPath},
    {[](const LockFacts &) { return true; }, Finding::holder, {}, {}},
};

} // namespace

DataFolderLock::Judged DataFolderLock::judge(quint64 folderDevice, quint64 folderInode) const
{
    Judged j;
    if (!look(j, folderDevice, folderInode))
        return j;
    const LockFacts &f = j.facts;
    Found &found = j.found;
    const LockVerdictRow &row = *std::find_if(std::begin(lockVerdicts), std::end(lockVerdicts),
                                              [&f](const LockVerdictRow &r) { return r.fits(f); });
    j.verdict = row.held ? Judged::Verdict::held : Judged::Verdict::stale;
    if (row.held) {
        found.finding = *row.held;
        if (found.finding != Finding::holder)
            found.holder.reset();
        j.file = LockDescriptor();
    } else if (row.reason) {
        j.reason = QString::fromUtf8(row.reason).arg(f.*row.argument);
    } else if (found.aheadSeconds > 0) {
        j.reason = QStringLiteral("它是%1，没有记录正在运行的 Kestavon，它的修改时间比本机时钟快 %2，本程序看到它已有 %3")
                       .arg(found.what, lockAgeText(found.aheadSeconds), lockAgeText(found.ageSeconds));
    } else {
        j.reason = QStringLiteral("它是%1，没有记录正在运行的 Kestavon，已存在 %2").arg(found.what, lockAgeText(found.ageSeconds));
    }
    return j;
}

int DataFolderLock::takeOver(Judged &judged)
{
    const QByteArray name = QFile::encodeName(m_path);
    if (judged.file.get() >= 0 && ::flock(judged.file.get(), LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return EWOULDBLOCK;
    // Under its flock no program that keeps to it moves the file: the name must still be it.
    struct stat st;
    if (::lstat(name.constData(), &st) != 0 || !sameEntry(st, judged.device, judged.inode))
        return EAGAIN;
    const QString aside = m_folder + QStringLiteral("/.kestavon.lock.kept-")
                          + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    const QByteArray asideName = QFile::encodeName(aside);
    if (const int e = fault(Step::moveAside))
        return e;
    if (::rename(name.constData(), asideName.constData()) != 0)
        return errno == ENOENT ? EAGAIN : errno;
    struct stat moved;
    if (::lstat(asideName.constData(), &moved) != 0 || !sameEntry(moved, judged.device, judged.inode)) {
        // Another program's file took the name between the look and the move: it goes back.
        static_cast<void>(::renameat2(AT_FDCWD, asideName.constData(), AT_FDCWD, name.constData(), RENAME_NOREPLACE));
        return EAGAIN;
    }
    const bool removed = S_ISDIR(judged.mode) ? ::rmdir(asideName.constData()) == 0
                                              : judged.removable && ::unlink(asideName.constData()) == 0;
    QString line = QStringLiteral("已接管数据文件夹的锁文件 %1：%2。").arg(m_path, judged.reason);
    if (!removed)
        line += QStringLiteral("原来的内容已移到 %1。").arg(aside);
    log(line);
    return 0;
}

bool DataFolderLock::stillHeld()
{
    if (m_fd < 0)
        return false;
    struct stat st;
    if (::lstat(QFile::encodeName(m_path).constData(), &st) == 0 && sameEntry(st, m_device, m_inode))
        return true;
    ::close(m_fd);
    m_fd = -1;
    log(QStringLiteral("数据文件夹的锁文件 %1 已被删除或替换，本程序不再持有它，将重新取得锁文件后再写入。").arg(m_path));
    return false;
}

void DataFolderLock::release(AtRelease at)
{
    if (m_fd < 0)
        return;
    if (at == AtRelease::leaveFile) {
        m_leftHeld = std::exchange(m_fd, -1);
        return;
    }
    const QByteArray name = QFile::encodeName(m_path);
    struct stat st;
    // Only the file this program made: one that took its name meanwhile is another's.
    if (::lstat(name.constData(), &st) == 0 && sameEntry(st, m_device, m_inode))
        ::unlink(name.constData());
    ::close(m_fd);
    m_fd = -1;
}

// ---- What the user is told -----------------------------------------------------------

namespace {

bool lockHolderElsewhere(const std::optional<DataFolderLock::Holder> &holder, const QString &thisHost)
{
    return holder && (holder->otherMachine || (!holder->host.isEmpty() && holder->host != thisHost));
}

// "本机上的 Kestavon（进程 4242）正在使用数据文件夹 …。"
QString lockHolderSentence(const QString &dataFolder, const std::optional<DataFolderLock::Holder> &holder,
                           const QString &thisHost)
{
    QString who;
    if (!holder)
        who = QStringLiteral("另一个 Kestavon");
    else if (!lockHolderElsewhere(holder, thisHost))
        who = QStringLiteral("本机上的 Kestavon（进程 %1）").arg(holder->pid);
    else
        who = QStringLiteral("主机 %1 上的 Kestavon（进程 %2）").arg(holder->host).arg(holder->pid);
    return who + QStringLiteral("正在使用数据文件夹 ") + dataFolder + QStringLiteral("。");
}

// What becomes of the lock file, and what the user may do with it.
QString lockFileSentence(const QString &lockPath, const std::optional<DataFolderLock::Holder> &holder,
                         const QString &thisHost)
{
    if (lockHolderElsewhere(holder, thisHost))
        return QStringLiteral("如果确定该主机上的 Kestavon 已不再运行，请删除 ") + lockPath + QStringLiteral("。");
    return QStringLiteral("它持有锁文件 ") + lockPath + QStringLiteral("，退出时会自动删除。");
}

QString lockStartConsequence()
{
    return QStringLiteral("两个 Kestavon 同时写入会互相覆盖对方的修改，因此这次启动不写入任何文件，关闭本提示后即退出。"
                          "请继续使用正在运行的 Kestavon，或先退出它再启动。");
}

} // namespace

QString DataFolderLock::heldMessageText()
{
    return QStringLiteral("数据文件夹正由另一个 Kestavon 使用");
}

QString DataFolderLock::heldInformativeText(const QString &dataFolder, const QString &lockPath,
                                            const std::optional<Holder> &holder, const QString &thisHost)
{
    return lockHolderSentence(dataFolder, holder, thisHost) + lockStartConsequence()
           + lockFileSentence(lockPath, holder, thisHost);
}

QString DataFolderLock::situationText() const
{
    if (isTaken())
        return QString();
    if (!m_unavailableReason.isEmpty())
        return QStringLiteral("无法在数据文件夹 %1 中建立锁文件 %2：%3。").arg(m_folder, m_path, m_unavailableReason);
    switch (m_found.finding) {
    case Finding::holder:
        break;
    case Finding::lockedOpen:
        return QStringLiteral("另一个程序正打开并锁定着数据文件夹 %1 的锁文件 %2，它可能是正在启动的 Kestavon。"
                              "如果它一直不放开，可以用“fuser -v %2”查出是哪个程序。")
            .arg(m_folder, m_path);
    case Finding::tooRecent:
        if (m_found.aheadSeconds > 0)
            return QStringLiteral("数据文件夹 %1 中的锁文件 %2 是%3，没有记录正在运行的 Kestavon，但它的修改时间比本机时钟快 "
                                  "%4，不能说明它已存在多久：可能是时钟较快的另一台主机上的 Kestavon 正在启动。"
                                  "如果确定没有别的 Kestavon 在使用这个文件夹，请删除它；正在运行的 Kestavon 看到它满 "
                                  "%5 秒后也会接管它。")
                .arg(m_folder, m_path, m_found.what, lockAgeText(m_found.aheadSeconds))
                .arg(staleAfterSeconds);
        return QStringLiteral("数据文件夹 %1 中的锁文件 %2 是%3，没有记录正在运行的 Kestavon，但它%4才出现，"
                              "可能有一个 Kestavon 正在启动。它出现满 %5 秒后会被自动接管；"
                              "如果确定没有别的 Kestavon 在运行，也可以先删除它。")
            .arg(m_folder, m_path, m_found.what,
                 m_found.ageSeconds < 2 ? QStringLiteral("刚刚")
                                        : QStringLiteral(" %1前").arg(lockAgeText(m_found.ageSeconds)))
            .arg(staleAfterSeconds);
    }
    return lockHolderSentence(m_folder, m_found.holder, thisHost())
           + lockFileSentence(m_path, m_found.holder, thisHost());
}

QString DataFolderLock::refusalTitle() const
{
    if (m_unavailableReason.isEmpty() && m_found.finding == Finding::tooRecent)
        return QStringLiteral("数据文件夹的锁文件还不能接管");
    return heldMessageText();
}

QString DataFolderLock::startRefusalText() const
{
    if (m_found.finding == Finding::holder)
        return heldInformativeText(m_folder, m_path, m_found.holder, thisHost());
    return situationText() + QStringLiteral("这次启动不写入任何文件，关闭本提示后即退出。");
}
