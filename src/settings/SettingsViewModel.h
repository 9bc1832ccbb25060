#pragma once
// The settings window without its widgets: the one editable copy of a configuration
// (the draft of the profile being edited), which profile that is, which sheet or alert is
// up, and the commands of the profile and library columns and the top bar. The wheel
// editor and the preset bar (editor/) own the wheel's edits and hand the result to
// setDraft. Each command goes through the running-action guard where an edit could remove
// a running action, then applies the configuration operation to the draft, and the draft
// reaches disk only through the store's save (ConfigStore::saveConfiguration), debounced
// (250 ms after the last change, or at once on a profile switch, on the flush request and
// when the window closes). The unsaved drafts wait in one place, one per profile
// (persistence()): a draft the store could not write stays there, comes back when its
// profile is chosen again and is written by the next flush (the next edit, a profile
// switch, close, reopen, quit). Signals fire only on real changes, so the views redraw
// from this object and hold no state of their own. GUI thread only.
#include "model/ActionItem.h"
#include "model/AppConfiguration.h"
#include "model/AppProfileBinding.h"
#include "model/DebounceTimer.h"
#include "model/MonitorMetric.h"
#include "model/ProfileMoveTarget.h"
#include "model/ProfileSelection.h"
#include "model/Result.h"
#include "model/SettingsDraftSaveRequest.h"
#include "model/WheelConfigurationExport.h"
#include "wheel/WheelOverlayIdentity.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

class ConfigStore;
class RunningShellWheelGuard;
class SettingsPresetImport;

class SettingsViewModel : public QObject
{
    Q_OBJECT

public:
    // What a preset transfer command gives back: whether a message is to be shown and
    // which (none when the user cancelled the panel).
    struct TransferOutcome
    {
        bool succeeded = false;
        std::optional<QString> message;
    };
    // The file panels of the preset export and import. The window view supplies the
    // real panels (modal over the window); tests supply their own.
    struct PresetTransfer
    {
        // Writes the draft's active preset; scopeTitle names the edited profile.
        std::function<TransferOutcome(const AppConfiguration &draft, const QString &scopeTitle)> exportPreset;
        // Shows the open panel of an import: the chosen file, none when the user cancelled.
        std::function<std::optional<QString>()> chooseImportFile;
        // Reads and decodes the chosen file on the import's own thread: the preset, or the
        // text that follows "导入失败：". When empty, ShareablePresetPanels::readImport.
        std::function<Result<WheelConfigurationExport, QString>(const QString &path)> readImport;
    };

    SettingsViewModel(ConfigStore &store, RunningShellWheelGuard &guard,
                      DebounceTimerFactory timerFactory = QtDebounceTimer::factory(),
                      QObject *parent = nullptr);
    ~SettingsViewModel() override;
    // The program's view model, on the shared store and guard (made in app/).
    static SettingsViewModel &shared();

    ConfigStore &store() const { return m_store; }
    RunningShellWheelGuard &guard() const { return m_guard; }
    SettingsDraftPersistence &persistence() const { return *m_persistence; }
    void setPresetTransfer(PresetTransfer transfer) { m_transfer = std::move(transfer); }
    // Called once after each successful preset import ("preset_imported").
    void setPresetImportRecorder(std::function<void()> record);
    // Refreshes the Accessibility status each time the window is shown.
    void setPermissionRefresher(std::function<void()> refresh) { m_refreshPermission = std::move(refresh); }

    // ---- State -------------------------------------------------------------------
    const AppConfiguration &draft() const { return m_draft; }
    const ProfileSelection &selectedProfile() const { return m_selectedProfile; }
    ActionType libraryCategory() const { return m_libraryCategory; }
    const std::optional<ActionItem> &editingAction() const { return m_editingAction; }
    const std::optional<ActionItem> &newActionDraft() const { return m_newActionDraft; }
    bool showingAddTypePicker() const { return m_showingAddTypePicker; }
    const std::optional<AppProfileBinding> &profilePendingDeletion() const { return m_profilePendingDeletion; }
    const std::optional<QString> &wheelIOAlertMessage() const { return m_wheelIOAlertMessage; }
    bool showingWheelIOAlert() const { return m_showingWheelIOAlert; }
    // The "配置存储" alert: the storage messages waiting for "好", a blank line between
    // two; none when no alert is up.
    const std::optional<QString> &storageAlertMessage() const { return m_storageAlertMessage; }
    int wheelPresetSwitchDirection() const { return m_wheelPresetSwitchDirection; }
    bool isFolderContentsEditing() const { return m_isFolderContentsEditing; }
    // Whether the window is shown (between handleAppear and handleDisappear).
    bool isActive() const { return m_isActive; }

