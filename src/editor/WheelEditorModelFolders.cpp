// The folder operations, the context menu and the guarded edits of the wheel editor.
#include "editor/WheelEditorModel.h"

#include "actions/RunningShellWheelGuard.h"

#include <QPointer>

// Gives a copy of the folder in a ring slot, and nothing for an index out of range or a slot with
// other content.
std::optional<WheelFolder> WheelEditorModel::folderAtSlot(int slot) const
{
    const QList<WheelSlotContent> contents = slotContents();
    if (slot < 0 || slot >= contents.size() || !contents[slot].isFolder())
        return std::nullopt;
    return contents[slot].wheelFolder();
}

// Finds the action that an edit of this slot would displace, which is what the guard is asked
// about. Empty slots, folders and monitors give nothing.
std::optional<ActionItem> WheelEditorModel::slotAction(qint64 slot) const
{
    const QList<WheelSlotContent> contents = slotContents();
    if (slot < 0 || slot >= contents.size() || !contents[slot].isAction())
        return std::nullopt;
    return contents[slot].actionItem();
}

std::optional<ActionItem> WheelEditorModel::folderSlotAction(const QUuid &folderID, qint64 index) const
{
    const AppConfiguration config = configuration();
    // The active preset is read only once there is at least one preset.
    if (config.wheelPresets.isEmpty())
        return std::nullopt;
    for (const WheelFolder &folder : config.activeWheelPreset().folders) {
        if (folder.id != folderID)
            continue;
        if (index < 0 || index >= folder.slotIDs.size())
            return std::nullopt;
        // A folder stores only the ids of its slots; the configuration resolves an id to its
        // content. Once the folder matches, the search ends, whatever the slot holds.
        const WheelSlotContent content = config.slotContent(folder.slotIDs[index]);
        if (content.isAction())
            return content.actionItem();
        return std::nullopt;
    }
    return std::nullopt;
}

// Built afresh for each call, with new item ids, so an id from an earlier menu matches nothing in
// a later one. Folder slots get the two folder entries, other slots the create entry, and any slot
// that is not empty also gets the removal.
QList<WheelDragContextMenuItem> WheelEditorModel::contextMenuItems(int slot)
{
    QList<WheelDragContextMenuItem> items;
    const auto folder = folderAtSlot(slot);
    if (!folder) {
        items.append({QUuid::createUuid(), QStringLiteral("创建分组"), false, [this, slot] { beginCreateFolder(slot); }});
    } else {
        // The callbacks hold their own copy of the folder, as it was when the menu was built.
        const WheelFolder f = *folder;
        items.append({QUuid::createUuid(), QStringLiteral("编辑分组"), false, [this, f, slot] { beginEditFolder(f, slot); }});
        items.append({QUuid::createUuid(), QStringLiteral("编辑分组内容"), false,
                      [this, f, slot] { openFolderContents(f, slot); }});
    }
    const QList<WheelSlotContent> contents = slotContents();
    if (slot >= 0 && slot < contents.size() && !contents[slot].isEqual(WheelSlotContent::empty()))
        items.append({QUuid::createUuid(), QStringLiteral("移除"), true, [this, slot] { requestClearSlot(slot); }});
    return items;
}

void WheelEditorModel::handleDoubleClick(int slot)
{
    const auto folder = folderAtSlot(slot);
    if (!folder)
        return;
    // A second double click on the open folder's sector closes it, while one on another folder
    // switches straight to that one.
    if (m_folderContentsFolderID == folder->id) {
        closeFolderContents();
        return;
    }
    openFolderContents(*folder, slot);
}

void WheelEditorModel::openFolderContents(const WheelFolder &folder, int slot)
{
    m_folderContentsFolderID = folder.id;
    m_targetedSectorIndex = slot;
    m_targetedFolderSectorIndex.reset();
    // Going from one open folder to another does not announce editing again, so the view's shadow
    // fade starts only at the first opening. The changed signal goes out each time.
    if (!m_isFolderContentsEditing) {
        m_isFolderContentsEditing = true;
        Q_EMIT folderContentsEditingChanged(true);
    }
    Q_EMIT changed();
}

