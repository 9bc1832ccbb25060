#include "model/DataFolderLock.h"

#include "ModelFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLockFile>
#include <QSysInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace modeltest;

namespace {

// A lock file as another program leaves it: pid, application, host.
QByteArray lockFileOf(qint64 pid, const QString &host)
{
    return QByteArray::number(pid) + "\nkestavon\n" + host.toUtf8() + "\n";
}

// The pid of a process of this host that has ended (started and waited for here).
qint64 endedProcessPid()
{
    QProcess p;
    p.start(QStringLiteral("/bin/true"), {});
    if (!p.waitForStarted(30000))
        return 0;
    const qint64 pid = p.processId();
    return p.waitForFinished(30000) ? pid : 0;
}

// Gives an entry (a link itself, not what it names) the modification time of so many
// seconds ago.
void setAge(const QString &path, qint64 secondsAgo)
{
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = ::time(nullptr) - secondsAgo;
    times[0].tv_nsec = times[1].tv_nsec = 0;
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0)
        << path.toStdString();
}

qint64 modifiedSeconds(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_mtim.tv_sec) : 0;
}

bool isRegularFile(const QString &path)
{
    struct stat st;
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISREG(st.st_mode);
}

// The names that a takeover keeps aside in the folder.
QStringList keptAside(const QString &folder)
{
    return QDir(folder).entryList({QStringLiteral(".kestavon.lock.kept-*")},
                                  QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

// A lock whose lines the test reads: the log lines it wrote, and a clock the test sets.
struct WatchedLock
{
    explicit WatchedLock(const QString &folder, std::function<qint64()> now = {})
        : lock(folder, DataFolderLock::Options{[this](const QString &line) { log << line; }, std::move(now), {}})
    {
    }
    QStringList log;
    DataFolderLock lock;
};

} // namespace

// The data folder's lock: a second program on the folder finds it whatever its runtime
// folder; a lock of a process of this host that has gone is taken over; one of another
// host is not (only the user knows that program is gone), however old.
TEST(DataFolderLock, ASecondProgramFindsTheFolderInUse)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/Kestavon";
    DataFolderLock first(folder);
    ASSERT_EQ(first.take(), DataFolderLock::Outcome::taken);
    EXPECT_EQ(first.lockPath(), folder + "/.kestavon.lock");
    EXPECT_EQ(mode(first.lockPath()), 0600) << "a file of the data folder is the owner's alone";

    DataFolderLock second(folder);
    EXPECT_EQ(second.take(), DataFolderLock::Outcome::heldElsewhere);
    ASSERT_TRUE(second.holder().has_value());
    EXPECT_EQ(second.holder()->pid, qint64(::getpid()));
    EXPECT_EQ(second.holder()->host, DataFolderLock::thisHost());
    EXPECT_FALSE(second.isTaken());
}

TEST(DataFolderLock, ALeftLockIsTakenOverOnlyWhenItsProcessIsKnownGone)
{
    const qint64 ended = endedProcessPid();
    ASSERT_GT(ended, 0);
    const struct
    {
        const char *what;
        QByteArray lockFile; // empty: none
        bool oneDayOld;
        DataFolderLock::Outcome outcome;
    } cases[] = {
        {"no lock", {}, false, DataFolderLock::Outcome::taken},
        {"a process of this host that has ended", lockFileOf(ended, DataFolderLock::thisHost()), true,
         DataFolderLock::Outcome::taken},
        {"another host, a day old", lockFileOf(ended, QStringLiteral("elsewhere.example")), true,
         DataFolderLock::Outcome::heldElsewhere},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const QString folder = tmp.path() + "/Kestavon";
        if (!c.lockFile.isEmpty()) {
            writeFile(folder + "/.kestavon.lock", c.lockFile);
            if (c.oneDayOld) {
                QFile f(folder + "/.kestavon.lock");
                ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTimeUtc().addDays(-1), QFileDevice::FileModificationTime));
            }
        }
        DataFolderLock lock(folder);
        EXPECT_EQ(lock.take(), c.outcome);
        EXPECT_EQ(lock.isTaken(), c.outcome == DataFolderLock::Outcome::taken);
    }
}

