// The configuration store and the data folder's lock: nothing of the store reaches the
// folder while this program does not hold the lock (DataFolderClaim). The start loads what
// is there without repairing it and keeps what it would write; the folder is tidied and
// the kept writes written as soon as the lock is held.
#include "model/ConfigStore.h"

#include "model/DataFolderClaim.h"

void ConfigStore::startUpUnderDataFolderClaim()
{
    if (m_claim) {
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

void ConfigStore::takeUpDataFolder(bool afterRefusal)
{
    // The start tidies the folder itself, once it knows the lock is held.
    if (m_startingUp)
        return;
    // A restore that a crash interrupted is settled before anything else is written.
    QString tidied;
    if (!m_dataFolderTidied) {
        m_dataFolderTidied = true;
        tidied = tidyDataFolder();
        reportIfAny(tidied);
    }
    const int failed = m_writer.writeKept();
    if (afterRefusal && failed == 0) {
        const QString claimed = DataFolderClaim::claimedText(m_claim->lock().lockPath());
        setPersistenceMessage(tidied.isNull() ? claimed : tidied + QLatin1Char('\n') + claimed);
    }
    Q_EMIT dataFolderClaimed();
}
