/*
 * Holds the editing state of the settings window around one draft, the configuration of the
 * selected profile. Edits run on a copy and pass through setDraft, which compares, stores, queues
 * a save and then signals. The draft, the selected profile and the restore generation belong
 * together, because every queued save carries all three. Changing the profile therefore means
 * saving, selecting and loading, in that order. Changes the store reports, such as a restore or
 * edited sticky notes, are brought into the draft and into the saves still waiting.
 */
#include "settings/SettingsViewModel.h"

#include "actions/RunningShellWheelGuard.h"
#include "model/ConfigStore.h"
#include "model/JsonFields.h"
#include "settings/SettingsPresetImport.h"
#include "settings/ShareablePresetPanels.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

QString appProfileTitle(const ConfigStore &store, const QUuid &id, const QString &fallback)
{
    // The fallback covers a profile whose binding has been deleted while something still refers to
    // its id.
    const QList<AppProfileBinding> bindings = store.appProfileBindings();
    for (const AppProfileBinding &b : bindings) {
        if (b.id == id)
            return b.displayName;
    }
    return fallback;
}

// The configuration with the global sticky notes in place of its own; the slots of a
// note that is gone are cleared (the store cleared them on disk).
AppConfiguration withStickyNotes(const AppConfiguration &configuration, const QList<ActionItem> &notes)
{
    // The loop reads the original while the slots are cleared in the copy, so the list being
    // walked never changes under it.
    AppConfiguration merged = configuration;
    for (const ActionItem &a : configuration.actions) {
        if (a.type != ActionType::stickyNote)
            continue;
        const bool kept = std::any_of(notes.begin(), notes.end(), [&a](const ActionItem &n) { return n.id == a.id; });
        if (!kept)
            merged.clearSlotReferences(a.id);
    }
    return AppConfiguration::withGlobalStickyNotes(notes, merged);
}

} // namespace