// Every refusal names the lock file by its full path, so that the user can find it; only
// another host's lock is one to remove (this host's goes with its program).
TEST(DataFolderLock, TheMessageNamesTheHolderAndTheLockFile)
{
    const QString folder = QStringLiteral("/home/u/.local/share/Kestavon");
    const QString lock = folder + QStringLiteral("/.kestavon.lock");
    EXPECT_EQ(DataFolderLock::heldMessageText(), QStringLiteral("数据文件夹正由另一个 Kestavon 使用"));
    const QString here = DataFolderLock::heldInformativeText(folder, lock, DataFolderLock::Holder{4242, "desk"}, "desk");
    EXPECT_TRUE(here.startsWith(QStringLiteral("本机上的 Kestavon（进程 4242）正在使用数据文件夹 ") + folder))
        << here.toStdString();
    EXPECT_TRUE(here.contains(QStringLiteral("它持有锁文件 ") + lock + QStringLiteral("，退出时会自动删除")))
        << here.toStdString();
    EXPECT_FALSE(here.contains(QStringLiteral("请删除"))) << "this host's lock goes with its program";
    const QString there = DataFolderLock::heldInformativeText(folder, lock, DataFolderLock::Holder{77, "laptop"}, "desk");
    EXPECT_TRUE(there.startsWith(QStringLiteral("主机 laptop 上的 Kestavon（进程 77）"))) << there.toStdString();
    EXPECT_TRUE(there.contains(QStringLiteral("请删除 ") + lock)) << there.toStdString();
}

