#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QUuid>

#include <functional>
#include <memory>

class PlaybackControl;

// Runs the key playback of keyboard-shortcut actions (combinations and recorded macros)
// as cancellable jobs, at most one per action, and publishes which actions are playing.
// The wheel marks those sectors as running; a release on a running sector cancels it.
// GUI thread only; the keys are posted on a worker thread.
class ShortcutExecutionService : public QObject
{
Q_OBJECT
    Q_PROPERTY(QSet<QUuid> runningActionIDs READ runningActionIDs NOTIFY runningActionIDsChanged)

public:
    // Plays one shortcut field on a worker thread until it ends or is cancelled.
    using Player = std::function<void(const QString &shortcut, PlaybackControl &control)>;

    explicit ShortcutExecutionService(Player player, QObject *parent = nullptr);
    ~ShortcutExecutionService() override;

    static ShortcutExecutionService &shared();

    // Starts the playback of the field for the action, or does nothing when that action
    // is already playing.
    void run(const QUuid &actionID, const QString &shortcut);
    // Cancels the action's playback, if any, and forgets the action at once; the keys it
    // still holds are released by the playback when it sees the cancellation.
    void cancel(const QUuid &actionID);
    // Cancels every playback and waits for their workers (they release their keys).
    void cancelAllAndWait();

    QSet<QUuid> runningActionIDs() const { return m_running; }
    bool isRunning(const QUuid &actionID) const { return m_running.contains(actionID); }

Q_SIGNALS:
    void runningActionIDsChanged();
    // A playback's worker has ended and its completion was handled (also after a
    // cancellation).
    void playbackEnded(const QUuid &actionID);
    // A playback that was not cancelled could not post some of its keys; message is the
    // desktop's first refusal. Sent before playbackEnded.
    void playbackFailed(const QUuid &actionID, const QString &message);

private:
    void finish(const QUuid &actionID, const std::shared_ptr<PlaybackControl> &control);

    Player m_player;
    QSet<QUuid> m_running;
    QHash<QUuid, std::shared_ptr<PlaybackControl>> m_tasks;
    QThreadPool m_workers;
};