SettingsViewModel::SettingsViewModel(ConfigStore &store, RunningShellWheelGuard &guard,
                                     DebounceTimerFactory timerFactory, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_guard(guard)
    , m_persistence(makeSettingsDraftPersistence(store, std::move(timerFactory)))
{
    // Assigned directly rather than through setDraft: what was just read needs no save and nobody
    // is connected yet. The generation is read along with it, since saves are judged by the pair.
    m_draft = m_store.configuration(m_selectedProfile);
    m_draftGeneration = m_store.restoreGeneration();
    SettingsPresetImport::Window window;
    // The import reaches the model only through these callbacks. They read the members when
    // called, so an import that finishes after a profile change sees the profile and draft of that
    // moment, not those it started with.
    window.shownProfile = [this] { return m_selectedProfile; };
    window.draft = [this] { return m_draft; };
    // Imported presets go through setDraft and so are saved and announced like an edit made by
    // hand.
    window.setDraft = [this](const AppConfiguration &draft) { setDraft(draft); };
    window.profileExists = [this](const ProfileSelection &profile) { return profileExists(profile); };
    window.profileTitle = [this](const ProfileSelection &profile) { return profileTitle(profile); };
    window.alert = [this](const QString &message) { showWheelIOAlert(message); };
    m_import = std::make_unique<SettingsPresetImport>(m_store, *m_persistence, std::move(window));
    connect(&m_store, &ConfigStore::kestavonFullBackupDidRestore, this,
            &SettingsViewModel::handleFullBackupRestored);
    connect(&m_store, &ConfigStore::kestavonFlushSettingsDraft, this, &SettingsViewModel::flushDraftNow);
    connect(&m_store, &ConfigStore::globalStickyNotesChanged, this, &SettingsViewModel::mergeGlobalStickyNotes);
    // The folder was read again once its lock was held, and the edits kept meanwhile made
    // on it (or not, where another program saved the file): the window shows what holds,
    // once all that is done.
    connect(&m_store, &ConfigStore::dataFolderClaimed, this, &SettingsViewModel::loadDraftFromStore,
            Qt::QueuedConnection);
    // Copy targets are the profiles by name: a profile's switch changes none of them, and
    // every menu of them is built again when they change.
    m_copyTargetProfiles = copyTargetProfiles();
    // The pairs are compared by id, name and order: a rename or a new profile emits
    // copyTargetsChanged, while a change to another field of a binding does not.
    connect(&m_store, &ConfigStore::appProfileBindingsChanged, this, [this] {
        QList<QPair<QUuid, QString>> profiles = copyTargetProfiles();
        if (profiles == m_copyTargetProfiles)
            return;
        m_copyTargetProfiles = std::move(profiles);
        Q_EMIT copyTargetsChanged();
    });
}

QList<QPair<QUuid, QString>> SettingsViewModel::copyTargetProfiles() const
{
    QList<QPair<QUuid, QString>> profiles;
    const QList<AppProfileBinding> bindings = m_store.appProfileBindings();
    profiles.reserve(bindings.size());
    for (const AppProfileBinding &binding : bindings)
        profiles.append({binding.id, binding.displayName});
    return profiles;
}

SettingsViewModel::~SettingsViewModel()
{
    // An import still reading ends with the model (m_import waits for its thread).
    // An edit made in the last 250 ms is written before the model goes.
    if (m_persistence)
        flushPendingSaves();
}

// ---- Derived values --------------------------------------------------------------

bool SettingsViewModel::profileExists(const ProfileSelection &profile) const
{
    // The default profile has no binding to look for, and returning here keeps the appID()
    // dereference below to app profiles.
    if (profile.isDefault())
        return true;
    const QList<AppProfileBinding> bindings = m_store.appProfileBindings();
    for (const AppProfileBinding &b : bindings) {
        if (b.id == *profile.appID())
            return true;
    }
    return false;
}

QString SettingsViewModel::profileTitle(const ProfileSelection &profile) const
{
    if (profile.isDefault())
        return QStringLiteral("全局");
    return appProfileTitle(m_store, *profile.appID(), QStringLiteral("应用"));
}

QString SettingsViewModel::scopeTitle() const
{
    return profileTitle(m_selectedProfile);
}

QString SettingsViewModel::scopeDescription() const
{
    if (m_selectedProfile.isDefault())
        return QStringLiteral("除了单独配置的应用，其他所有应用均适用此配置");
    const QList<AppProfileBinding> bindings = m_store.appProfileBindings();
    for (const AppProfileBinding &b : bindings) {
        // The name is looked up here rather than through scopeTitle, so that a missing binding
        // gets a wording of its own instead of the generic title.
        if (b.id == *m_selectedProfile.appID())
            return QStringLiteral("仅适用于 ") + b.displayName;
    }
    return QStringLiteral("仅适用于当前应用");
}

WheelOverlayIdentity SettingsViewModel::wheelEditorIdentity() const
{
    WheelOverlayIdentity identity;
    identity.appName = scopeTitle();
    // The active preset is asked for only when there is one; a draft without presets gives an
    // empty name.
    identity.presetName = m_draft.wheelPresets.isEmpty() ? QString() : m_draft.activeWheelPreset().name;
    return identity;
}

QList<ProfileMoveTarget> SettingsViewModel::copyTargets() const
{
    return ProfileMoveTarget::copyTargets(m_store.appProfileBindings(), m_selectedProfile);
}

// Goes from ring position to id to action. An empty slot, an index out of range and an id that
// matches no action in the draft all give no value, so callers need not check the index first.
std::optional<ActionItem> SettingsViewModel::actionInSlot(qint64 index) const
{
    if (m_draft.wheelPresets.isEmpty())
        return std::nullopt;
    const WheelPreset preset = m_draft.activeWheelPreset();
    const SlotList &ringSlots = preset.layout.slotIDs;
    // The range test has to come before the slot is read. With 8 slots, 0 to 7 pass, while -1 and
    // 8 return here.
    if (index < 0 || index >= ringSlots.size() || !ringSlots[index])
        return std::nullopt;
    const QUuid id = *ringSlots[index];
    for (const ActionItem &a : m_draft.actions) {
        if (a.id == id)
            return a;
    }
    return std::nullopt;
}

// ---- The draft -------------------------------------------------------------------

void SettingsViewModel::setDraft(const AppConfiguration &configuration)
{
    // An unchanged draft queues no save and sends no signal, which lets callers set a draft freely
    // and stops a slot that sets the same draft again from looping.
    if (configuration == m_draft)
        return;
    // The three comparisons must be made before m_draft is overwritten; afterwards both sides
    // would be equal.
    const bool actionsDiffer = configuration.actions != m_draft.actions;
    const bool enabledDiffers = configuration.wheelEnabled != m_draft.wheelEnabled;
    const bool presetDiffers = configuration.activeWheelPresetID != m_draft.activeWheelPresetID;
    m_draft = configuration;
    // Queued before the signals, so a slot that flushes in response finds this edit already
    // waiting.
    scheduleDraftSave();
    if (actionsDiffer)
        Q_EMIT actionsChanged();
    // The narrow signals come first and draftChanged last: switching only the wheel off sends
    // wheelEnabledChanged(false), then draftChanged.
    if (enabledDiffers)
        Q_EMIT wheelEnabledChanged(m_draft.wheelEnabled);
    if (presetDiffers)
        Q_EMIT activePresetChanged();
    Q_EMIT draftChanged();
}

void SettingsViewModel::editDraft(const std::function<void(AppConfiguration &)> &edit)
{
    if (!edit)
        return;
    // The edit works on a copy so that setDraft still has the old draft to compare with. An edit
    // that ends up changing nothing costs neither a save nor a signal.
    AppConfiguration copy = m_draft;
    edit(copy);
    setDraft(copy);
}

void SettingsViewModel::setActions(const QList<ActionItem> &actions)
{
    editDraft([&actions](AppConfiguration &c) { c.actions = actions; });
}

void SettingsViewModel::setWheelEnabled(bool enabled)
{
    editDraft([enabled](AppConfiguration &c) { c.wheelEnabled = enabled; });
}

void SettingsViewModel::requestSlotEdit(const std::optional<ActionItem> &replaced,
                                        const std::function<void(AppConfiguration &)> &edit)
{
    // The held edit applies to the draft as it is when the user confirms, never to a
    // stale copy: edits made meanwhile stay.
    QPointer<SettingsViewModel> self(this);
    // The guard decides when the edit runs, which may be after the caller has returned or the
    // model is gone. The function is therefore copied into the closure, the model is held weakly,
    // and callers must capture values rather than references to their arguments.
    m_guard.requestSlotChange(replaced, [self, edit] {
        if (self)
            self->editDraft(edit);
    });
}

void SettingsViewModel::requestRingSlotEdit(qint64 ringIndex, const std::optional<ActionItem> &replaced,
                                            const std::function<void(AppConfiguration &)> &edit)
{
    QPointer<SettingsViewModel> self(this);
    // The guard also gets the ring index and the present draft to judge the change by. The draft
    // is only for that decision; the edit itself is applied to whatever the draft is when it runs.
    m_guard.requestFolderChange(ringIndex, m_draft, replaced, [self, edit] {
        if (self)
            self->editDraft(edit);
    });
}

void SettingsViewModel::scheduleDraftSave()
{
    // The request is a snapshot that names its own profile, so selecting another profile later
    // cannot send this draft to the wrong file.
    m_persistence->schedule(SettingsDraftSaveRequest{m_draft, m_selectedProfile, m_draftGeneration});
}

// Queues the draft even when no edit is waiting, then flushes at once. The result is true only if
// the draft belongs to the current restore generation and nothing is left pending for the selected
// profile, so callers may take true to mean that the store holds the draft.
bool SettingsViewModel::saveDraftNow()
{
    // A draft loaded before a full backup was restored never overwrites the restore (its
    // request would be dropped anyway); the other drafts still get their chance.
    const bool current = m_draftGeneration == m_store.restoreGeneration();
    // With a draft of generation 3 and a store at 4, nothing is queued here, the requests of other
    // profiles are still flushed, and the result is false.
    if (current)
        scheduleDraftSave();
    m_persistence->flushNow();
    return current && !m_persistence->pendingValue(m_selectedProfile);
}

void SettingsViewModel::flushPendingSaves()
{
    // Unlike saveDraftNow this queues nothing new: it writes only the requests that already wait.
    m_persistence->flushNow();
}

void SettingsViewModel::loadDraftFromStore()
{
    // Taken before setDraft is called below, because a save queued there is stamped with this
    // generation.
    m_draftGeneration = m_store.restoreGeneration();
    // An edit of this profile that could not be written yet is what the window shows: the
    // files do not hold it, and it must not be replaced by what they hold. It stays pending
    // in its place.
    const std::optional<SettingsDraftSaveRequest> unsaved = m_persistence->pendingValue(m_selectedProfile);
    // The generation must match too. A request left at generation 3 after a restore has raised the
    // store to 4 is passed over, and the store's configuration is loaded.
    if (unsaved && unsaved->restoreGeneration == m_draftGeneration) {
        setDraft(unsaved->draft);
        return;
    }
    // A configuration that differs from the draft also queues a save on its way through setDraft;
    // deleteAction cancels that save after its reload.
    setDraft(m_store.configuration(m_selectedProfile));
}

// ---- Showing and hiding ----------------------------------------------------------

void SettingsViewModel::handleAppear()
{
    if (m_refreshPermission)
        m_refreshPermission();
    // Set before the reload, so that sticky notes changed from here on are merged into the draft
    // instead of being left for the next showing.
    m_isActive = true;
    // Nothing pending may be thrown away by the reload: write it first (what still cannot
    // be written stays the draft).
    flushPendingSaves();
    // The profile is handed to the store after the load, so the draft already matches the
    // selection the store is told about.
    loadDraftFromStore();
    m_store.setSettingsWheelProfileSelection(m_selectedProfile);
}

void SettingsViewModel::handleDisappear()
{
    // Edits are written while the store still has this window's profile selected. Clearing the
    // selection then tells the store that no profile is being edited in the settings.
    flushPendingSaves();
    m_store.setSettingsWheelProfileSelection(std::nullopt);
    m_isActive = false;
}

void SettingsViewModel::flushDraftNow()
{
    saveDraftNow();
}

void SettingsViewModel::handleFullBackupRestored()
{
    // Waiting edits were made on the data the restore replaced. They are dropped first, before
    // anything below can queue or flush.
    m_persistence->cancel();
    // The profile selected until now may not exist in the restored data, whereas the default
    // profile needs no binding.
    setSelectedProfile(ProfileSelection::defaultProfile());
    if (m_isActive)
        m_store.setSettingsWheelProfileSelection(m_selectedProfile);
    // Without the new generation, saveDraftNow would treat every later edit as older than the
    // restore and refuse it.
    m_draftGeneration = m_store.restoreGeneration();
    const AppConfiguration restored = m_store.configuration(m_selectedProfile);
    // Only a differing draft goes through setDraft, which queues a save that then has to be
    // cancelled.
    if (restored != m_draft) {
        setDraft(restored);
        // The restored files are already on disk: nothing to write back.
        m_persistence->cancel();
    }
    resetEditingState();
}

void SettingsViewModel::mergeGlobalStickyNotes()
{
    // The waiting requests are updated before the draft, and for all profiles, since an edit of a
    // profile no longer shown may still be waiting with old notes.
    const QList<ActionItem> notes = m_store.globalStickyNotes();
    // Edits still waiting to be written carry the notes as they are now, so that writing
    // them later never brings back an older note text.
    m_persistence->updatePending(
        [&notes](SettingsDraftSaveRequest &r) { r.draft = withStickyNotes(r.draft, notes); });
    // A hidden window reloads its draft when it is shown again; merging into a draft
    // nobody looks at would only write an old copy back, unless it is still to be written.
    if (!m_isActive && !m_persistence->pendingValue(m_selectedProfile))
        return;
    // If the merge changes nothing, setDraft returns at once; otherwise the merged draft is queued
    // like an edit.
    setDraft(withStickyNotes(m_draft, notes));
}

// ---- Profile column --------------------------------------------------------------

void SettingsViewModel::setSelectedProfile(const ProfileSelection &selection)
{
    if (selection == m_selectedProfile)
        return;
    // Only the selection changes here. Until the caller has loaded the draft, m_draft still holds
    // the former profile's configuration, so slots on these two signals must not edit or save it.
    m_selectedProfile = selection;
    Q_EMIT selectedProfileChanged();
    // The list of copy targets is built relative to the selected profile, so it changes along with
    // it.
    Q_EMIT copyTargetsChanged();
}

void SettingsViewModel::resetEditingState()
{
    setEditingAction(std::nullopt);
    setNewActionDraft(std::nullopt);
    setLibraryCategory(ActionType::shortcut);
}

void SettingsViewModel::selectProfile(const ProfileSelection &selection)
{
    // Folder editing ends even when the profile already selected is chosen again, hence before the
    // comparison.
    setFolderContentsEditing(false);
    if (selection == m_selectedProfile)
        return;
    // A failed write has been reported (the storage alert); the edit stays pending for
    // the next flush and comes back when this profile is chosen again.
    saveDraftNow();
    // The selection must change after the save above: saves are filed under m_selectedProfile, so
    // the other order would write the old draft into the newly chosen profile.
    setSelectedProfile(selection);
    m_store.setSettingsWheelProfileSelection(selection);
    loadDraftFromStore();
    resetEditingState();
}

void SettingsViewModel::setProfileEnabled(const ProfileSelection &selection, bool enabled)
{
    m_store.setProfileConfigEnabled(selection, enabled);
}

void SettingsViewModel::requestRemoveProfile(const AppProfileBinding &binding)
{
    // Deletion takes two steps. This only remembers the binding and signals; confirmRemoveProfile
    // deletes it and cancelRemoveProfile forgets it.
    setProfilePendingDeletion(binding);
}

void SettingsViewModel::confirmRemoveProfile()
{
    // A copy, so the binding passed to deleteProfile stays valid whatever happens to the member
    // meanwhile.
    const std::optional<AppProfileBinding> binding = m_profilePendingDeletion;
    if (binding)
        deleteProfile(*binding);
    setProfilePendingDeletion(std::nullopt);
}

void SettingsViewModel::cancelRemoveProfile()
{
    setProfilePendingDeletion(std::nullopt);
}

void SettingsViewModel::deleteProfile(const AppProfileBinding &binding)
{
    // Determined before the store deletes anything. If another profile was selected, the draft and
    // the selection stay as they are.
    const bool wasSelected = m_selectedProfile.isApp() && *m_selectedProfile.appID() == binding.id;
    m_store.deleteAppProfile(binding.id);
    if (wasSelected) {
        // The pending save of the deleted profile writes nothing (it has no binding).
        setSelectedProfile(ProfileSelection::defaultProfile());
        m_store.setSettingsWheelProfileSelection(m_selectedProfile);
        loadDraftFromStore();
    }
    // Open editors are closed in both cases, but the library category is kept, unlike in
    // resetEditingState.
    setEditingAction(std::nullopt);
    setNewActionDraft(std::nullopt);
}

void SettingsViewModel::setProfilePendingDeletion(const std::optional<AppProfileBinding> &binding)
{
    if (binding == m_profilePendingDeletion)
        return;
    m_profilePendingDeletion = binding;
    Q_EMIT profilePendingDeletionChanged();
}

// ---- Library column --------------------------------------------------------------

void SettingsViewModel::setLibraryCategory(ActionType category)
{
    if (category == m_libraryCategory)
        return;
    m_libraryCategory = category;
    Q_EMIT libraryCategoryChanged(category);
}

void SettingsViewModel::setEditingAction(const std::optional<ActionItem> &action)
{
    if (action == m_editingAction)
        return;
    m_editingAction = action;
    Q_EMIT editingActionChanged();
}

void SettingsViewModel::setNewActionDraft(const std::optional<ActionItem> &action)
{
    if (action == m_newActionDraft)
        return;
    m_newActionDraft = action;
    Q_EMIT newActionDraftChanged();
}

void SettingsViewModel::setShowingAddTypePicker(bool showing)
{
    if (showing == m_showingAddTypePicker)
        return;
    m_showingAddTypePicker = showing;
    Q_EMIT addTypePickerChanged(showing);
}

// Builds an unsaved action with a fresh id; it enters the draft only through appendNewAction.
// Types that cannot be created here give no value, which makes makeNewActionDraft clear the
// new-action draft. Having no default branch lets the compiler point out a newly added type.
std::optional<ActionItem> SettingsViewModel::defaultNewAction(ActionType type)
{
    ActionItem a;
    a.id = JsonFields::newUUID();
    a.type = type;
    switch (type) {
    case ActionType::shortcut:
        a.label = QStringLiteral("新快捷键");
        a.shortcut = QStringLiteral("cmd+c");
        a.icon = QStringLiteral("command");
        break;
    case ActionType::text:
        a.label = QStringLiteral("新快捷输入");
        a.content = QString(QLatin1String(""));
        a.icon = QStringLiteral("text.bubble.fill");
        break;
    case ActionType::openApp:
        a.label = QStringLiteral("新应用");
        a.openTarget = QuickOpenTarget::app;
        a.icon = QStringLiteral("arrow.up.forward.app");
        break;
    case ActionType::shellScript:
        a.label = QStringLiteral("新脚本");
        a.content = QStringLiteral("#!/bin/bash\n\n");
        a.shellShowsResultAlert = true;
        a.shellConfirmsBeforeRun = false;
        a.shellUsesTextContext = false;
        a.icon = QStringLiteral("terminal.fill");
        break;
    case ActionType::stickyNote:
        a.label = QStringLiteral("新便签");
        a.content = QString(QLatin1String(""));
        a.icon = QStringLiteral("note.text");
        break;
    case ActionType::macShortcut:
    case ActionType::monitor:
        return std::nullopt;
    }
    return a;
}

void SettingsViewModel::addAction()
{
    // Sticky notes skip the type picker and go straight to a new draft. In the two categories
    // whose actions cannot be created here, the call does nothing.
    switch (m_libraryCategory) {
    case ActionType::shortcut:
    case ActionType::text:
    case ActionType::openApp:
    case ActionType::shellScript:
        setShowingAddTypePicker(true);
        break;
    case ActionType::macShortcut:
    case ActionType::monitor:
        break;
    case ActionType::stickyNote:
        setNewActionDraft(defaultNewAction(ActionType::stickyNote));
        break;
    }
}

void SettingsViewModel::editAction(const ActionItem &action)
{
    setEditingAction(action);
}

void SettingsViewModel::closeEditSheet()
{
    setEditingAction(std::nullopt);
}

void SettingsViewModel::closeAddTypePicker()
{
    setShowingAddTypePicker(false);
}

void SettingsViewModel::makeNewActionDraft(ActionType type)
{
    setNewActionDraft(defaultNewAction(type));
}

void SettingsViewModel::closeNewActionSheet()
{
    setNewActionDraft(std::nullopt);
}

void SettingsViewModel::saveEditedAction(const ActionItem &action)
{
    // Slots refer to actions by id, so replacing the entry under the same id leaves every slot
    // alone and they resolve to the edited action.
    editDraft([&action](AppConfiguration &c) { ActionItem::replaceByID(c.actions, action); });
}

void SettingsViewModel::appendNewAction(const ActionItem &action)
{
    editDraft([&action](AppConfiguration &c) {
        // Removing the same id first keeps ids unique: saving the same new action twice leaves one
        // entry, with the later content.
        c.actions.removeIf([&action](const ActionItem &a) { return a.id == action.id; });
        c.actions.append(action);
        ActionItem::sortByTypeOrder(c.actions);
    });
}

// Three ways out: monitor actions are never deleted, sticky notes are deleted through the store
// because they are shared by all profiles, and the rest are removed from this draft once the guard
// lets the edit run.
void SettingsViewModel::deleteAction(const ActionItem &action)
{
    switch (action.type) {
    case ActionType::monitor:
        return;
    case ActionType::stickyNote:
        // The store rewrites every profile; an edit still waiting for its save would be
        // replaced by the reload below, so it is written first. One that cannot be written
        // stays the draft, without the note, and waits for the next flush.
        if (!saveDraftNow()) {
            // The draft still holds unsaved edits, so it is not reloaded. The note is taken out of
            // it by hand, slots first and then the action.
            m_store.deleteStickyNote(action);
            editDraft([&action](AppConfiguration &c) {
                c.clearSlotReferences(action.id);
                c.actions.removeIf([&action](const ActionItem &a) { return a.id == action.id; });
            });
            return;
        }
        m_store.deleteStickyNote(action);
        loadDraftFromStore();
        // The reloaded draft is what the store just wrote.
        m_persistence->cancel(m_selectedProfile);
        return;
    default:
        break;
    }
    // Only the id is captured, because the edit may run after the caller's action is gone.
    const QUuid id = action.id;
    requestSlotEdit(action, [id](AppConfiguration &c) { c.removeAction(id); });
}

// Returns no value on success and also when there is nothing to do; otherwise it returns the
// message already shown as a storage alert. The target is read and written directly in the store,
// so the draft of the selected profile is not touched.
std::optional<QString> SettingsViewModel::copyActionToProfile(const ActionItem &action,
                                                              const ProfileSelection &target)
{
    if (target == m_selectedProfile || action.type == ActionType::stickyNote)
        return std::nullopt;
    if (!profileExists(target)) {
        showStorageAlert(ProfileMoveTarget::goneText());
        return ProfileMoveTarget::goneText();
    }
    QString failure;
    std::optional<AppConfiguration> configuration = m_store.configurationToChange(target, &failure);
    if (!configuration) {
        showStorageAlert(failure);
        return failure;
    }
    ActionItem copy = action;
    // The new id makes the copy independent, so editing or deleting one of the two leaves the
    // other alone.
    copy.id = JsonFields::newUUID();
    configuration->actions.removeIf([&copy](const ActionItem &a) { return a.id == copy.id; });
    configuration->actions.append(copy);
    ActionItem::sortByTypeOrder(configuration->actions);
    const QString written = m_store.saveConfiguration(*configuration, target);
    // The store reports success as a null string; anything else is the failure text.
    if (written.isNull())
        return std::nullopt;
    showStorageAlert(written);
    return written;
}

void SettingsViewModel::unassignSlot(qint64 index)
{
    // The action is looked up now, for the guard's decision, while the slot is cleared in the
    // draft as it is when the edit runs.
    requestRingSlotEdit(index, actionInSlot(index), [index](AppConfiguration &c) { c.clearSlot(index); });
}

void SettingsViewModel::unassignFolderSlot(const QUuid &folderID, qint64 index)
{
    if (m_draft.wheelPresets.isEmpty())
        return;
    const WheelPreset preset = m_draft.activeWheelPreset();
    for (const WheelFolder &folder : preset.folders) {
        if (folder.id != folderID)
            continue;
        // The index is checked against this folder's own slot count; a bad index, like an unknown
        // folder, changes nothing.
        if (index < 0 || index >= folder.slotIDs.size())
            return;
        const WheelSlotContent content = m_draft.slotContent(folder.slotIDs[index]);
        // Stays empty when the slot holds no action, and the guard is then asked about a change
        // that replaces nothing.
        std::optional<ActionItem> replaced;
        if (content.isAction())
            replaced = content.actionItem();
        // The folder is named by id, not by its position, so the edit does not depend on the order
        // of folders at the time it runs.
        requestSlotEdit(replaced, [folderID, index](AppConfiguration &c) { c.clearFolderSlot(folderID, index); });
        return;
    }
}

void SettingsViewModel::setFolderContentsEditing(bool editing)
{
    if (editing == m_isFolderContentsEditing)
        return;
    m_isFolderContentsEditing = editing;
    Q_EMIT folderContentsEditingChanged(editing);
}

// ---- Wheel column ----------------------------------------------------------------

void SettingsViewModel::setPresetSwitchDirection(int direction)
{
    if (direction == m_wheelPresetSwitchDirection)
        return;
    m_wheelPresetSwitchDirection = direction;
    Q_EMIT wheelPresetSwitchDirectionChanged(direction);
}

void SettingsViewModel::activatePreset(const QUuid &presetID)
{
    if (presetID == m_draft.activeWheelPresetID)
        return;
    qsizetype target = -1;
    // The position is needed for the direction, and the search also rejects an id that is not
    // among the presets.
    for (qsizetype i = 0; i < m_draft.wheelPresets.size(); ++i) {
        if (m_draft.wheelPresets.at(i).id == presetID) {
            target = i;
            break;
        }
    }
    if (target < 0)
        return;
    // A negative index for the active preset is treated as 0. Going from 0 to 2 gives 1 and from 2
    // to 0 gives -1; with an unknown active preset and target 0, 0 < 0 is false and the result is
    // -1.
    const qsizetype current = std::max<qsizetype>(m_draft.activeWheelPresetIndex(), 0);
    // Set before the edit, so that slots on activePresetChanged already read the new direction.
    setPresetSwitchDirection(current < target ? 1 : -1);
    editDraft([presetID](AppConfiguration &c) { c.activeWheelPresetID = presetID; });
    setEditingAction(std::nullopt);
    setNewActionDraft(std::nullopt);
}

void SettingsViewModel::switchPresetByOffset(qint64 offset)
{
    const std::optional<QUuid> id = m_draft.presetIDAtOffset(offset);
    if (!id)
        return;
    // An offset that leads back to the active preset makes no edit but still closes the open
    // editors. The switch direction is not touched on this path.
    if (*id != m_draft.activeWheelPresetID) {
        const QUuid target = *id;
        editDraft([target](AppConfiguration &c) { c.activeWheelPresetID = target; });
    }
    setEditingAction(std::nullopt);
    setNewActionDraft(std::nullopt);
}

void SettingsViewModel::copyActivePresetToProfile(const ProfileSelection &target)
{
    if (target == m_selectedProfile || m_draft.wheelPresets.isEmpty())
        return;
    if (!profileExists(target)) {
        showWheelIOAlert(QStringLiteral("复制失败：") + ProfileMoveTarget::goneText());
        return;
    }
    // Both files are written before the message: the edited profile first.
    saveDraftNow();
    QString failure;
    // The target is fetched in a form meant for changing; without it nothing is written, and the
    // reason becomes part of the alert.
    std::optional<AppConfiguration> configuration = m_store.configurationToChange(target, &failure);
    if (!configuration) {
        showWheelIOAlert(QStringLiteral("复制失败：") + failure);
        return;
    }
    const WheelPreset preset = m_draft.activeWheelPreset();
    ConfigStore *store = &m_store;
    // Fills the fetched configuration in memory, passing sticky notes through the store because
    // they are global. Nothing reaches the target until saveConfiguration below.
    const AppConfiguration::PresetCopyResult result = AppConfiguration::copyPreset(
        preset, std::nullopt, m_draft, *configuration,
        [store](const ActionItem &note) { return store->resolveGlobalStickyNote(note); });
    if (const QString written = m_store.saveConfiguration(*configuration, target); !written.isNull()) {
        showWheelIOAlert(QStringLiteral("复制失败：") + written);
        return;
    }
    // The result supplies the name used in the target and the counts, so 2 added and 3 reused
    // actions read "新增 2 个动作，复用 3 个".
    showWheelIOAlert(QStringLiteral("已将「") + preset.name + QStringLiteral("」复制到「") + profileTitle(target)
                     + QStringLiteral("」为「") + result.name + QStringLiteral("」。") + QStringLiteral(" 新增 ")
                     + QString::number(result.added) + QStringLiteral(" 个动作，复用 ")
                     + QString::number(result.reused) + QStringLiteral(" 个。"));
}

void SettingsViewModel::exportShareablePreset()
{
    if (!m_transfer.exportPreset)
        return;
    // The draft is exported as it stands, including edits not yet saved. An outcome without a
    // message ends silently.
    const TransferOutcome outcome = m_transfer.exportPreset(m_draft, scopeTitle());
    if (outcome.message)
        showWheelIOAlert(*outcome.message);
}

void SettingsViewModel::setPresetImportRecorder(std::function<void()> record)
{
    m_import->setRecorder(std::move(record));
}

bool SettingsViewModel::isImportingPreset() const
{
    return m_import->isRunning();
}

void SettingsViewModel::importShareablePreset()
{
    // One import at a time: a second request is ignored while the first is still reading.
    if (!m_transfer.chooseImportFile || m_import->isRunning())
        return;
    // Nothing is taken that could not be saved now (a restore replaces the data folder).
    if (const QString refused = m_store.saveRefusal(m_selectedProfile); !refused.isNull()) {
        showWheelIOAlert(QStringLiteral("导入失败：") + refused);
        return;
    }
    // No path means no file was chosen, which is not an error and shows nothing.
    const std::optional<QString> path = m_transfer.chooseImportFile();
    if (!path)
        return;
    // A reader supplied with the transfer functions takes precedence; otherwise the standard one
    // is used.
    m_import->start(*path, m_transfer.readImport ? m_transfer.readImport : &ShareablePresetPanels::readImport);
}

// ---- Alerts ----------------------------------------------------------------------

void SettingsViewModel::showWheelIOAlert(const QString &message)
{
    // A newer message replaces the one on show, and the signal is sent even for the same text,
    // unlike storage alerts, which are collected.
    m_wheelIOAlertMessage = message;
    m_showingWheelIOAlert = true;
    Q_EMIT wheelIOAlertChanged();
}

void SettingsViewModel::dismissWheelIOAlert()
{
    if (!m_showingWheelIOAlert)
        return;
    m_showingWheelIOAlert = false;
    Q_EMIT wheelIOAlertChanged();
}

void SettingsViewModel::showStorageAlert(const QString &message)
{
    // Messages are gathered until dismissed: "A" and then "B" show both with a blank line between,
    // and a second "A" changes nothing.
    if (message.isEmpty() || m_storageAlertMessages.contains(message))
        return;
    m_storageAlertMessages.append(message);
    m_storageAlertMessage = m_storageAlertMessages.join(QStringLiteral("\n\n"));
    Q_EMIT storageAlertChanged();
}

void SettingsViewModel::dismissStorageAlert()
{
    if (!m_storageAlertMessage)
        return;
    // The list is emptied before the store is called, so a message arriving from there starts a
    // new alert instead of joining the dismissed one.
    const QStringList shown = std::exchange(m_storageAlertMessages, {});
    m_storageAlertMessage.reset();
    // The store's message is cleared only if it was among those shown; a different one the user
    // has not seen stays.
    if (shown.contains(m_store.persistenceMessage()))
        m_store.clearPersistenceMessage();
    Q_EMIT storageAlertChanged();
}