// Two machines may carry one host name (a fresh install's default, say); the lock file
// tells them apart by their machine ids. A lock of another machine is read as such
// whatever its host name: the message names the lock file to remove, and never calls its
// program one of this machine.
TEST(DataFolderLock, AnotherMachineOfTheSameHostNameIsAnotherHost)
{
    const QByteArray ours = QSysInfo::machineUniqueId();
    if (ours.isEmpty())
        GTEST_SKIP() << "this machine has no machine id";
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/Kestavon";
    // A running pid under this program's name: however Qt reads the lock, it is not stale.
    const QByteArray appName = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();
    writeFile(folder + "/.kestavon.lock", QByteArray::number(::getpid()) + "\n" + appName + "\n"
                                              + DataFolderLock::thisHost().toUtf8() + "\n"
                                              + QByteArray(ours).replace(ours.at(0), ours.at(0) == 'a' ? 'b' : 'a')
                                              + "\n" + QSysInfo::bootUniqueId() + "\n");
    DataFolderLock lock(folder);
    ASSERT_EQ(lock.take(), DataFolderLock::Outcome::heldElsewhere);
    ASSERT_TRUE(lock.holder().has_value());
    const QString text =
        DataFolderLock::heldInformativeText(folder, lock.lockPath(), lock.holder(), DataFolderLock::thisHost());
    EXPECT_FALSE(text.startsWith(QStringLiteral("本机上的"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("请删除 ") + lock.lockPath())) << text.toStdString();
}

// What stands at the lock's name but names no running program (left by a power cut
// between making the file and writing it, by a sync tool, by hand) is taken over once it
// is old, whatever it is; the start never waits on it (a FIFO is never opened), never
// reads a large file, and says in one line what it took over. What held something stays
// aside under a name the line gives; what held nothing is removed.
TEST(DataFolderLock, WhatNamesNoRunningProgramIsTakenOverOnceOld)
{
    enum class Kept { nothing, theBytes, theFolder };
    const struct
    {
        const char *what;
        std::function<void(const QString &lock)> make;
        const char *told;
        Kept kept;
    } cases[] = {
        {"an empty file", [](const QString &l) { writeFile(l, {}); }, "一个空文件", Kept::nothing},
        {"random bytes", [](const QString &l) { writeFile(l, QByteArray("\x93\x01zq\n\xff", 6)); },
         "一个不是 Kestavon 写下的文件", Kept::theBytes},
        {"50 MB", [](const QString &l) {
             writeFile(l, "7\nkestavon\n");
             ASSERT_EQ(::truncate(QFile::encodeName(l).constData(), 50 << 20), 0);
         }, "一个 52428800 字节的文件", Kept::theBytes},
        {"an empty folder", [](const QString &l) { ASSERT_TRUE(QDir().mkpath(l)); }, "一个文件夹", Kept::nothing},
        {"a folder with a file", [](const QString &l) { writeFile(l + "/note.txt", "mine"); }, "一个文件夹",
         Kept::theFolder},
        {"a dangling link", [](const QString &l) { ASSERT_TRUE(QFile::link("/nowhere/at/all", l)); }, "一个符号链接",
         Kept::nothing},
        {"a link to an endless device", [](const QString &l) { ASSERT_TRUE(QFile::link("/dev/zero", l)); },
         "一个符号链接", Kept::nothing},
        {"a FIFO", [](const QString &l) { ASSERT_EQ(::mkfifo(QFile::encodeName(l).constData(), 0600), 0); },
         "一个命名管道（FIFO）", Kept::nothing},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const QString folder = tmp.path() + "/Kestavon";
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString path = folder + "/.kestavon.lock";
        c.make(path);
        // (Never read from a FIFO or a device here either.)
        const std::optional<QByteArray> bytes = c.kept == Kept::theBytes ? readFile(path) : std::nullopt;
        setAge(path, 2 * 3600);

        WatchedLock watched(folder);
        ASSERT_EQ(watched.lock.take(), DataFolderLock::Outcome::taken);
        EXPECT_TRUE(isRegularFile(path));
        EXPECT_EQ(mode(path), 0600);
        EXPECT_TRUE(readFile(path)->startsWith(QByteArray::number(::getpid()) + "\n"));
        ASSERT_EQ(watched.log.size(), 1);
        const QString line = watched.log.first();
        EXPECT_TRUE(line.startsWith(QStringLiteral("已接管数据文件夹的锁文件 ") + path + QStringLiteral("：它是")
                                    + QString::fromUtf8(c.told) + QStringLiteral("，没有记录正在运行的 Kestavon，已存在 2 小时。")))
            << line.toStdString();
        const QStringList aside = keptAside(folder);
        if (c.kept == Kept::nothing) {
            EXPECT_TRUE(aside.isEmpty()) << aside.join(' ').toStdString();
            EXPECT_FALSE(line.contains(QStringLiteral("移到"))) << line.toStdString();
            continue;
        }
        ASSERT_EQ(aside.size(), 1);
        const QString kept = folder + "/" + aside.first();
        EXPECT_TRUE(line.endsWith(QStringLiteral("原来的内容已移到 ") + kept + QStringLiteral("。"))) << line.toStdString();
        if (c.kept == Kept::theBytes)
            EXPECT_EQ(readFile(kept), bytes);
        else
            EXPECT_EQ(readFile(kept + "/note.txt"), QByteArray("mine"));
    }
}

// Something at the lock's name that names no running program, but that appeared only
// seconds ago, may be a lock another program is writing just now: the folder is in use
// until it has been there staleAfterSeconds, and the words say what it is, where, and
// when it will be taken over.
TEST(DataFolderLock, SomethingNewThatNamesNoProgramIsTakenOverOnlyLater)
{
    for (const bool fifo : {false, true}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "an empty file");
        QTemporaryDir tmp;
        const QString folder = tmp.path() + "/Kestavon";
        const QString path = folder + "/.kestavon.lock";
        writeFile(folder + "/config.json", "{}");
        if (fifo)
            ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else
            writeFile(path, {});
        const qint64 made = modifiedSeconds(path);
        qint64 now = made + 5;
        WatchedLock watched(folder, [&now] { return now; });
        ASSERT_EQ(watched.lock.take(), DataFolderLock::Outcome::heldElsewhere);
        EXPECT_EQ(watched.lock.finding(), DataFolderLock::Finding::tooRecent);
        EXPECT_FALSE(watched.lock.holder().has_value());
        EXPECT_TRUE(watched.log.isEmpty());
        EXPECT_EQ(watched.lock.refusalTitle(), QStringLiteral("数据文件夹的锁文件还不能接管"));
        const QString text = watched.lock.startRefusalText();
        EXPECT_TRUE(text.startsWith(QStringLiteral("数据文件夹 ") + folder + QStringLiteral(" 中的锁文件 ") + path
                                    + QStringLiteral(" 是") + (fifo ? QStringLiteral("一个命名管道（FIFO）") : QStringLiteral("一个空文件"))
                                    + QStringLiteral("，没有记录正在运行的 Kestavon，但它 5 秒前才出现")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("出现满 30 秒后会被自动接管"))) << text.toStdString();
        EXPECT_TRUE(text.endsWith(QStringLiteral("这次启动不写入任何文件，关闭本提示后即退出。"))) << text.toStdString();

        now = made + DataFolderLock::staleAfterSeconds + 1;
        ASSERT_EQ(watched.lock.take(), DataFolderLock::Outcome::taken);
        EXPECT_EQ(watched.log.size(), 1);
    }
}

