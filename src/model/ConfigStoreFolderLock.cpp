// The configuration store and the data folder's lock: nothing of the store reaches the
// folder while this program does not hold the lock (DataFolderClaim). The start loads what
// is there without repairing it, and writes nothing.
//
// What the user does meanwhile changes what the program holds, and is kept as the edit
// itself (keepEditWhileWaiting), not as the bytes of a file read before; an edit that sets
// again what a kept one set takes its place. Once the lock is held again after a refusal,
// the take-up runs on its own, after whatever took the lock (never inside a write): the
// folder is tidied (once), read again as a start would, and the kept edits are made on
// what was read, in their order, each writing what it changes. An edit that replaces a
// file as a whole is made only when nothing changed that file meanwhile (another program
// saved it, or the tidy put back a restore); the file keeps what was saved there, and the
// message names it. An edit whose write fails stays kept, and so does each after it: the
// take-up runs again at the claim's next try until all are on disk, and a last time when
// the lock is let go at the end, which names what is still not written.
#include "model/ConfigStore.h"

#include "model/DataFolderClaim.h"

#include <QSignalBlocker>

#include <utility>

void ConfigStore::startUpUnderDataFolderClaim()
{
    if (m_claim) {
        // A restore's writing thread that the end could not wait for keeps the lock file.
        m_claim->setStillWriting([this] { return hasRestoreThread(); });
        connect(m_claim, &DataFolderClaim::claimed, this, [this](const QString &refusedBefore) {
            // The start tidies the folder itself, once it knows the lock is held; a lock
            // taken again with nothing refused meanwhile has nothing to take up.
            if (m_startingUp || refusedBefore.isNull() || m_takeUpQueued)
                return;
            m_takeUpQueued = true;
            m_waitingRefusal = refusedBefore;
            QMetaObject::invokeMethod(this, &ConfigStore::takeUpDataFolder, Qt::QueuedConnection);
        });
        // Another Kestavon took the lock meanwhile, say: told at once, not at the next write.
        connect(m_claim, &DataFolderClaim::refusalChanged, this, [this] {
            if (!m_startingUp)
                setPersistenceMessage(m_claim->lastRefusal());
        });
        connect(m_claim, &DataFolderClaim::releasing, this, &ConfigStore::takeUpAtQuit);
    }
    m_startingUp = true;
    startUp();
    m_startingUp = false;
}

QString ConfigStore::dataFolderLockRefusal() const
{
    if (!m_claim)
        return QString();
    if (!m_waitingRefusal.isNull())
        return m_waitingRefusal;
    return m_claim->isHeld() ? QString() : m_claim->lastRefusal();
}

QString ConfigStore::takeDataFolderLock()
{
    // The start keeps to what it found when it began (the folder is tidied before anything
    // is written, or nothing is written); a take-up writes on what it read; a take-up that
    // waits or could not write everything is tried again by the claim.
    if (!m_claim || m_startingUp || m_takingUp || !m_waitingRefusal.isNull())
        return dataFolderLockRefusal();
    const QString refused = m_claim->refusal();
    // The lock taken just now: nothing is written before the folder is read again.
    return m_takeUpQueued ? m_waitingRefusal : refused;
}

bool ConfigStore::keepEditWhileWaiting(QObject *owner, std::function<bool()> replay, const QStringList &files,
                                       const QString &sets, bool replacesFiles)
{
    if (takeDataFolderLock().isNull())
        return false;
    WaitingEdit edit{owner, std::move(replay), files, sets, {}};
    if (replacesFiles) {
        for (const QString &path : files)
            edit.wholeFiles.append({path, m_writer.seen(path)});
    }
    if (!sets.isNull())
        m_waitingEdits.removeIf([&sets](const WaitingEdit &kept) { return kept.sets == sets; });
    m_waitingEdits.append(std::move(edit));
    return true;
}

QString ConfigStore::settleDataFolder()
{
    // Read again once the lock was taken: the folder has been tidied just before.
    if (m_dataFolderTidied)
        return QString();
    if (m_claim) {
        if (const QString refused = m_claim->refusal(); !refused.isNull())
            return refused;
    }
    m_dataFolderTidied = true;
    return tidyDataFolder();
}

bool ConfigStore::readsWithoutLock(const QString &path) const
{
    if (dataFolderLockRefusal().isNull())
        return false;
    m_writer.noteOnDisk(path);
    return true;
}

QString ConfigStore::editsNotWrittenText(const QStringList &paths)
{
    return QStringLiteral("等待锁文件期间所做的修改有一些未写入：它们所基于的文件已被改动（另一个 Kestavon "
                          "保存了它，或整理数据文件夹时恢复了它），或所改的项目已不在其中。这些文件保留了其中保存的内容：")
           + DataFolderWriter::fileNames(paths) + QStringLiteral("。配置已重新从数据文件夹载入，请重新进行这些修改。");
}

