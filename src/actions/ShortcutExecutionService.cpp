#include "actions/ShortcutExecutionService.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

#include "actions/ActionExecutor.h"
#include "actions/PlaybackControl.h"

ShortcutExecutionService::ShortcutExecutionService(Player player, QObject *parent)
    : QObject(parent), m_player(std::move(player))
{
    // Every playing action has its own worker: a long macro never delays another.
    m_workers.setMaxThreadCount(64);
    m_workers.setExpiryTimeout(5000);
}

ShortcutExecutionService::~ShortcutExecutionService()
{
    cancelAllAndWait();
}

ShortcutExecutionService &ShortcutExecutionService::shared()
{
    static ShortcutExecutionService *instance = [] {
        auto *service = new ShortcutExecutionService(
            [](const QString &shortcut, PlaybackControl &control) {
                ActionExecutor::performShortcut(shortcut, control);
            });
        // Playbacks end (and release their keys) before the program quits.
        if (auto *app = QCoreApplication::instance()) {
            QObject::connect(app, &QCoreApplication::aboutToQuit, service,
                             [service] { service->cancelAllAndWait(); });
        }
        return service;
    }();
    return *instance;
}

void ShortcutExecutionService::run(const QUuid &actionID, const QString &shortcut)
{
    if (m_running.contains(actionID))
        return;
    m_running.insert(actionID);
    Q_EMIT runningActionIDsChanged();

    auto control = std::make_shared<PlaybackControl>();
    m_tasks.insert(actionID, control);
    QPointer<ShortcutExecutionService> self(this);
    Player player = m_player;
    m_workers.start([self, player, control, actionID, shortcut] {
        player(shortcut, *control);
        // Back on the GUI thread only to clear the running mark. The queued call is
        // dropped when the service is gone.
        if (self) {
            QMetaObject::invokeMethod(
                self.data(), [self, actionID, control] { if (self) self->finish(actionID, control); },
                Qt::QueuedConnection);
        }
    });
}

void ShortcutExecutionService::finish(const QUuid &actionID,
                                      const std::shared_ptr<PlaybackControl> &control)
{
    // A playback that was cancelled and then started again must not lose its mark to the
    // late completion of the earlier one: only the entry of this very playback goes.
    const auto it = m_tasks.constFind(actionID);
    if (it != m_tasks.constEnd() && *it == control) {
        m_tasks.remove(actionID);
        if (m_running.remove(actionID))
            Q_EMIT runningActionIDsChanged();
    }
    if (const auto failure = control->failure(); failure && !control->isCancelled())
        Q_EMIT playbackFailed(actionID, *failure);
    Q_EMIT playbackEnded(actionID);
}

void ShortcutExecutionService::cancel(const QUuid &actionID)
{
    if (const auto control = m_tasks.value(actionID))
        control->cancel();
    m_tasks.remove(actionID);
    if (m_running.remove(actionID))
        Q_EMIT runningActionIDsChanged();
}

void ShortcutExecutionService::cancelAllAndWait()
{
    const auto ids = m_tasks.keys();
    for (const QUuid &id : ids)
        cancel(id);
    m_workers.waitForDone();
}