// A sync or backup tool that rewrites the lock with its own bytes ("cp .kestavon.lock x;
// mv x .kestavon.lock") replaces the file this program holds: the lock is let go, and the
// next take finds its own process and folder named in a file nobody holds, and takes it
// back at once, saying so.
TEST(DataFolderLock, OurOwnLockCopiedBackIsTakenBackAtOnce)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/Kestavon";
    WatchedLock watched(folder);
    ASSERT_EQ(watched.lock.take(), DataFolderLock::Outcome::taken);
    const QString path = watched.lock.lockPath();
    writeFile(folder + "/x", *readFile(path));
    ASSERT_EQ(::rename(QFile::encodeName(folder + "/x").constData(), QFile::encodeName(path).constData()), 0);
    EXPECT_FALSE(watched.lock.stillHeld());

    ASSERT_EQ(watched.lock.take(), DataFolderLock::Outcome::taken);
    EXPECT_TRUE(watched.lock.stillHeld());
    ASSERT_EQ(watched.log.size(), 2);
    EXPECT_EQ(watched.log.last(), QStringLiteral("已接管数据文件夹的锁文件 ") + path
                                      + QStringLiteral("：它记录的是本程序（进程 %1）自己和这个文件夹："
                                                       "是本程序的锁文件被复制或同步后放回的副本。")
                                            .arg(::getpid()));
    EXPECT_TRUE(keptAside(folder).isEmpty());

    // Another lock of this process (a test's second program) still finds it held.
    DataFolderLock second(folder);
    EXPECT_EQ(second.take(), DataFolderLock::Outcome::heldElsewhere);
}

// A file that names no program and whose time lies ahead of this machine's clock (a host
// whose clock runs ahead left it while it starts, on shared storage) has no age to judge it
// by: it is not taken over at once, its age counts from when this program first saw it, and
// no words give it an age it does not have.
TEST(DataFolderLock, ALockDatedAheadIsAsOldAsSinceItWasFirstSeen)
{
    const struct
    {
        const char *what;
        QByteArray bytes;
        const char *told;
    } cases[] = {
        {"an empty file", {}, "一个空文件"},
        {"random bytes", QByteArray("\x93\x01zq\n\xff", 6), "一个不是 Kestavon 写下的文件"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const QString folder = tmp.path() + "/Kestavon";
        const QString path = folder + "/.kestavon.lock";
        writeFile(path, c.bytes);
        setAge(path, -(2 * 86400 - 600)); // 47 hours and 50 minutes ahead
        qint64 now = ::time(nullptr);
        WatchedLock watched(folder, [&now] { return now; });
        ASSERT_EQ(watched.lock.take(), DataFolderLock::Outcome::heldElsewhere);
        EXPECT_EQ(watched.lock.finding(), DataFolderLock::Finding::tooRecent);
        EXPECT_TRUE(watched.log.isEmpty());
        const QString text = watched.lock.startRefusalText();
        EXPECT_TRUE(text.startsWith(QStringLiteral("数据文件夹 ") + folder + QStringLiteral(" 中的锁文件 ") + path
                                    + QStringLiteral(" 是") + QString::fromUtf8(c.told)
                                    + QStringLiteral("，没有记录正在运行的 Kestavon，但它的修改时间比本机时钟快 47 小时，"
                                                     "不能说明它已存在多久")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("请删除它"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("才出现"))) << text.toStdString();

        now += DataFolderLock::staleAfterSeconds - 5;
        ASSERT_EQ(watched.lock.take(), DataFolderLock::Outcome::heldElsewhere) << "seen for 25 seconds only";
        now += 10;
        ASSERT_EQ(watched.lock.take(), DataFolderLock::Outcome::taken);
        ASSERT_EQ(watched.log.size(), 1);
        const QString line = watched.log.first();
        EXPECT_TRUE(line.contains(QStringLiteral("它的修改时间比本机时钟快 47 小时，本程序看到它已有 35 秒")))
            << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("已存在"))) << line.toStdString();
    }
}