QString ConfigStore::editsKeptText(const QStringList &paths)
{
    return QStringLiteral("等待锁文件期间所做的修改有一些未能写入：") + DataFolderWriter::fileNames(paths)
           + QStringLiteral("。这些修改仍保留在程序中，每 %1 秒重试写入一次，全部写入后会告知；退出 Kestavon "
                            "时会最后再试一次，仍未能写入的不会保存。请腾出磁盘空间，或让数据文件夹可以写入。")
                 .arg(DataFolderClaim::retryInterval.count());
}

void ConfigStore::takeUpDataFolder()
{
    m_takeUpQueued = false;
    const QString refusedBefore = std::exchange(m_waitingRefusal, QString());
    // Lost again meanwhile: the next time it is held.
    if (!m_claim->refusal().isNull())
        return;
    // What it meets is told once, at the end, and the views hear once what holds now.
    m_takingUp = true;
    QSignalBlocker quiet(this);
    // A restore that a crash interrupted is settled before anything else is written.
    QStringList said;
    if (const QString tidied = settleDataFolder(); !tidied.isNull())
        said << tidied;
    const qsizetype tidyWords = said.size();
    // A file the tidy put back or carried forward has a new identity: the stamps tell.
    QList<WaitingEdit> edits = std::exchange(m_waitingEdits, {});
    QStringList notWritten;
    for (WaitingEdit &edit : edits) {
        for (const auto &[path, seen] : std::as_const(edit.wholeFiles)) {
            if (edit.replay && DataFolderWriter::stampOf(path) != seen) {
                notWritten << edit.files.first() << path;
                edit.replay = nullptr;
            }
        }
    }

    // Read again, as a start would (now repairing and writing what it repairs); the
    // profile the settings window edits stays selected. Each store reads its file again.
    const std::optional<ProfileSelection> editing = m_settingsWheelProfileSelection;
    const QString shown = m_persistenceMessage;
    m_preparedSave.reset();
    startUp();
    m_settingsWheelProfileSelection = editing;
    said << m_startUpMessages;
    quiet.unblock();
    Q_EMIT dataFolderClaimed();
    quiet.reblock();

    // The edits, in their order, on what was read. One whose write fails is kept, and each
    // after it is kept as it is made again (in memory only).
    for (WaitingEdit &edit : edits) {
        if (!edit.replay || !edit.owner)
            continue;
        const quint64 failures = m_writeFailures;
        const bool made = edit.replay();
        if (m_writeFailures != failures) {
            if (m_waitingRefusal.isNull())
                m_waitingRefusal = editsKeptText(edit.files);
            keepEditWhileWaiting(edit.owner, std::move(edit.replay), edit.files, edit.sets, !edit.wholeFiles.isEmpty());
        } else if (!made) {
            notWritten << edit.files.first();
        }
    }
    m_takingUp = false;
    quiet.unblock();
    Q_EMIT defaultConfigurationChanged();
    Q_EMIT appProfileBindingsChanged();
    Q_EMIT globalStickyNotesChanged();
    Q_EMIT changed();
    Q_EMIT wheelConfigurationDidChange();

    for (const QString &message : std::exchange(m_takeUpSaid, {})) {
        if (!said.contains(message))
            said << message;
    }
    if (!notWritten.isEmpty())
        said << editsNotWrittenText(notWritten);
    m_persistenceMessage = shown;
    if (!m_waitingEdits.isEmpty()) {
        QStringList unwritten;
        for (const WaitingEdit &edit : std::as_const(m_waitingEdits))
            unwritten << edit.files;
        said << editsKeptText(unwritten);
        m_waitingRefusal = said.mid(tidyWords).join(QLatin1Char('\n'));
        m_claim->claimAgainLater(m_waitingRefusal);
        // A try that leaves the same files unwritten says nothing more (the disk's words may
        // differ from one try to the next).
        if (!refusedBefore.endsWith(said.last()))
            setPersistenceMessage(said.join(QLatin1Char('\n')));
        return;
    }
    if (shown == refusedBefore)
        clearPersistenceMessage();
    if (!said.isEmpty())
        setPersistenceMessage(said.join(QLatin1Char('\n')));
    if (notWritten.isEmpty())
        Q_EMIT keptEditsWritten(DataFolderClaim::claimedText(m_claim->lock().lockPath()));
}

void ConfigStore::takeUpAtQuit()
{
    if (m_waitingEdits.isEmpty())
        return;
    // The claim's timer comes no more: the lock is tried now (room may have come back since
    // the last try), and a take-up that waits or could not write everything runs now.
    if (m_claim->refusal().isNull() && !m_waitingRefusal.isNull())
        takeUpDataFolder();
    QStringList unwritten;
    for (const WaitingEdit &edit : std::as_const(m_waitingEdits))
        unwritten << edit.files;
    if (!unwritten.isEmpty())
        setPersistenceMessage(QStringLiteral("Kestavon 退出前最后一次尝试写入等待锁文件期间所做的修改，仍未能写入：")
                              + DataFolderWriter::fileNames(unwritten) + QStringLiteral("。这些修改没有保存。"));
}
