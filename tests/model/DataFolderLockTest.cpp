#include "model/DataFolderLock.h"

#include "ModelFiles.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QSysInfo>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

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

TEST(DataFolderLock, TheMessageNamesTheHolderAndForAnotherHostTheLockFile)
{
    const QString folder = QStringLiteral("/home/u/.local/share/Kestavon");
    const QString lock = folder + QStringLiteral("/.kestavon.lock");
    EXPECT_EQ(DataFolderLock::heldMessageText(), QStringLiteral("数据文件夹正由另一个 Kestavon 使用"));
    const QString here = DataFolderLock::heldInformativeText(folder, lock, DataFolderLock::Holder{4242, "desk"}, "desk");
    EXPECT_TRUE(here.startsWith(QStringLiteral("本机上的 Kestavon（进程 4242）正在使用数据文件夹 ") + folder))
        << here.toStdString();
    EXPECT_FALSE(here.contains(lock));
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