// A regular file that another process holds locked is in use, whatever its lines say
// (a program taking over a stale lock holds it so): nothing is taken over, and the words
// name the file. Once it is let go, the old file goes as any other.
TEST(DataFolderLock, AFileAnotherProcessHoldsLockedIsInUse)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/Kestavon";
    const QString path = folder + "/.kestavon.lock";
    writeFile(path, lockFileOf(endedProcessPid(), DataFolderLock::thisHost()));
    setAge(path, 3600);
    const int held = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    WatchedLock watched(folder);
    EXPECT_EQ(watched.lock.take(), DataFolderLock::Outcome::heldElsewhere);
    EXPECT_EQ(watched.lock.finding(), DataFolderLock::Finding::lockedOpen);
    EXPECT_TRUE(watched.lock.situationText().contains(path)) << watched.lock.situationText().toStdString();
    EXPECT_TRUE(isRegularFile(path));
    EXPECT_TRUE(keptAside(folder).isEmpty());
    ::close(held);
    EXPECT_EQ(watched.lock.take(), DataFolderLock::Outcome::taken);
    ASSERT_EQ(watched.log.size(), 1);
    EXPECT_TRUE(watched.log.first().contains(QStringLiteral("已不在运行"))) << watched.log.first().toStdString();
}

// The lock says which folder it was made for. A copy of a folder taken while its program
// ran (cp -a, a sync or backup tool) carries that program's lock, but that program writes
// into the original: the copy's start takes the lock over and says so, while the
// original stays held. A folder put in the place of the held one (same path, new inode)
// is still the holder's, which writes by path; and a lock that names no folder (one
// made before the folder was recorded) is held as before.
TEST(DataFolderLock, ALockCopiedWithItsFolderIsNotTheCopysLock)
{
    QTemporaryDir tmp;
    const QString original = tmp.path() + "/Kestavon";
    DataFolderLock running(original);
    ASSERT_EQ(running.take(), DataFolderLock::Outcome::taken);
    const QByteArray lockBytes = *readFile(running.lockPath());
    EXPECT_TRUE(lockBytes.endsWith("\n" + QFile::encodeName(original) + "\n")) << lockBytes.toStdString();

    const QString copy = tmp.path() + "/Kestavon-copy";
    writeFile(copy + "/.kestavon.lock", lockBytes);
    WatchedLock onCopy(copy);
    ASSERT_EQ(onCopy.lock.take(), DataFolderLock::Outcome::taken);
    ASSERT_EQ(onCopy.log.size(), 1);
    EXPECT_EQ(onCopy.log.first(), QStringLiteral("已接管数据文件夹的锁文件 ") + copy + QStringLiteral("/.kestavon.lock：它是为另一个文件夹（")
                                      + original + QStringLiteral("）建立的，这里是那个文件夹的副本。"));

    DataFolderLock second(original);
    EXPECT_EQ(second.take(), DataFolderLock::Outcome::heldElsewhere);
    ASSERT_TRUE(second.holder().has_value());
    EXPECT_EQ(second.holder()->pid, qint64(::getpid()));

    // Moved away and replaced by a copy at the same path: the running program writes here.
    ASSERT_EQ(::rename(QFile::encodeName(original).constData(), QFile::encodeName(original + ".moved").constData()), 0);
    writeFile(original + "/.kestavon.lock", lockBytes);
    DataFolderLock inPlace(original);
    EXPECT_EQ(inPlace.take(), DataFolderLock::Outcome::heldElsewhere);

    // Written before locks named their folder: the first five lines only.
    const QString older = tmp.path() + "/Older";
    QList<QByteArray> lines = lockBytes.split('\n');
    writeFile(older + "/.kestavon.lock", lines.mid(0, 5).join('\n') + "\n");
    DataFolderLock onOlder(older);
    EXPECT_EQ(onOlder.take(), DataFolderLock::Outcome::heldElsewhere);
}

