/*
 * Decides for an edit handed to it whether it runs at once or waits for the user's answer.
 * requestFolderChange() holds the edit when the slot shows a folder and otherwise passes it on to
 * requestSlotChange(), which holds it only while the slot's action is running. A held edit sits in
 * either the slot fields or the folder fields; the matching confirm method applies it, the
 * matching clear method drops it. Changes to these fields are announced through pendingChanged(),
 * the one signal a view has to follow.
 */
#include "actions/RunningShellWheelGuard.h"

#include "actions/ShellScriptService.h"
#include "actions/ShortcutExecutionService.h"

RunningShellWheelGuard::RunningShellWheelGuard(ShortcutExecutionService &shortcuts,
                                               ScriptService scripts, QObject *parent)
    : QObject(parent), m_shortcuts(shortcuts), m_scripts(std::move(scripts))
{
}

RunningShellWheelGuard &RunningShellWheelGuard::shared()
{
    // Built on the first call and never deleted, so it stays usable while other static objects are
    // destroyed at exit.
    static RunningShellWheelGuard *instance = [] {
        ScriptService scripts;
        scripts.isRunning = [](const QUuid &id) {
            return ShellScriptService::shared().runningActionIDs().contains(id);
        };
        scripts.stop = [](const QUuid &id) { ShellScriptService::shared().stop(id); };
        return new RunningShellWheelGuard(ShortcutExecutionService::shared(), scripts);
    }();
    return *instance;
}

bool RunningShellWheelGuard::isRunning(const ActionItem &action) const
{
    switch (action.type) {
    case ActionType::shellScript:
        // An empty std::function throws when called, so a service without isRunning counts as
        // nothing running.
        return m_scripts.isRunning && m_scripts.isRunning(action.id);
    case ActionType::shortcut:
        return m_shortcuts.isRunning(action.id);
    default:
        return false;
    }
}

void RunningShellWheelGuard::requestSlotChange(const std::optional<ActionItem> &action, Edit edit)
{
    // A new request replaces an unanswered folder question. This may emit pendingChanged() once
    // before the emission below.
    clearFolderFields();
    if (action && isRunning(*action)) {
        m_pendingLabel = action->label;
        m_pendingActionID = action->id;
        m_pendingApply = std::move(edit);
        Q_EMIT pendingChanged();
        return;
    }
    if (edit)
        edit();
}

void RunningShellWheelGuard::requestFolderChange(qint64 slotIndex, const AppConfiguration &configuration,
                                                 const std::optional<ActionItem> &action, Edit edit)
{
    if (!configuration.wheelPresets.isEmpty()) {
        const WheelPreset preset = configuration.activeWheelPreset();
        const SlotList &ringSlots = preset.layout.slotIDs;
        // An index outside the ring or an empty slot is not a folder: with 8 slots, -1 and 8 both
        // fall through to requestSlotChange().
        if (slotIndex >= 0 && slotIndex < ringSlots.size() && ringSlots[slotIndex]) {
            const QUuid slotID = *ringSlots[slotIndex];
            for (const WheelFolder &folder : preset.folders) {
                if (folder.id != slotID)
                    continue;
                // A folder slot is always confirmed, whether or not something in it runs.
                m_pendingLabel.reset();
                m_pendingActionID.reset();
                m_pendingApply = nullptr;
                m_pendingFolderLabel = folder.label;
                m_pendingFolderApply = std::move(edit);
                Q_EMIT pendingChanged();
                return;
            }
        }
    }
    requestSlotChange(action, std::move(edit));
}

void RunningShellWheelGuard::confirmPendingChange()
{
    if (!m_pendingActionID)
        return;
    if (m_pendingApply) {
        const QUuid id = *m_pendingActionID;
        // The script may have ended while the question was open, so its state is asked again
        // before stopping it.
        if (m_scripts.isRunning && m_scripts.isRunning(id) && m_scripts.stop)
            m_scripts.stop(id);
        // Only the id was kept, not the action's type, so the shortcut side is asked as well.
        if (m_shortcuts.isRunning(id))
            m_shortcuts.cancel(id);
        // Runs from a copy, so the callable stays alive even if the edit calls back into this
        // guard and resets the member.
        const Edit apply = m_pendingApply;
        apply();
    }
    clearPending();
}

void RunningShellWheelGuard::clearPending()
{
    if (!m_pendingLabel && !m_pendingActionID && !m_pendingApply)
        return;
    m_pendingLabel.reset();
    m_pendingActionID.reset();
    m_pendingApply = nullptr;
    Q_EMIT pendingChanged();
}

void RunningShellWheelGuard::confirmFolderChange()
{
    const Edit apply = m_pendingFolderApply;
    if (apply)
        apply();
    clearFolderPending();
}

void RunningShellWheelGuard::clearFolderPending()
{
    if (!m_pendingFolderLabel && !m_pendingFolderApply)
        return;
    clearFolderFields();
}

void RunningShellWheelGuard::clearFolderFields()
{
    // Taken before the reset, so that clearing fields that are already empty emits nothing.
    const bool changed = m_pendingFolderLabel || m_pendingFolderApply;
    m_pendingFolderLabel.reset();
    m_pendingFolderApply = nullptr;
    if (changed)
        Q_EMIT pendingChanged();
}

QString RunningShellWheelGuard::stopConfirmationTitle()
{
    return QStringLiteral("停止正在运行的脚本？");
}

QString RunningShellWheelGuard::stopConfirmationMessage(const QString &label)
{
    return QStringLiteral("「") + label + QStringLiteral("」正在运行。从轮盘移除或替换后将停止执行。");
}

QString RunningShellWheelGuard::folderConfirmationTitle()
{
    return QStringLiteral("删除分组？");
}

QString RunningShellWheelGuard::folderConfirmationMessage(const QString &label)
{
    return QStringLiteral("「") + label + QStringLiteral("」及其中的内容将被删除。");
}
