// The configuration store and the data folder's lock: nothing of the store reaches the
// folder while this program does not hold the lock (DataFolderClaim). The start loads what
// is there without repairing it and keeps what it would write; the folder is tidied and
// the kept writes written as soon as the lock is held.
//
// A start without the lock read a folder it could not settle (a restore that a crash cut
// short, a first start's adoption of an older release's file): what it read and what it
// kept to write rest on that reading. Once the lock is held, the folder is tidied, the
// start's own kept writes are forgotten, the user's kept edits written (or, when the tidy
// changed the folder under them, forgotten and named), and the store reads the folder
// again, as a start would, and tells the views.
#include "model/ConfigStore.h"

#include "model/DataFolderClaim.h"

#include <QFileInfo>

#include <utility>

void ConfigStore::startUpUnderDataFolderClaim()
{
    if (m_claim) {
        // A restore's writing thread that the end could not wait for keeps the lock file.
        m_claim->setStillWriting([this] { return hasRestoreThread(); });
        connect(m_claim, &DataFolderClaim::claimed, this, &ConfigStore::takeUpDataFolder);
        // Another Kestavon took the lock meanwhile, say: told at once, not at the next write.
        connect(m_claim, &DataFolderClaim::refusalChanged, this, [this] {
            if (!m_startingUp)
                reportIfAny(m_claim->lastRefusal());
        });
    }
    m_startingUp = true;
    startUp();
    m_startingUp = false;
    if (!m_dataFolderTidied)
        m_writer.markKeptAsStartWrites();
}

QString ConfigStore::dataFolderLockRefusal() const
{
    if (!m_claim)
        return QString();
    // The start keeps to what it found when it began: the folder is tidied before anything
    // is written, or nothing is written.
    if (m_startingUp)
        return m_claim->isHeld() ? QString() : m_claim->lastRefusal();
    return m_claim->refusal();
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

QString ConfigStore::forgottenEditsText(const QStringList &paths)
{
    QStringList names;
    for (const QString &path : paths) {
        const QString name = QFileInfo(path).fileName();
        if (!names.contains(name))
            names.append(name);
    }
    return QStringLiteral("启动后所做的修改基于数据文件夹整理前的内容，已放弃、未写入：") + names.join(QStringLiteral("、"))
           + QStringLiteral("。配置已重新从数据文件夹载入，请重新进行这些修改。");
}

void ConfigStore::noteForgottenEdits(const QStringList &paths)
{
    m_forgottenEdits += paths;
}

void ConfigStore::takeUpDataFolder(bool afterRefusal)
{
    // The start tidies the folder itself, once it knows the lock is held.
    if (m_startingUp)
        return;
    if (!m_dataFolderTidied) {
        takeUpUnsettledDataFolder(afterRefusal);
        return;
    }
    const int failed = m_writer.writeKept();
    if (afterRefusal && failed == 0)
        setPersistenceMessage(DataFolderClaim::claimedText(m_claim->lock().lockPath()));
    Q_EMIT dataFolderClaimed(FolderTakeUp::settledAtStart);
}

void ConfigStore::takeUpUnsettledDataFolder(bool afterRefusal)
{
    // A restore that a crash interrupted is settled before anything else is written.
    m_dataFolderTidied = true;
    const QString tidied = tidyDataFolder();
    // The tidy finished or put back a restore: the files the edits were made on are gone.
    const bool folderChanged = !tidied.isNull();
    m_forgottenEdits = m_writer.forgetKept(folderChanged);
    const int failed = m_writer.writeKept();
    Q_EMIT dataFolderClaimed(folderChanged ? FolderTakeUp::editsForgotten : FolderTakeUp::editsWritten);

    // Read again, as a start would (now repairing and writing what it repairs); the
    // profile the settings window edits stays selected.
    const std::optional<ProfileSelection> editing = m_settingsWheelProfileSelection;
    const QString shown = m_persistenceMessage;
    m_preparedSave.reset();
    startUp();
    m_settingsWheelProfileSelection = editing;

    QStringList said;
    if (!tidied.isNull())
        said << tidied;
    const bool editsForgotten = !m_forgottenEdits.isEmpty();
    if (editsForgotten)
        said << forgottenEditsText(std::exchange(m_forgottenEdits, {}));
    said << m_startUpMessages;
    if (afterRefusal && failed == 0 && !editsForgotten)
        said << DataFolderClaim::claimedText(m_claim->lock().lockPath());
    m_persistenceMessage = shown;
    setPersistenceMessage(said.isEmpty() ? QString() : said.join(QLatin1Char('\n')));

    Q_EMIT defaultConfigurationChanged();
    Q_EMIT appProfileBindingsChanged();
    Q_EMIT globalStickyNotesChanged();
    Q_EMIT changed();
    Q_EMIT wheelConfigurationDidChange();
}