// A lock of this machine is judged by whether a process holds it with flock (every
// running holder does, this program and QLockFile alike), not by its pid alone: a pid that
// a process whose program cannot be read has taken since (another user's; here one that
// ended and was not reaped yet) holds nothing, and is taken over at once. Held with flock,
// the file is in use whatever its pid; a lock whose pid is known to run the program it
// names stays held even where nothing holds the file (a copy put in place of the lock).
TEST(DataFolderLock, ALockOfThisMachineIsJudgedByItsFlockAndThenItsPid)
{
    // A process that has ended and is not reaped yet: its pid runs, its program cannot be read.
    const pid_t zombie = ::fork();
    ASSERT_GE(zombie, 0);
    if (zombie == 0)
        ::_exit(0);
    const auto isZombie = [zombie] {
        const auto stat = readFile(QStringLiteral("/proc/%1/stat").arg(zombie));
        return stat && stat->contains(") Z ");
    };
    while (!isZombie())
        ASSERT_EQ(::kill(zombie, 0), 0);
    const QByteArray appName = QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUtf8();
    const struct
    {
        const char *what;
        qint64 pid;
        bool flocked;
        DataFolderLock::Outcome outcome;
    } cases[] = {
        {"a pid taken by a process of another program, not held", zombie, false, DataFolderLock::Outcome::taken},
        {"a pid taken by a process of another program, held", zombie, true, DataFolderLock::Outcome::heldElsewhere},
        {"a running Kestavon's pid, not held", ::getpid(), false, DataFolderLock::Outcome::heldElsewhere},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const QString folder = tmp.path() + "/Kestavon";
        const QString path = folder + "/.kestavon.lock";
        writeFile(path, QByteArray::number(c.pid) + "\n" + appName + "\n" + DataFolderLock::thisHost().toUtf8() + "\n"
                            + QSysInfo::machineUniqueId() + "\n" + QSysInfo::bootUniqueId() + "\n");
        const int held = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        ASSERT_GE(held, 0);
        if (c.flocked) {
            ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
        }
        WatchedLock watched(folder);
        EXPECT_EQ(watched.lock.take(), c.outcome);
        if (c.outcome == DataFolderLock::Outcome::taken) {
            ASSERT_EQ(watched.log.size(), 1);
            EXPECT_TRUE(watched.log.first().contains(QStringLiteral("没有进程持有它"))) << watched.log.first().toStdString();
        }
        ::close(held);
    }
    ::waitpid(zombie, nullptr, 0);
}

// Another machine's lock on a shared folder: the folder's inode number may differ between
// the machines (network and FUSE file systems give each client its own), so a lock of
// another machine is another folder's only when neither its inode nor its path is this
// folder's.
TEST(DataFolderLock, AnotherMachinesLockIsAnotherFoldersOnlyWhenInodeAndPathDiffer)
{
    const QByteArray ours = QSysInfo::machineUniqueId();
    if (ours.isEmpty())
        GTEST_SKIP() << "this machine has no machine id";
    const struct
    {
        const char *what;
        bool samePath;
        bool sameInode;
        DataFolderLock::Outcome outcome;
    } cases[] = {
        {"the same path, another inode", true, false, DataFolderLock::Outcome::heldElsewhere},
        {"another path, the same inode", false, true, DataFolderLock::Outcome::heldElsewhere},
        {"another path and inode", false, false, DataFolderLock::Outcome::taken},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir tmp;
        const QString folder = tmp.path() + "/Kestavon";
        QByteArray made;
        {
            DataFolderLock mine(folder);
            ASSERT_EQ(mine.take(), DataFolderLock::Outcome::taken);
            made = *readFile(mine.lockPath());
        }
        QList<QByteArray> lines = made.split('\n');
        ASSERT_GE(lines.size(), 7) << made.toStdString();
        lines[3] = QByteArray(ours).replace(ours.at(0), ours.at(0) == 'a' ? 'b' : 'a');
        if (!c.sameInode) {
            QList<QByteArray> tag = lines[5].split(' ');
            ASSERT_EQ(tag.size(), 3) << lines[5].toStdString();
            tag[2] = QByteArray::number(tag[2].toULongLong() + 1);
            lines[5] = tag.join(' ');
        }
        if (!c.samePath)
            lines[6] = "/home/someone/elsewhere/Kestavon";
        writeFile(folder + "/.kestavon.lock", lines.join('\n'));
        DataFolderLock lock(folder);
        EXPECT_EQ(lock.take(), c.outcome);
    }
}