// A set slot index means that an edit is under way, and an empty existing id means that it
// creates. The drafts are filled before the signal because the view reads them when it opens the
// sheet.
void WheelEditorModel::beginCreateFolder(int slot)
{
    m_folderEditSlotIndex = slot;
    m_folderEditExistingID.reset();
    m_folderEditDraftLabel = defaultFolderLabel;
    m_folderEditDraftIcon = defaultFolderIcon;
    Q_EMIT folderSheetRequested();
}

// The existing id is what later makes saveFolderEdit update this folder instead of creating one.
void WheelEditorModel::beginEditFolder(const WheelFolder &folder, int slot)
{
    m_folderEditSlotIndex = slot;
    m_folderEditExistingID = folder.id;
    m_folderEditDraftLabel = folder.label;
    m_folderEditDraftIcon = folder.icon;
    Q_EMIT folderSheetRequested();
}

QString WheelEditorModel::folderEditTitle() const
{
    return m_folderEditExistingID ? QStringLiteral("编辑分组") : QStringLiteral("创建分组");
}

void WheelEditorModel::folderSheetDismissed()
{
    // Saving has already reset the slot index, so the dismissal that follows a save stops here and
    // folderSheetClosed is not sent twice.
    if (!m_folderEditSlotIndex)
        return;
    m_folderEditSlotIndex.reset();
    Q_EMIT folderSheetClosed();
}

bool WheelEditorModel::isSavableFolderLabel(const QString &label)
{
    // Line breaks count as blank too: a folder named only by them shows nothing.
    return !label.trimmed().isEmpty();
}

void WheelEditorModel::saveFolderEdit()
{
    if (!m_folderEditSlotIndex)
        return;
    const int slot = *m_folderEditSlotIndex;
    // A blank label leaves the edit under way: the slot index stays set and nothing is closed.
    if (!isSavableFolderLabel(m_folderEditDraftLabel))
        return;
    const QString label = m_folderEditDraftLabel.trimmed();
    // What the user saw when he saved is what is applied, even when the guard applies it
    // later and the drafts have changed in between.
    const QString icon = m_folderEditDraftIcon;
    // Looked up again at save time, in the active preset. If the folder is gone by then, the edit
    // goes on as a creation in the slot.
    std::optional<WheelFolder> existing;
    if (m_folderEditExistingID) {
        for (const WheelFolder &folder : activePreset().folders)
            if (folder.id == *m_folderEditExistingID)
                existing = folder;
    }
    if (existing) {
        // Starts from the stored folder, so its id and slots stay and only label and icon change.
        // That displaces nothing, so the guard is not asked; creating may displace the slot's
        // action, so it is.
        WheelFolder updated = *existing;
        updated.label = label;
        updated.icon = icon;
        applyDirect([&](AppConfiguration &c) { c.updateFolder(updated); });
    } else if (m_services.guard) {
        m_services.guard->requestSlotChange(slotAction(slot), whileAlive([this, label, icon, slot] {
            createFolderFromSheet(label, icon, slot);
        }));
    }
    // The edit ends here even if the guard has yet to answer, as the waiting callback holds its
    // own label, icon and slot.
    m_folderEditSlotIndex.reset();
    m_folderEditExistingID.reset();
    Q_EMIT folderSheetClosed();
}

void WheelEditorModel::createFolderFromSheet(const QString &label, const QString &icon, int slot)
{
    applyDirect([&](AppConfiguration &c) { c.createFolder(label, icon, slot); });
}

// Without both a reader and a writer the edit is dropped silently. Callers pass lambdas that
// capture their locals by reference, so the change must have run by the time modify returns.
void WheelEditorModel::applyDirect(const std::function<void(AppConfiguration &)> &change)
{
    if (m_services.configuration.read && m_services.configuration.write)
        m_services.configuration.modify(change);
}

// A folder sits in the ring under its own id, so comparing ids tells whether this slot's folder is
// the open one. It has to run before the edit, after which the slot no longer names the folder.
void WheelEditorModel::closeIfOpen(qint64 slot)
{
    const SlotList ringSlots = activePreset().layout.slotIDs;
    const std::optional<QUuid> id = slot >= 0 && slot < ringSlots.size() ? ringSlots[slot] : std::nullopt;
    if (id == m_folderContentsFolderID)
        closeFolderContents();
}

// ---- Guarded edits --------------------------------------------------------------------

