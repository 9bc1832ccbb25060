#pragma once
// The program's hold on its data folder: the folder's lock (DataFolderLock), which the
// start takes before the stores load, and which every writer of the folder asks about
// first. A start that cannot make the lock (a full disk, a read-only folder) runs on
// without writing into the folder: the lock is tried again before each write and on a
// timer, and until it is held the stores write nothing, keep the user's edits, and the
// user is told why nothing is saved. Once it is held, claimed() lets the stores read the
// folder again and make those edits on it. A lock that another Kestavon takes meanwhile
// keeps this program from writing for as long as that one runs.
#include "model/DataFolderLock.h"
#include "model/DebounceTimer.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class DataFolderClaim final : public QObject
{
    Q_OBJECT
public:
    static constexpr std::chrono::seconds retryInterval{5};

    // The retry timer is injected for tests, which fire it by hand.
    explicit DataFolderClaim(std::unique_ptr<DataFolderLock> lock,
                             DebounceTimerFactory retryTimer = QtDebounceTimer::factory(), QObject *parent = nullptr);
    ~DataFolderClaim() override;
    // The lock of the data folder of KestavonPaths.
    static DataFolderClaim &shared();

    DataFolderLock &lock() { return *m_lock; }
    bool isHeld() const { return m_lock->isTaken(); }

    // Takes the lock, once; one that is not taken now is tried again on the timer.
    DataFolderLock::Outcome claim();
    // Null while this program holds the lock (taken now when it can be; one whose file was
    // removed or replaced meanwhile is let go and taken again); else what the
    // user is told: why nothing is written into the data folder, and what becomes of the
    // changes made meanwhile.
    QString refusal();
    // refusal() as it stood at the latest try, without trying again (null when held,
    // unless claimed() is to come again).
    QString lastRefusal() const { return m_refusal; }
    // The lock stays held, but what waited for it could not all be written (a full disk):
    // claimed(refusedBefore) comes again at the next try of the timer.
    void claimAgainLater(const QString &refusedBefore);
    // At the end of the program: releasing() first, then removes the lock file and lets
    // the lock go. While `stillWriting` says that a thread of this program still writes into
    // the folder (a restore the end could not wait for), the file stays, held until the
    // process ends.
    void release();
    void setStillWriting(std::function<bool()> stillWriting) { m_stillWriting = std::move(stillWriting); }

    // The words of refusal() for a lock that take() could not take.
    static QString refusalText(const DataFolderLock &lock);
    // After the lock was taken following a refusal: the changes kept meanwhile are written.
    static QString claimedText(const QString &lockPath);

Q_SIGNALS:
    // The lock is held now; refusedBefore: what refusal() had told the user while it was
    // not (null when nothing was refused).
    void claimed(const QString &refusedBefore);
    // refusal() says something else now (another program took the lock meanwhile).
    void refusalChanged();
    // release() is about to let the lock go: what waited for it is tried a last time.
    void releasing();

private:
    // One try; emits what changed. The timer runs while the lock is not held.
    void tryToTake();
    void retryLater();

    std::unique_ptr<DataFolderLock> m_lock;
    DebounceTimerFactory m_timerFactory;
    std::unique_ptr<DebounceTimer> m_retry;
    QString m_refusal;
    QString m_refusalKey;
    bool m_released = false;
    std::function<bool()> m_stillWriting;
};