// A lock file that cannot be made (a read-only folder, a full disk) leaves nothing
// behind, and the words name the file and the reason.
TEST(DataFolderLock, ALockThatCannotBeMadeLeavesNothing)
{
    const struct
    {
        DataFolderLock::Step step;
        int error;
        const char *reason;
    } cases[] = {
        {DataFolderLock::Step::create, EROFS, "文件系统为只读"},
        {DataFolderLock::Step::write, ENOSPC, "磁盘空间不足"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.reason);
        QTemporaryDir tmp;
        const QString folder = tmp.path() + "/Kestavon";
        DataFolderLock lock(folder, {{}, {}, [&c](DataFolderLock::Step s) { return s == c.step ? c.error : 0; }});
        ASSERT_EQ(lock.take(), DataFolderLock::Outcome::unavailable);
        EXPECT_FALSE(lock.isTaken());
        EXPECT_TRUE(entries(folder).isEmpty()) << entries(folder).join(' ').toStdString();
        EXPECT_TRUE(lock.situationText().startsWith(QStringLiteral("无法在数据文件夹 ") + folder + QStringLiteral(" 中建立锁文件 ")
                                                    + lock.lockPath() + QStringLiteral("：") + QString::fromUtf8(c.reason)))
            << lock.situationText().toStdString();
    }
}

// A Kestavon that still takes the lock through QLockFile reads this program's lock as
// held, and this program reads such a Kestavon's lock as held; releasing removes the
// file, but only the one this program made.
TEST(DataFolderLock, OlderProgramsReadTheLockAsTheyWroteIt)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/Kestavon";
    {
        DataFolderLock ours(folder);
        ASSERT_EQ(ours.take(), DataFolderLock::Outcome::taken);
        QLockFile older(ours.lockPath());
        older.setStaleLockTime(0);
        EXPECT_FALSE(older.tryLock(0));
        EXPECT_EQ(older.error(), QLockFile::LockFailedError);
        qint64 pid = 0;
        QString host;
        QString application;
        ASSERT_TRUE(older.getLockInfo(&pid, &host, &application));
        EXPECT_EQ(pid, qint64(::getpid()));
        EXPECT_EQ(host, DataFolderLock::thisHost());
        ours.release();
        EXPECT_FALSE(QFile::exists(ours.lockPath()));
    }
    {
        QLockFile older(folder + "/.kestavon.lock");
        older.setStaleLockTime(0);
        ASSERT_TRUE(older.tryLock(0));
        DataFolderLock ours(folder);
        EXPECT_EQ(ours.take(), DataFolderLock::Outcome::heldElsewhere);
        ASSERT_TRUE(ours.holder().has_value());
        EXPECT_EQ(ours.holder()->pid, qint64(::getpid()));
    }
    DataFolderLock ours(folder);
    ASSERT_EQ(ours.take(), DataFolderLock::Outcome::taken);
    // Another file took the name meanwhile (by hand): it stays.
    writeFile(folder + "/other", "someone's");
    ASSERT_EQ(::rename(QFile::encodeName(folder + "/other").constData(), QFile::encodeName(ours.lockPath()).constData()), 0);
    ours.release();
    EXPECT_EQ(readFile(folder + "/.kestavon.lock"), QByteArray("someone's"));
}