    // ---- Derived values ----------------------------------------------------------
    QString scopeTitle() const;       // "全局", the binding's name, or "应用"
    QString scopeDescription() const;
    WheelOverlayIdentity wheelEditorIdentity() const; // (scopeTitle, active preset name)
    QList<ProfileMoveTarget> copyTargets() const;
    // The action in main-ring slot `index` of the active preset, none for an empty slot,
    // a folder or an index outside the ring.
    std::optional<ActionItem> actionInSlot(qint64 index) const;
    // The title of any profile: "全局", the binding's name, or "应用" when not found.
    QString profileTitle(const ProfileSelection &profile) const;
    // The global profile, or an application profile the store still has.
    bool profileExists(const ProfileSelection &profile) const;

    // ---- The draft as a binding --------------------------------------------------
    // Replaces the draft; schedules the save and emits the change signals when it differs.
    // The preset bar and the wheel editor edit through this (or editDraft).
    void setDraft(const AppConfiguration &configuration);
    // Applies an edit to a copy of the draft, then setDraft. No guard: use the guarded
    // forms below for edits that remove or replace a slot's content.
    void editDraft(const std::function<void(AppConfiguration &)> &edit);
    void setActions(const QList<ActionItem> &actions); // reorders and list edits of the library
    void setWheelEnabled(bool enabled);                  // "启用轮盘"
    // A slot edit that removes or replaces `replaced`: applied now, or held behind the
    // "停止正在运行的脚本？" confirmation while that action runs.
    void requestSlotEdit(const std::optional<ActionItem> &replaced,
                         const std::function<void(AppConfiguration &)> &edit);
    // A main-ring slot edit: held behind "删除分组？" when slot `ringIndex` holds a folder,
    // otherwise as requestSlotEdit.
    void requestRingSlotEdit(qint64 ringIndex, const std::optional<ActionItem> &replaced,
                             const std::function<void(AppConfiguration &)> &edit);

    // ---- Showing and hiding ------------------------------------------------------
    void handleAppear();
    void handleDisappear();
    void flushDraftNow();            // the flush request before a full backup
    // Writes every edit still waiting, of every profile (closing the window, quitting).
    // What still fails stays pending.
    void flushPendingSaves();
    void handleFullBackupRestored(); // drops the pending save, shows the restored global
    void mergeGlobalStickyNotes();   // the store's sticky notes changed

    // ---- Profile column ----------------------------------------------------------
    void selectProfile(const ProfileSelection &selection);
    void setProfileEnabled(const ProfileSelection &selection, bool enabled);
    void requestRemoveProfile(const AppProfileBinding &binding); // raises "删除应用配置？"
    void confirmRemoveProfile();                                 // "删除"
    void cancelRemoveProfile();                                  // "取消", Escape
    void deleteProfile(const AppProfileBinding &binding);

    // ---- Library column ----------------------------------------------------------
    void setLibraryCategory(ActionType category);
    void addAction();                              // "+ 新增动作", by category
    void editAction(const ActionItem &action);     // opens the edit sheet
    void closeEditSheet();
    void closeAddTypePicker();
    void makeNewActionDraft(ActionType type);      // onSelect of the add-type sheet
    void closeNewActionSheet();
    void saveEditedAction(const ActionItem &action); // replaced in place by id
    void appendNewAction(const ActionItem &action);  // added, sorted by type order
    void deleteAction(const ActionItem &action);
    // Copies into another profile's file; returns the failure text (none on success).
    std::optional<QString> copyActionToProfile(const ActionItem &action, const ProfileSelection &target);
    void unassignSlot(qint64 index);
    void unassignFolderSlot(const QUuid &folderID, qint64 index);
    void setFolderContentsEditing(bool editing);
    // The default new action of a kind (none for Apple Shortcuts and monitors).
    static std::optional<ActionItem> defaultNewAction(ActionType type);

