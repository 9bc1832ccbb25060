#pragma once

#include <QObject>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

#include "model/ActionItem.h"
#include "model/AppConfiguration.h"

class ShortcutExecutionService;

// Holds back an edit of the wheel that would remove or replace a running action (a shell
// script or a shortcut playback) until the user confirms that it may be stopped, and an
// edit that removes a folder from the main ring until the user confirms that the folder
// and its contents go. The settings window shows both confirmations from this state.
// GUI thread only.
class RunningShellWheelGuard : public QObject
{
Q_OBJECT
    Q_PROPERTY(std::optional<QString> pendingLabel READ pendingLabel NOTIFY pendingChanged)
    Q_PROPERTY(std::optional<QString> pendingFolderLabel READ pendingFolderLabel NOTIFY pendingChanged)

public:
    using Edit = std::function<void()>;

    // The shell-script side of the running sets.
    struct ScriptService
    {
        std::function<bool(const QUuid &)> isRunning;
        std::function<void(const QUuid &)> stop;
    };

    RunningShellWheelGuard(ShortcutExecutionService &shortcuts, ScriptService scripts,
                           QObject *parent = nullptr);
    static RunningShellWheelGuard &shared();

    // An edit of a slot that removes or replaces `action` (none for an empty slot).
    void requestSlotChange(const std::optional<ActionItem> &action, Edit edit);
    // An edit of main-ring slot `slotIndex` of the configuration being edited.
    void requestFolderChange(qint64 slotIndex, const AppConfiguration &configuration,
                             const std::optional<ActionItem> &action, Edit edit);
    // "停止并继续": stops the action if it still runs, then applies the held edit.
    void confirmPendingChange();
    // "取消" (and dismissal) of the stop confirmation; the folder confirmation stays.
    void clearPending();
    // "删除" of the folder confirmation: applies the held edit, then clears it.
    void confirmFolderChange();
    // "取消" (and dismissal) of the folder confirmation.
    void clearFolderPending();

    const std::optional<QString> &pendingLabel() const { return m_pendingLabel; }
    const std::optional<QString> &pendingFolderLabel() const { return m_pendingFolderLabel; }
    const std::optional<QUuid> &pendingActionID() const { return m_pendingActionID; }
    bool hasPendingApply() const { return bool(m_pendingApply); }
    bool hasPendingFolderApply() const { return bool(m_pendingFolderApply); }

    // The texts of the two confirmations.
    static QString stopConfirmationTitle();
    static QString stopConfirmationMessage(const QString &label);
    static QString folderConfirmationTitle();
    static QString folderConfirmationMessage(const QString &label);

Q_SIGNALS:
    void pendingChanged();

private:
    bool isRunning(const ActionItem &action) const;
    void clearFolderFields();

    ShortcutExecutionService &m_shortcuts;
    ScriptService m_scripts;
    std::optional<QString> m_pendingLabel;
    std::optional<QString> m_pendingFolderLabel;
    std::optional<QUuid> m_pendingActionID;
    Edit m_pendingApply;
    Edit m_pendingFolderApply;
};
