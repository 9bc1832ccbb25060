// The configuration store and the data folder's lock: nothing of the store reaches the
// folder while this program does not hold the lock (DataFolderClaim). The start loads what
// is there without repairing it, and writes nothing.
//
// What the user does meanwhile changes what the program holds, and is kept as the edit
// itself (keepEditWhileWaiting), not as the bytes of a file read before. Once the lock is
// held again after a refusal, the take-up runs on its own, after whatever took the lock
// (never inside a write): the folder is tidied (once), read again as a start would, and
// the kept edits are made on what was read, in their order, each writing what it
// changes. An edit that replaces a file as a whole is made only when nothing changed that
// file meanwhile (another program saved it, or the tidy put back a restore); the file keeps
// what was saved there, and the message names it.
#include "model/ConfigStore.h"

#include "model/DataFolderClaim.h"

#include <QFileInfo>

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
    }
    m_startingUp = true;
    startUp();
    m_startingUp = false;
}

QString ConfigStore::dataFolderLockRefusal() const
{
    if (!m_claim)
        return QString();
    // The start keeps to what it found when it began: the folder is tidied before anything
    // is written, or nothing is written.
    if (m_startingUp)
        return m_claim->isHeld() ? QString() : m_claim->lastRefusal();
    if (m_takeUpQueued)
        return m_waitingRefusal;
    const QString refused = m_claim->refusal();
    // The lock taken just now: nothing is written before the folder is read again.
    return m_takeUpQueued ? m_waitingRefusal : refused;
}

bool ConfigStore::keepEditWhileWaiting(QObject *owner, std::function<bool()> replay, const QStringList &files,
                                       bool replacesFiles)
{
    const QString refused = dataFolderLockRefusal();
    if (refused.isNull())
        return false;
    WaitingEdit edit{owner, std::move(replay), files, {}};
    if (replacesFiles) {
        for (const QString &path : files)
            edit.wholeFiles.append({path, m_writer.seen(path)});
    }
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
    QStringList names;
    for (const QString &path : paths) {
        const QString name = QFileInfo(path).fileName();
        if (!names.contains(name))
            names.append(name);
    }
    return QStringLiteral("等待锁文件期间所做的修改有一些未写入：它们所基于的文件已被改动（另一个 Kestavon "
                          "保存了它，或整理数据文件夹时恢复了它），或所改的项目已不在其中。这些文件保留了其中保存的内容：")
           + names.join(QStringLiteral("、")) + QStringLiteral("。配置已重新从数据文件夹载入，请重新进行这些修改。");
}

void ConfigStore::takeUpDataFolder()
{
    m_takeUpQueued = false;
    m_waitingRefusal = QString();
    // Lost again meanwhile: the next time it is held.
    if (!m_claim->refusal().isNull())
        return;
    QStringList said;
    // A restore that a crash interrupted is settled before anything else is written.
    if (!m_dataFolderTidied) {
        m_dataFolderTidied = true;
        if (const QString tidied = tidyDataFolder(); !tidied.isNull())
            said << tidied;
    }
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
    // profile the settings window edits stays selected.
    const std::optional<ProfileSelection> editing = m_settingsWheelProfileSelection;
    const QString shown = m_persistenceMessage;
    m_preparedSave.reset();
    startUp();
    m_settingsWheelProfileSelection = editing;
    said << m_startUpMessages;
    m_persistenceMessage = shown;
    Q_EMIT dataFolderClaimed();
    Q_EMIT defaultConfigurationChanged();
    Q_EMIT appProfileBindingsChanged();
    Q_EMIT globalStickyNotesChanged();
    Q_EMIT changed();
    Q_EMIT wheelConfigurationDidChange();
    // What the stores read again said (a wake settings file repaired, say).
    if (m_persistenceMessage != shown && !m_persistenceMessage.isEmpty())
        said << m_persistenceMessage;

    // The edits, in their order, on what was read. One whose write failed has said why.
    bool writeFailed = false;
    for (WaitingEdit &edit : edits) {
        const QString before = m_persistenceMessage;
        if (!edit.replay || !edit.owner || edit.replay())
            continue;
        if (m_persistenceMessage != before && !m_persistenceMessage.isEmpty()) {
            said << m_persistenceMessage;
            writeFailed = true;
        } else {
            notWritten << edit.files.first();
        }
    }
    if (!notWritten.isEmpty())
        said << editsNotWrittenText(notWritten);
    else if (!writeFailed)
        said << DataFolderClaim::claimedText(m_claim->lock().lockPath());
    if (!said.isEmpty())
        setPersistenceMessage(said.join(QLatin1Char('\n')));
}
