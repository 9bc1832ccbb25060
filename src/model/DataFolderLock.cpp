#include "model/DataFolderLock.h"

#include "model/KestavonPaths.h"

#include <QFile>
#include <QLockFile>
#include <QSysInfo>

namespace {

// The machine id a lock file records (its fourth line); empty when it records none.
QByteArray lockHolderMachineId(const QString &lockPath)
{
    QFile file(lockPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray line;
    for (int i = 0; i < 4 && !file.atEnd(); ++i)
        line = file.readLine(256);
    return line.trimmed();
}

} // namespace

DataFolderLock::DataFolderLock(const QString &dataFolder)
    : m_folder(dataFolder), m_path(dataFolder + QLatin1Char('/') + lockFileName())
{
}

DataFolderLock::~DataFolderLock() = default;

QString DataFolderLock::lockFileName()
{
    return QStringLiteral(".kestavon.lock");
}

QString DataFolderLock::thisHost()
{
    return QSysInfo::machineHostName();
}

bool DataFolderLock::isTaken() const
{
    return m_lock && m_lock->isLocked();
}

DataFolderLock::Outcome DataFolderLock::take()
{
    if (isTaken())
        return Outcome::taken;
    m_holder.reset();
    KestavonPaths::makeFolder(m_folder);
    m_lock = std::make_unique<QLockFile>(m_path);
    // Never stale by age: only a lock of a process of this host that has gone is taken over.
    m_lock->setStaleLockTime(0);
    if (m_lock->tryLock(0)) {
        // QLockFile makes it as the umask says; every file of the data folder is the owner's alone.
        QFile::setPermissions(m_path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return Outcome::taken;
    }
    if (m_lock->error() != QLockFile::LockFailedError)
        return Outcome::unavailable;
    qint64 pid = 0;
    QString host;
    QString application;
    if (m_lock->getLockInfo(&pid, &host, &application)) {
        // As QLockFile tells hosts apart: by machine id where both sides know theirs.
        const QByteArray theirs = lockHolderMachineId(m_path);
        const QByteArray ours = QSysInfo::machineUniqueId();
        m_holder = Holder{pid, host, !theirs.isEmpty() && !ours.isEmpty() && theirs != ours};
    }
    return Outcome::heldElsewhere;
}

QString DataFolderLock::heldMessageText()
{
    return QStringLiteral("数据文件夹正由另一个 Kestavon 使用");
}

QString DataFolderLock::heldInformativeText(const QString &dataFolder, const QString &lockPath,
                                            const std::optional<Holder> &holder, const QString &thisHost)
{
    const bool elsewhere =
        holder && (holder->otherMachine || (!holder->host.isEmpty() && holder->host != thisHost));
    QString who;
    if (!holder)
        who = QStringLiteral("另一个 Kestavon");
    else if (!elsewhere)
        who = QStringLiteral("本机上的 Kestavon（进程 %1）").arg(holder->pid);
    else
        who = QStringLiteral("主机 %1 上的 Kestavon（进程 %2）").arg(holder->host).arg(holder->pid);
    QString text = who + QStringLiteral("正在使用数据文件夹 ") + dataFolder
                   + QStringLiteral("。两个 Kestavon 同时写入会互相覆盖对方的修改，因此这次启动不写入任何文件，"
                                    "关闭本提示后即退出。请继续使用正在运行的 Kestavon，或先退出它再启动。");
    if (elsewhere)
        text += QStringLiteral("如果确定该主机上的 Kestavon 已不再运行，请删除 ") + lockPath
                + QStringLiteral(" 后再启动。");
    return text;
}
