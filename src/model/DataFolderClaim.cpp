/*
 * Keeps one DataFolderLock for the program and turns its state into a yes or a user-readable
 * refusal for those about to write. Both claim() and refusal() lead to tryToTake(), which makes
 * one attempt and either emits claimed() or stores the refusal and arms the retry timer. The timer
 * comes back to the same function, so late success follows the same path. After release() no
 * further attempt is made through refusal() or the timer.
 */
#include "model/DataFolderClaim.h"

#include "model/KestavonPaths.h"

#include <utility>

namespace {

// What a refusal is about, leaving out what changes by itself (the age of what is there):
// the user is told again only when this changes.
QString claimRefusalKey(DataFolderLock::Outcome outcome, const DataFolderLock &lock)
{
    // The reason is filled in last, so a percent sign within it cannot be taken for a place
    // marker.
    return QStringLiteral("%1 %2 %3 %4")
        .arg(int(outcome))
        .arg(int(lock.finding()))
        .arg(lock.holder() ? lock.holder()->pid : 0)
        .arg(lock.unavailableReason());
}

} // namespace

DataFolderClaim::DataFolderClaim(std::unique_ptr<DataFolderLock> lock, DebounceTimerFactory retryTimer, QObject *parent)
    : QObject(parent), m_lock(std::move(lock)), m_timerFactory(std::move(retryTimer))
{
}

DataFolderClaim::~DataFolderClaim() = default;

DataFolderClaim &DataFolderClaim::shared()
{
    // Not deleted at exit, so no destructor lets the lock go: release() has to be called.
    static DataFolderClaim *claim =
        new DataFolderClaim(std::make_unique<DataFolderLock>(KestavonPaths().applicationSupportDirectory()));
    return *claim;
}

QString DataFolderClaim::refusalText(const DataFolderLock &lock)
{
    if (!lock.unavailableReason().isEmpty())
        return lock.situationText()
               + QStringLiteral("在能建立它之前，Kestavon 不写入数据文件夹：这期间所做的修改先保留在程序中，"
                                "能建立锁文件时自动写入。请腾出磁盘空间，或让这个文件夹可以写入。");
    return lock.situationText()
           + QStringLiteral("这个 Kestavon 不写入数据文件夹：这期间所做的修改只保留在程序中，"
                            "等另一个 Kestavon 退出、这个 Kestavon 取得锁文件后才写入；先退出这个 Kestavon 则不会保存。");
}

QString DataFolderClaim::claimedText(const QString &lockPath)
{
    return QStringLiteral("已取得数据文件夹的锁文件 %1，之前保留的修改已写入。").arg(lockPath);
}

DataFolderLock::Outcome DataFolderClaim::claim()
{
    if (isHeld())
        return DataFolderLock::Outcome::taken;
    tryToTake();
    if (isHeld())
        return DataFolderLock::Outcome::taken;
    // take() clears the reason when it starts an attempt, so one found here belongs to this try.
    return m_lock->unavailableReason().isEmpty() ? DataFolderLock::Outcome::heldElsewhere
                                                 : DataFolderLock::Outcome::unavailable;
}

QString DataFolderClaim::refusal()
{
    if (m_released)
        return m_refusal;
    // The lock file may have been removed or replaced since it was taken: then it is
    // taken again, or the refusal says who has it now.
    if (isHeld())
        static_cast<void>(m_lock->stillHeld());
    if (!isHeld())
        tryToTake();
    return isHeld() ? QString() : m_refusal;
}

void DataFolderClaim::tryToTake()
{
    const DataFolderLock::Outcome outcome = m_lock->take();
    if (outcome == DataFolderLock::Outcome::taken) {
        // Text, key and timer are reset before the signal, because a slot may call
        // claimAgainLater(), which sets the text and starts the timer again.
        const QString refusedBefore = std::exchange(m_refusal, QString());
        m_refusalKey = QString();
        if (m_retry)
            m_retry->stop();
        Q_EMIT claimed(refusedBefore);
        return;
    }
    m_refusal = refusalText(*m_lock);
    const QString key = claimRefusalKey(outcome, *m_lock);
    const bool changed = key != m_refusalKey;
    m_refusalKey = key;
    retryLater();
    if (changed)
        Q_EMIT refusalChanged();
}

void DataFolderClaim::claimAgainLater(const QString &refusedBefore)
{
    // A non-null text makes the timer act although the lock is held; take() then reports taken at
    // once and claimed() is emitted again.
    m_refusal = refusedBefore;
    retryLater();
}

void DataFolderClaim::retryLater()
{
    if (!m_retry)
        m_retry = m_timerFactory();
    // A running timer is left alone: refusals 2 and 4 seconds after its start do not postpone the
    // try due at 5.
    if (!m_retry->isActive()) {
        m_retry->start(retryInterval, [this] {
            if ((!isHeld() || !m_refusal.isNull()) && !m_released)
                tryToTake();
        });
    }
}

void DataFolderClaim::release()
{
    // Emitted while m_released is still false, so slots can still get a null refusal() and write.
    if (!m_released)
        Q_EMIT releasing();
    m_released = true;
    if (m_retry)
        m_retry->stop();
    m_lock->release(m_stillWriting && m_stillWriting() ? DataFolderLock::AtRelease::leaveFile
                                                       : DataFolderLock::AtRelease::removeFile);
    // Nothing is written once the lock has gone, even at the very end.
    m_refusal = QStringLiteral("Kestavon 正在退出，已不再持有数据文件夹的锁文件 %1。").arg(m_lock->lockPath());
}