std::function<void()> WheelEditorModel::whileAlive(std::function<void()> apply)
{
    // The guard may keep an edit until after this editor is gone: it then does nothing.
    return [self = QPointer<WheelEditorModel>(this), apply = std::move(apply)] {
        // The edits capture a plain this, which is valid only while the QPointer is still set.
        if (self)
            apply();
    };
}

// Without a guard nothing is removed. The guard receives the configuration as well as the action,
// because the slot may hold a folder, which slotAction does not report.
void WheelEditorModel::requestClearSlot(qint64 slot)
{
    if (!m_services.guard)
        return;
    m_services.guard->requestFolderChange(slot, configuration(), slotAction(slot), whileAlive([this, slot] {
        closeIfOpen(slot);
        applyDirect([slot](AppConfiguration &c) { c.clearSlot(slot); });
    }));
}

void WheelEditorModel::requestClearFolderSlot(const QUuid &folderID, qint64 index)
{
    bool known = false;
    // The ids may come from dragged text, so the folder and the index are checked against the
    // active preset before anything is asked.
    for (const WheelFolder &folder : activePreset().folders)
        if (folder.id == folderID && index >= 0 && index < folder.slotIDs.size())
            known = true;
    if (!known || !m_services.guard)
        return;
    m_services.guard->requestSlotChange(folderSlotAction(folderID, index), whileAlive([this, folderID, index] {
        applyDirect([&](AppConfiguration &c) { c.clearFolderSlot(folderID, index); });
    }));
}

void WheelEditorModel::requestAssignAction(const QUuid &actionID, int slot)
{
    const SlotList ringSlots = activePreset().layout.slotIDs;
    // An action dropped on the slot it already holds displaces nothing, so it needs neither the
    // guard nor closeIfOpen.
    if (slot >= 0 && slot < ringSlots.size() && ringSlots[slot] == actionID) {
        applyDirect([&](AppConfiguration &c) { c.assignAction(actionID, slot); });
        return;
    }
    if (!m_services.guard)
        return;
    // The action asked about is read now, while the edit itself works on the configuration as it
    // is when the guard lets it through.
    m_services.guard->requestFolderChange(slot, configuration(), slotAction(slot), whileAlive([this, actionID, slot] {
        closeIfOpen(slot);
        applyDirect([&](AppConfiguration &c) { c.assignAction(actionID, slot); });
    }));
}

void WheelEditorModel::requestAssignMacShortcut(const QString &name, int slot)
{
    if (!m_services.guard)
        return;
    m_services.guard->requestFolderChange(slot, configuration(), slotAction(slot), whileAlive([this, name, slot] {
        closeIfOpen(slot);
        applyDirect([&](AppConfiguration &c) { c.assignMacShortcut(name, slot); });
    }));
}

void WheelEditorModel::requestAssignMonitor(MonitorMetric metric, int slot)
{
    // A monitor over a folder removes the folder and over a running action stops it: both
    // are asked first, like every other edit that removes something.
    if (!m_services.guard)
        return;
    m_services.guard->requestFolderChange(slot, configuration(), slotAction(slot), whileAlive([this, metric, slot] {
        closeIfOpen(slot);
        applyDirect([&](AppConfiguration &c) { c.assignMonitor(metric, slot); });
    }));
}

// Both slots change, but the guard takes one action: the ring slot's, or the folder slot's if the
// ring slot holds none.
void WheelEditorModel::requestSwapSlotWithFolderSlot(const QUuid &folderID, qint64 index, qint64 slot)
{
    if (!m_services.guard)
        return;
    std::optional<ActionItem> replaced = slotAction(slot);
    if (!replaced)
        replaced = folderSlotAction(folderID, index);
    m_services.guard->requestSlotChange(replaced, whileAlive([this, folderID, index, slot] {
        // The configuration wants the ring slot first, the reverse of this method's own order.
        applyDirect([&](AppConfiguration &c) { c.swapSlotWithFolderSlot(slot, folderID, index); });
    }));
}

// The change already carries its folder and index. The ones passed here only find the action that
// the guard asks about.
void WheelEditorModel::requestFolderSlotEdit(const QUuid &folderID, qint64 index,
                                             std::function<void(AppConfiguration &)> change)
{
    if (!m_services.guard)
        return;
    m_services.guard->requestSlotChange(folderSlotAction(folderID, index),
                                        whileAlive([this, change = std::move(change)] { applyDirect(change); }));
}