    // ---- Wheel column ------------------------------------------------------------
    void activatePreset(const QUuid &presetID);    // preset bar
    void switchPresetByOffset(qint64 offset);      // editor carousel, arrow keys
    void copyActivePresetToProfile(const ProfileSelection &target);
    void exportShareablePreset();
    // "导入预设": the open panel, then the import into the profile shown now, on a thread
    // of its own (SettingsPresetImport). One import at a time: a second is ignored while
    // one runs.
    void importShareablePreset();
    bool isImportingPreset() const;

    // ---- Alerts ------------------------------------------------------------------
    void showWheelIOAlert(const QString &message); // "轮盘配置"
    void dismissWheelIOAlert();                    // "好", Escape
    // "配置存储"; an empty text, or one the alert lists already, is ignored; an alert
    // that is up lists a new message after its others.
    void showStorageAlert(const QString &message);
    void dismissStorageAlert(); // "好", Escape: the store forgets the message too

Q_SIGNALS:
    void draftChanged();            // any change of the draft
    void actionsChanged();          // the draft's action list changed
    void wheelEnabledChanged(bool enabled);
    void activePresetChanged();     // the active preset id changed
    void selectedProfileChanged();
    // copyTargets() changed: another profile is edited, or a profile came, went or was renamed.
    void copyTargetsChanged();
    void libraryCategoryChanged(ActionType category);
    void editingActionChanged();
    void newActionDraftChanged();
    void addTypePickerChanged(bool showing);
    void profilePendingDeletionChanged();
    void wheelIOAlertChanged();
    void storageAlertChanged();
    void wheelPresetSwitchDirectionChanged(int direction);
    void folderContentsEditingChanged(bool editing);

private:
    void scheduleDraftSave();
    // Writes the draft now, with every other edit still waiting; false when the draft
    // could not be written (it then stays pending) or was loaded before a restore.
    bool saveDraftNow();
    void setSelectedProfile(const ProfileSelection &selection);
    void setEditingAction(const std::optional<ActionItem> &action);
    void setNewActionDraft(const std::optional<ActionItem> &action);
    void setShowingAddTypePicker(bool showing);
    void setProfilePendingDeletion(const std::optional<AppProfileBinding> &binding);
    void setPresetSwitchDirection(int direction);
    void resetEditingState();
    void loadDraftFromStore();

    ConfigStore &m_store;
    RunningShellWheelGuard &m_guard;
    std::unique_ptr<SettingsDraftPersistence> m_persistence;
    PresetTransfer m_transfer;
    std::function<void()> m_refreshPermission;
    std::unique_ptr<SettingsPresetImport> m_import;

    AppConfiguration m_draft;
    quint64 m_draftGeneration = 0; // the store's restore count when the draft was loaded
    ProfileSelection m_selectedProfile;
    // The profiles (id, name) the copy targets were last announced for.
    QList<QPair<QUuid, QString>> m_copyTargetProfiles;
    QList<QPair<QUuid, QString>> copyTargetProfiles() const;
    ActionType m_libraryCategory = ActionType::shortcut;
    std::optional<ActionItem> m_editingAction;
    std::optional<ActionItem> m_newActionDraft;
    bool m_showingAddTypePicker = false;
    std::optional<AppProfileBinding> m_profilePendingDeletion;
    std::optional<QString> m_wheelIOAlertMessage;
    bool m_showingWheelIOAlert = false;
    std::optional<QString> m_storageAlertMessage;
    QStringList m_storageAlertMessages;
    int m_wheelPresetSwitchDirection = 1;
    bool m_isFolderContentsEditing = false;
    bool m_isActive = false;
};
